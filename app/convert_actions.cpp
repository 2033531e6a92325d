// The Convert action of the main panel.
#include "app/convert_actions.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "app/main_dlg.h"
#include "app/ring_voice_selection_dialog.h"
#include "app/shell_seams.h"
#include "app/terminal_selection_dialog.h"
#include "compose/compose_control.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "convert/audio/wav_to_mld.h"
#include "convert/input_types.h"
#include "convert/mobile_data.h"
#include "convert/output_dispatcher.h"
#include "convert/terminal_table.h"
#include "core/app_utilities.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/read_log.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "core/working_folder.h"
#include "midi/f1_data.h"
#include "midi/file_loader.h"
#include "midi/smf_reader.h"
#include "platform/file_chooser.h"

namespace {

// The first and the last row of the save dialog, both "midi files", stand
// for a choice: the compose flavour, and no change of the output type. Every
// other row is the type whose record names the row.
int SaveRowType(int row) {
    if (row == 1) return kComposeFlavourRow;
    if (row == kSaveFilterCount) return kKeepTypeRow;
    return TypeOfSaveRow(row);
}

constexpr int kTerminalLimitLow = 1000;
constexpr int kTerminalLimitHigh = 30000;

platform::ui::Window* PanelWindow() {
    return MainWindow() ? &MainWindow()->GetWindow() : nullptr;
}

int ChooseCarrierTerminal(Carrier carrier, ErrorCode wrong) {
    const auto inGroup = [carrier](int type) { return FormatOf(type).carrier == carrier; };
    TerminalTable table;
    int type = table.GetOutputType(AppSettings.TerminalIndex);
    while (!inGroup(type)) {
        CTerminalSelectionDlg dialog(PanelWindow());
        dialog.title = "Terminal";
        dialog.numberMinimum = kTerminalLimitLow;
        dialog.numberMaximum = kTerminalLimitHigh;
        dialog.numberValue = AppSettings.RingtoneSizeLimit;
        dialog.terminalIndex = AppSettings.TerminalIndex;
        dialog.DoModal();
        AppSettings.RingtoneSizeLimit = dialog.numberValue;
        AppSettings.TerminalIndex = dialog.terminalIndex;
        type = table.GetOutputType(AppSettings.TerminalIndex);
        if (!inGroup(type)) ShowErrorMessage(wrong);
    }
    return type;
}

// True when a slot of the model holds a note.
bool HoldsNotes(const MobileData& model) {
    for (int i = 0; i < model.Count(); ++i)
        if (model.Slot(i)->FindFirstNote() >= 0) return true;
    return false;
}

int SelectedConvertStyles() {
    int count = 0;
    for (std::int32_t s : ConvertStyleSelection)
        count += s != 0;
    return count;
}

// The music-style road: the tune composed from the input at "sty_conv.mid",
// then delivered to the chosen output type at target. The working file goes
// whatever happens.
ConversionOutcome ConvertInStyle(const UserFile& input, int type, const std::string& target) {
    const std::string composed = FolderSetting(FolderKind::Output) + kStyleConversionFile;
    ConversionOutputPath.Set(composed);
    ConversionOutcome outcome{ComposeInMidiStyle(TheComposition, input, type, PanelWindow()),
                              target};
    if (outcome.written) {
        const FormatFamily family = FormatOf(type).family;
        if (family == FormatFamily::Smf || family == FormatFamily::None)
            outcome.written = CopyFileBytes(composed, target);
        else
            outcome = ConvertTuneFile(composed, type, target);
    }
    std::error_code ignored;
    std::filesystem::remove(composed, ignored);
    return outcome;
}

void ConvertWave(const std::string& input) {
    if (ConvertStyleSelection[0] != 1) {
        ShowErrorMessage(kWavStyleConvertError);
        return;
    }
    if (RefuseLargeRecording(input)) return;
    CRingVoiceSelectionDlg dialog(PanelWindow());
    dialog.DoModal();
    // A refused recording has said why; only a written file is announced.
    if (ConvertWaveFile(input, dialog.formatIndex)) ShowInfoBox(kWavConvertedText);
}

// The size and header of the file checked against the limit of the road the
// selection takes: a tune converted as it is, or composed again from it.
SmfReading CheckedHeader(const UserFile& file) {
    SmfReadOptions options =
        ConvertStyleSelection[0] == 1 ? MidiFileLoader::ReadOptions() : MaterialReadOptions();
    options.headerOnly = true;
    return ReadSmf(file, options);
}

}  // namespace

UserFile ReadConvertInput(const std::string& path) {
    return ReadUserFile(path, kConvertReadLimit);
}

bool IsMidiInput(const UserFile& file) {
    SmfReading reading = CheckedHeader(file);
    return TellSmfReading(file.path, reading);
}

std::string SaveDialogFilter() {
    std::string filter;
    for (int row = 1; row <= kSaveFilterCount; ++row) {
        const int type = SaveRowType(row);
        const char* text = FormatOf(type < 0 ? 0 : type).saveFilter;
        if (text) filter += text;
    }
    return filter;
}

std::optional<int> OutputTypeForFilter(int filterIndex) {
    if (filterIndex < 1 || filterIndex > kSaveFilterCount) {
        ShowErrorMessage(kWrongFileTypeError);
        return std::nullopt;
    }
    const int type = SaveRowType(filterIndex);
    if (FormatOf(type).RendersAudio() && QuickTimeAvailable.load() == 0) {
        ShowErrorMessage(kNeedsQuickTimeError);
        return std::nullopt;
    }
    switch (type) {
        case kComposeFlavourRow: {
            const int flavour = AppSettings.ComposeOutputType;
            return FormatOf(flavour).family == FormatFamily::Smf ? flavour : kGmSmfType;
        }
        case kKeepTypeRow:
            return OutputType.load();
        case kDocomoMenuType:
            return ChooseDocomoTerminal();
        case kSoftbankMenuType:
            return ChooseSoftbankTerminal();
        case kAuMenuType:
            return ChooseAuTerminal();
        default:
            return type;
    }
}

int ChooseDocomoTerminal() {
    return ChooseCarrierTerminal(Carrier::Docomo, kSelectDocomoError);
}

int ChooseSoftbankTerminal() {
    return ChooseCarrierTerminal(Carrier::Softbank, kSelectSoftbankError);
}

int ChooseAuTerminal() {
    return ChooseCarrierTerminal(Carrier::Au, kSelectAuError);
}

bool ChooseInputFile(std::string& path) {
    platform::FileChooserRequest request;
    request.defaultExtension = "mid";
    request.filter = kInputFilter;
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    GetShellServices()->RedrawPanel();
    if (!answer.chosen) return false;
    path = answer.path;
    return true;
}

bool ChooseOutputFile(const std::string& input, std::string& path, int& type) {
    std::string name = input;
    StripExtension(name);
    platform::FileChooserRequest request;
    request.defaultExtension = "mid";
    request.filter = SaveDialogFilter();
    request.save = true;
    request.extensionFromFilter = true;
    request.proposedName = name;
    if (AppSettings.SaveToOutputFolder == 1) {
        std::string file;
        ExtractFileName(file, name);
        request.proposedName = FolderSetting(FolderKind::Output) + file;
    }
    // The dialog opens in the folder of the name it proposes.
    request.initialFolder = std::filesystem::path(request.proposedName).parent_path().string();
    const bool byFormat = ConvertStyleSelection[0] == 1;
    std::int32_t& index = byFormat ? AppSettings.FormatFilterIndex : AppSettings.StyleFilterIndex;
    request.filterIndex = index;
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    if (!answer.chosen) {
        if (answer.errorCode != 0)
            ReportCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
        return false;
    }
    index = answer.filterIndex;
    const std::optional<int> chosen = OutputTypeForFilter(answer.filterIndex);
    if (!chosen) return false;
    type = *chosen;
    path = answer.path;
    return true;
}

namespace {

// Each text of what reading a ringtone said, once, in the order said.
std::vector<std::string> RingtoneTexts(const ReadLog& log) {
    std::vector<std::string> texts;
    for (const ReadFinding& f : log.Findings()) {
        std::string said = FindingText(f);
        if (std::find(texts.begin(), texts.end(), said) == texts.end())
            texts.push_back(std::move(said));
    }
    return texts;
}

// The one message of a ringtone input: its quoted name, the lead, and what
// reading it said.
void ShowRingtoneBox(const std::string& path, const ReadLog& log, const std::string& lead) {
    log.LogOffsets();
    std::string text = "\"";
    text += std::filesystem::path(path).filename().string();
    text += "\"";
    text += lead;
    const std::vector<std::string> texts = RingtoneTexts(log);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += ' ';
        text += texts[i];
    }
    ShowErrorBox(text);
}

// The one message of a ringtone input that gives no notes: its name and
// what reading it said, or, when reading said nothing, the path alone.
void ShowRingtoneRefusal(const std::string& path, const ReadLog& log) {
    if (log.Empty()) {
        log.LogOffsets();
        ShowErrorBox(kRingtoneWithoutNotesText + path);
        return;
    }
    ShowRingtoneBox(path, log, std::string(" ") + kRingtoneRefusedText);
}

}  // namespace

std::optional<InputYield> ReadRingtoneBack(std::string& path) {
    return ReadRingtoneBack(ReadConvertInput(path), path);
}

std::optional<InputYield> ReadRingtoneBack(const UserFile& file, std::string& path) {
    // A ringtone reader takes one byte past the largest image, so that it
    // knows a longer file.
    const std::span<const std::uint8_t> read = file.Head(kInputReadLimit);
    std::string extension;
    GetLowerExtension(path, extension);
    const InputType& type = FindInputType(read, extension);
    if (type.yields != InputYield::Ringtone) return type.yields;
    if (!file.Opened() && type.unopened) {
        type.unopened(path);
        return std::nullopt;
    }
    // What reading found waits until it is known whether the file gives
    // notes: if not, it is told in the one message that names the file.
    // A ringtone whose sounds are the handset's own is told so in one box
    // naming it, whether or not it holds notes besides.
    ReadLog log;
    const std::unique_ptr<MobileData> model = type.read(read, log);
    const bool notes = model && HoldsNotes(*model);
    if (TellsHandsetSounds(log)) {
        ShowRingtoneBox(path, log, kRingtoneHandsetText);
        if (!notes) return std::nullopt;
    } else if (!notes) {
        ShowRingtoneRefusal(path, log);
        return std::nullopt;
    } else {
        log.ShowAll();
    }
    MidiF1Data song(model->division, kReadBackCapacity);
    model->ToMidiF1Data(song);
    song.ConvertToNoteOnOff();
    const std::string temp = WorkingFolder() + kReadBackFile;
    if (!song.SaveFile(temp)) return std::nullopt;
    path = temp;
    return InputYield::Tune;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return error ? a == b : same;
}

ConversionOutcome ConvertTuneFile(const std::string& path, int outputType,
                                  const std::string& target,
                                  std::shared_ptr<const UserFile> input) {
    ConversionRequest request = MakeConversionRequest(outputType, path, target);
    request.input = std::move(input);
    return ConvertToOutputFormat(request);
}

int ConvertWaveFile(const std::string& path, int ringVoiceFormat) {
    return ConvertWavToRingVoice(path, ringVoiceFormat);
}

namespace {

// Converts the input as chosen: a recording to a ring voice, a tune to the
// type, as it is or composed again in the style. Gives what the conversion
// left for the panel (a ring voice is never played); nothing when a
// recording was refused for its name, which leaves the panel's file as it
// was.
std::optional<ConversionOutcome> ConvertChosen(const std::shared_ptr<const UserFile>& file,
                                               const std::string& first, std::string output,
                                               int type, bool wav) {
    const std::string& input = file->path;
    std::string outputExtension;
    GetLowerExtension(output, outputExtension);
    if (wav && outputExtension != "mld") {
        // The file may be named as a tune: the box says which file holds the
        // recording.
        ShowErrorBox(std::string(kWavNeedsMldText) + "\n" + first + " is a WAV file.");
        return std::nullopt;
    }
    if (SameFile(input, output)) {
        StripExtension(output);
        output += kSameNameSuffix;
        ShowErrorMessage(kSameFileNameError);
    }
    if (FormatOf(type).converter == Converter::WavOnly && !wav) {
        ShowErrorBox(kLoadWavForVoiceText);
        return ConversionOutcome{0, output};
    }
    if (wav) {
        ConvertWave(input);
        return ConversionOutcome{0, output};
    }
    return ConvertStyleSelection[0] == 1 ? ConvertTuneFile(input, type, output, file)
                                         : ConvertInStyle(*file, type, output);
}

}  // namespace

namespace {

bool MayConvert() {
    if (TheComposeWorker.playingActive.load() == 1) {
        ShowErrorMessage(kStopPlayingError);
        return false;
    }
    if (SelectedConvertStyles() != 1) {
        ShowErrorMessage(kOneStyleForConvertError);
        return false;
    }
    return true;
}

}  // namespace

void ConvertInput(const std::string& given) {
    if (!MayConvert()) return;
    std::string input = given;
    if (input.empty() && !ChooseInputFile(input)) return;
    if (RefuseOtherThanRegularFile(input)) return;
    ConvertInput(std::make_shared<const UserFile>(ReadConvertInput(input)));
}

void ConvertInput(std::shared_ptr<const UserFile> file) {
    if (!file || !MayConvert()) return;
    const std::string first = file->path;
    std::string input = first;
    const std::optional<InputYield> yields = ReadRingtoneBack(*file, input);
    if (!yields) return;
    // A ringtone read back is a tune of the program's own from here on.
    if (input != first) file = std::make_shared<const UserFile>(ReadConvertInput(input));
    // A tune that the road cannot read (no MIDI file, format 2, a header cut
    // short, no ticks, too large) is refused, naming the file, before the
    // save dialog asks where its result goes.
    if (*yields == InputYield::Tune) {
        SmfReading header = CheckedHeader(*file);
        if (!TellSmfReading(first, header)) return;
    }
    std::string output;
    int type = 0;
    if (!ChooseOutputFile(first, output, type)) return;
    const std::optional<ConversionOutcome> outcome =
        ConvertChosen(file, first, output, type, *yields == InputYield::Wave);
    // The panel's last result is told once, when the conversion is over:
    // the type the save dialog chose, and the file Play plays.
    OutputType = type;
    if (!outcome) return;
    LastOutputPath.Set(outcome->resultFile);
    if (!outcome->written) return;
    GetShellServices()->SetWaitCursor(true);
    PlayOrStopResult();
    GetShellServices()->SetWaitCursor(false);
}
