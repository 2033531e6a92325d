#include "convert/output_dispatcher.h"

#include <cstdio>
#include <memory>

#include "convert/audio/wav_to_mld.h"
#include "convert/conversion_dialogs.h"
#include "convert/melody_mail.h"
#include "convert/ringtone_drivers.h"
#include "convert/watermark.h"
#include "core/app_utilities.h"
#include "core/output_formats.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/working_folder.h"
#include "midi/file_loader.h"

namespace {

// A file name in a folder, with the separator the folder may lack.
std::string InFolder(const std::string& folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the pre-passes the settings ask for on the song. For the copy, which
// copies a file rather than take the song, the song is written as the last
// pass's file in the work folder, which then becomes the request's source.
void RunPrePasses(MidiF1Data& song, ConversionRequest& request) {
    const char* passFile = nullptr;
    if (AppSettings.ConvertPitchbend == 1) {
        ApplyPitchBendPrePass(song);
        passFile = kPitchPassFile;
    }
    if (AppSettings.Fit16Channels == 1) {
        FitTo16ChannelsPrePass(song);
        passFile = kChannelPassFile;
    }
    if (!passFile) return;
    // A passed song is the format-1 song the converters have always read
    // after a pass: with a master volume.
    song.EnsureMasterVolume(0);
    if (request.format.converter != Converter::SmfCopy) return;
    const std::string written = InFolder(WorkingFolder(), passFile);
    if (song.SaveFile(written)) request.source = written;
}

// The MFi file of a melody mail, in the output folder: the result the panel
// plays.
std::string MelodyMailFile() {
    return InFolder(FolderSetting(FolderKind::Output), kMelodyMailFile);
}

// The melody-mail types: the MFi file, and its text at the target, shown to
// the user.
int ConvertToMelodyMail(const ConversionRequest& request, MidiFileLoader* song) {
    ConversionRequest mfi = request;
    mfi.target = MelodyMailFile();
    mfi.textTarget = request.target;
    if (ConvertToMfi(mfi, song) == 0) return 0;
    if (EncodeMelodyMailText(mfi.target, mfi.textTarget) == 0) return 0;
    GetConversionDialogs()->ShowMelodyMailText(mfi.textTarget);
    return 1;
}

// The bytes the action read of the source, when the request still names it.
const UserFile* ReadInput(const ConversionRequest& request) {
    return request.input && request.input->path == request.source ? request.input.get() : nullptr;
}

// A converter's entry point: it writes the request's target from the song
// read and returns 1 when written, 0 after the reason was shown.
using ConvertFunction = int (*)(const ConversionRequest& request, MidiFileLoader* song,
                                const ExportProgress& progress);

// A driver, which shows no progress.
template <int (*Driver)(const ConversionRequest&, MidiFileLoader*)>
int RunDriver(const ConversionRequest& request, MidiFileLoader* song, const ExportProgress&) {
    return Driver(request, song);
}

// A road that converts no tune shows why.
template <std::uint32_t kCode>
int Refuse(const ConversionRequest&, MidiFileLoader*, const ExportProgress&) {
    ShowErrorMessage(kCode);
    return 0;
}

int CopyAndWatermark(const ConversionRequest& request, MidiFileLoader*, const ExportProgress&) {
    const UserFile* input = ReadInput(request);
    const int copied = input ? CopyUserFile(*input, request.target)
                             : CopyFileBytes(request.source, request.target);
    if (copied != 1) return 0;
    WatermarkSmfFile(request.target);
    return 1;
}

// A failed export has told the user already, in one box that names the file
// and why (a quit that ended it, in none).
int ExportAiff(const ConversionRequest& request, MidiFileLoader* song,
               const ExportProgress& progress) {
    return ExportToOutputFile(request.source, request.target, progress, song) == 1 ? 1 : 0;
}

int ExportWav(const ConversionRequest& request, MidiFileLoader* song,
              const ExportProgress& progress) {
    const int written =
        ExportToWavViaAiff(request.source, WorkingFolder(), request.target, progress, song);
    return written == 1 ? 1 : 0;
}

struct ConverterRow {
    Converter converter;
    ConvertFunction convert;
};

// One row a converter, in the order of Converter: the function a type's row
// reaches through its converter. The drivers take the row, whose voice count
// fits the channels, and the song read.
constexpr ConverterRow kConverterRows[kConverterCount] = {
    {Converter::SmfCopy, CopyAndWatermark},
    {Converter::Mfi, RunDriver<ConvertToMfi>},
    {Converter::Smaf, RunDriver<ConvertToSmaf>},
    {Converter::Ma1, RunDriver<ConvertToMa1>},
    {Converter::MelodyMail, RunDriver<ConvertToMelodyMail>},
    {Converter::MultiMfi, RunDriver<ConvertToMultiMfi>},
    {Converter::SmafMa3, RunDriver<ConvertToSmafMa3>},
    {Converter::Mfm, RunDriver<ConvertToMfm>},
    {Converter::AiffExport, ExportAiff},
    {Converter::WavExport, ExportWav},
    {Converter::WrongType, Refuse<dispatch_code::kWrongType>},
    {Converter::WavOnly, Refuse<dispatch_code::kLoadWav>},
};

// Every converter has its row, at its place (a row left out leaves the
// last ones at the first converter's), and every type names one.
constexpr bool EveryConverterHasItsRow() {
    for (int i = 0; i < kConverterCount; ++i)
        if (static_cast<int>(kConverterRows[i].converter) != i) return false;
    for (const OutputFormat& format : kFormats) {
        const int converter = static_cast<int>(format.converter);
        if (converter < 0 || converter >= kConverterCount) return false;
    }
    return true;
}
static_assert(EveryConverterHasItsRow(), "a converter without its row in kConverterRows");

// Runs the converter the request's row names.
int RunConverter(const ConversionRequest& request, MidiFileLoader* song,
                 const ExportProgress& progress) {
    return kConverterRows[static_cast<int>(request.format.converter)].convert(request, song,
                                                                              progress);
}

// Removes the pitch pre-pass's file when path still names it.
void RemovePitchPassFile(const std::string& path) {
    if (AppSettings.ConvertPitchbend != 1 || !EndsWith(path, kPitchPassFile)) return;
    if (std::remove(path.c_str()) != 0) ShowErrorMessage(dispatch_code::kCannotDelete);
}

}  // namespace

OutputDispatcher::OutputDispatcher(ExportProgress progress) : progress_(std::move(progress)) {}

ConversionOutcome OutputDispatcher::ConvertToOutputFormat(const ConversionRequest& request) {
    ConversionOutcome outcome{0, request.target};
    // A type that converts no tune says so before the file is read.
    const Converter converter = request.format.converter;
    if (converter == Converter::WavOnly || converter == Converter::WrongType) {
        RunConverter(request, nullptr, progress_);
        return outcome;
    }
    // The user's file is read once, here: one that cannot be read is refused
    // in one box that names it, and the passes and the converter take the
    // song read.
    MidiFileLoader song;
    const UserFile* input = ReadInput(request);
    if (!(input ? song.Load(*input) : song.Load(request.source))) return outcome;
    ConversionRequest prepared = request;
    RunPrePasses(*song.Tune1(), prepared);
    const OutputFormat& format = prepared.format;
    outcome.written = RunConverter(prepared, &song, progress_);
    // A melody mail leaves its MFi file for the panel, written or not.
    if (format.converter == Converter::MelodyMail) outcome.resultFile = MelodyMailFile();
    // The copied types keep the pre-passes' files, as do failed conversions
    // but for the few that tidy up after themselves.
    if (format.converter == Converter::SmfCopy) return outcome;
    if (outcome.written == 0 && !format.cleanUpAfterFailure) return outcome;
    RemovePitchPassFile(prepared.source);
    return outcome;
}

void ApplyPitchBendPrePass(MidiF1Data& song) {
    song.ApplyPitchBendToNotes();
}

void FitTo16ChannelsPrePass(MidiF1Data& song) {
    int secondPort = 0;
    song.CountUsedChannels(&secondPort);
    if (secondPort != 0) song.FitTo16Channels();
}

int ConvertWavToRingVoice(const std::string& path, int formatIndex) {
    const WavToMldConverter source(path);
    WavToMldConverter converter(kFromSource, source);
    return converter.Convert(formatIndex, kRingVoiceRate, kRingVoiceLevel, nullptr);
}

void InstallOutputDispatcher(ExportProgress progress) {
    SetConversionServices(std::make_shared<OutputDispatcher>(std::move(progress)));
}
