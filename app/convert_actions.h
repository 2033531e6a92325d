// The panel's Convert action and the choices it makes: the input file, the
// output file whose save-dialog filter names the output type, the handset of
// a carrier, then the reading back of a ringtone input, the conversion of a
// MIDI file (as it is, or composed again in the selected style) or of a WAV
// file, and the listen of the result.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "convert/input_types.h"
#include "core/conversion_services.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/user_file.h"
#include "midi/file_loader.h"

constexpr ErrorCode kStopPlayingError = 0xFF010120;  // "Stop playing before operation."
constexpr ErrorCode kOneStyleForConvertError = 0xFF01011A;
constexpr ErrorCode kSameFileNameError =
    0xFF010131;  // "Input file name and output file name are the same!"
constexpr ErrorCode kNeedsQuickTimeError = 0xFF01013A;
constexpr ErrorCode kWrongFileTypeError = 0xFF01016D;  // "File type is wrong!"
constexpr ErrorCode kWavStyleConvertError =
    0xFF010160;  // "Cant convert wav to mld! Select simple convert!"
constexpr ErrorCode kSelectDocomoError = 0xFF010174;    // "Select DoCoMo!"
constexpr ErrorCode kSelectSoftbankError = 0xFF010175;  // "Select Softbank!"
constexpr ErrorCode kSelectAuError = 0xFF010176;        // "Select au!"
inline constexpr const char* kWavNeedsMldText =
    "WAVから着うたへの変換は、MLD(着うた)しか選べません。";
inline constexpr const char* kLoadWavForVoiceText = "Load WAV for ringtone voice!";
inline constexpr const char* kWavConvertedText = "変換を行いました。再生はできません。";
inline constexpr const char* kInputFilter =
    "SMF files|*.mid|MFi files|*.mld|SMAF files|*.mmf|MFM files|*.mfm|PMD files|*.pmd|WAV "
    "files|*.wav|";
// The tune a style conversion composes, in the output folder, and the name a
// conversion onto its own input gets in place of the extension.
inline constexpr const char* kStyleConversionFile = "sty_conv.mid";
inline constexpr const char* kSameNameSuffix = "_conv.mid";
// The reading back of a ringtone input, in the work folder.
inline constexpr const char* kReadBackFile = "temp.mid";
// Shown, followed by the path, for a ringtone input that gives no notes and
// whose reader said nothing.
inline constexpr const char* kRingtoneWithoutNotesText =
    "No notes could be read from the ringtone file: ";
// Shown after the quoted file name, followed by what reading it said, for a
// ringtone input that gives no notes.
inline constexpr const char* kRingtoneRefusedText = "can not be read: ";
// Shown after the quoted file name, followed by what reading it said, for a
// ringtone whose sounds are the handset's own.
inline constexpr const char* kRingtoneHandsetText = ": ";

// ---- The save dialog's rows ----

// Row types that stand for a choice: the compose flavour, or no change of
// the output type (a carrier's handset menu has a type of its own,
// kDocomoMenuType and the others).
constexpr int kComposeFlavourRow = -1;
constexpr int kKeepTypeRow = -2;
// The filter texts of the 13 rows, in dialog order.
std::string SaveDialogFilter();
// The output type of the 1-based filter index (a carrier's row asks for a
// handset); nothing when refused.
std::optional<int> OutputTypeForFilter(int filterIndex);

// ---- Carriers ----
// The selected handset's type when it is the carrier's, else the terminal
// dialog until a handset of the carrier is chosen.
int ChooseDocomoTerminal();
int ChooseSoftbankTerminal();
int ChooseAuTerminal();

// ---- Files ----
bool ChooseInputFile(std::string& path);
// The output file and the type its filter names.
bool ChooseOutputFile(const std::string& input, std::string& path, int& type);
// The input's kind, its first bytes or else its extension deciding; a
// ringtone (MFi, PMD, SMAF, MFM) is read back into WorkFolder + "temp.mid",
// which replaces the path, and is a tune from then on. Nothing when the
// action ends: an empty or unreadable ringtone ends it with one message.
std::optional<InputYield> ReadRingtoneBack(std::string& path);
// The same for the input's bytes as the action read them.
std::optional<InputYield> ReadRingtoneBack(const UserFile& file, std::string& path);
// 1 when two paths name one file (the same text when either is missing).
bool SameFile(const std::string& a, const std::string& b);
// The most of an input the Convert action reads: the largest tune a road
// takes, which holds the largest ringtone image and one byte more.
constexpr std::size_t kConvertReadLimit = static_cast<std::size_t>(MidiFileLoader::kMaxFileLength);
static_assert(kConvertReadLimit >= kInputReadLimit);
// The input of a Convert action, read once for the whole action.
UserFile ReadConvertInput(const std::string& path);
// The checks a tune's file meets before any dialog asks about it: its size,
// against the limit of the road the selection takes, and its header (a
// Standard MIDI File of format 0 or 1, ticks per quarter note). True when it
// passes; otherwise one box names the file and the cause.
bool IsMidiInput(const UserFile& file);

// ---- Conversions ----
// The tune converted to outputType at target through the installed
// dispatcher.
// input: the bytes of the path as the action read them (null: read them).
ConversionOutcome ConvertTuneFile(const std::string& path, int outputType,
                                  const std::string& target,
                                  std::shared_ptr<const UserFile> input = nullptr);
int ConvertWaveFile(const std::string& path, int ringVoiceFormat);
// The Convert action of the main panel for an input the caller has read
// (the command line's); the path version is one of the panel's seams.
void ConvertInput(std::shared_ptr<const UserFile> file);
