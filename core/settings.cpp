/*
 * Holds the program's settings record and its two style-selection tables as globals, and saves and
 * loads them as one raw image in the order record, convert selection, compose selection. Loading
 * reads each block into a local copy and repairs it before it replaces the globals: numbers
 * outside their ranges, texts without a terminator, unusable folders and tables holding values
 * other than 0 or 1 all go back to defaults, and the count of repaired fields is reported. A
 * folder path too long for its fixed field is kept in a mutex-guarded side store, so FolderSetting
 * reads the field first and the side store second. The file also holds the stop flags, the panel
 * mode that chooses which selection table counts, and the instrument name table.
 */
#include "core/settings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "core/reporters.h"
#include "platform/clock.h"
#include "platform/paths.h"

// The record is copied byte for byte into and out of the file image with memcpy, which is only
// valid for a trivially copyable type.
static_assert(std::is_trivially_copyable_v<AppSettingsRecord>);
// The file layout depends on these sizes: 864 bytes is 216 int32 entries per table, written right
// after the record.
static_assert(sizeof(ConvertStyleSelection) == 864);
static_assert(sizeof(ComposeStyleSelection) == 864);
// The file is the in-memory image; it is defined little-endian.
static_assert(std::endian::native == std::endian::little);

// Zero-filled until InitDefaultSettings or a load fills them.
AppSettingsRecord AppSettings{};
std::int32_t ConvertStyleSelection[kStyleSelectionCount]{};
std::int32_t ComposeStyleSelection[kStyleSelectionCount]{};

// RequestStop raises both flags together; nothing in this file clears them.
std::atomic<int> ComposeStopRequest{0};
std::atomic<int> StopPending{0};
// Decides which table CountSelectedStyles counts and whether RequestStop is refused.
std::atomic<int> PanelMode{kPanelModeCompose};

namespace {

constexpr ErrorCode kProfileError = 0xFF010013u;
constexpr ErrorCode kCantStopWhileConverting = 0xFF01013Du;

// Atomic, so a hook can be installed while SaveSettingsFile reads it on another thread.
std::atomic<SettingsSavedHook> g_savedHook{nullptr};

// Copies text into a fixed field, zero-filling the rest; a longer text is cut
// so the field always ends with a terminator.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
    // Zeroing first keeps the field's trailing bytes fixed in the saved image. For N = 8 and
    // "abcdefghij", 7 bytes are copied and field[7] stays 0.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct FileCloser {
    // unique_ptr never calls its deleter for a null pointer, so fclose only sees opened files.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void ClearStyleSelections() {
    std::fill(std::begin(ConvertStyleSelection), std::end(ConvertStyleSelection), 0);
    std::fill(std::begin(ComposeStyleSelection), std::end(ComposeStyleSelection), 0);
}

void ClearConvertStyleSelection() {
    std::fill(std::begin(ConvertStyleSelection), std::end(ConvertStyleSelection), 0);
}

void ResetStyleSelections() {
    ClearStyleSelections();
    // An entry's index is row * kStyleSlots + slot; these five entries are the default marks.
    ConvertStyleSelection[0 * kStyleSlots + 0] = 1;
    ComposeStyleSelection[0 * kStyleSlots + 1] = 1;
    ComposeStyleSelection[0 * kStyleSlots + 8] = 1;
    ComposeStyleSelection[0 * kStyleSlots + 20] = 1;
    ComposeStyleSelection[5 * kStyleSlots + 8] = 1;
}

namespace {

// Every field but the folders, at its default.
void FillDefaultValues(AppSettingsRecord& s) {
    // Also builds the reference defaults in SanitizeSettings, so each field checked there needs a
    // value here.
    s.ComposeOutputType = kDefaultComposeOutputType;
    s.StartAt2ndBar = 1;
    s.WriteChords = 1;
    s.SaveGeneratedStyles = 1;
    s.UseOriginalMelody = 1;
    s.SettingsDialogValue = 24;
    s.DontPlay = 0;
    s.AdjustVoice = 0;
    s.PopupGuide = 1;
    s.TuneNumber = 0;
    s.SoundGenerator = 1;
    s.UseLoopMarker = 0;
    s.ShowCopyright = 0;
    SetText(s.UserName, "ZAW User");
    s.RingtoneSizeLimit = 18000;
    s.FormatFilterIndex = kDefaultFormatFilterIndex;
    s.StyleFilterIndex = kDefaultStyleFilterIndex;
    s.SaveToOutputFolder = 0;
    s.TimerStartHour = 0;
    s.TimerStartMinute = 0;
    s.TimerStopHour = 0;
    s.TimerStopMinute = 0;
    s.TimerEnabled = 0;
    s.ConvertPitchbend = 0;
    s.UseGroupInstruments = 1;
    s.WatermarkEnabled = 0;
    SetText(s.WatermarkText, "");
    s.PackDrum = 1;
    s.OmitSameTone = 1;
    s.EnhanceRhythm = 1;
    s.Fit16Channels = 1;
    s.LargeFont = 0;
    s.TerminalIndex = 0;
}

// The folders of the run that their fields cannot hold, by FolderKind.
struct KeptFolders {
    // Indexed by static_cast<int>(kind), so the three FolderKind values must map to 0, 1 and 2.
    std::mutex mutex;
    std::string path[3];
};

KeptFolders& Kept() {
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static KeptFolders kept;
    return kept;
}

char* FolderField(AppSettingsRecord& s, FolderKind kind) {
    switch (kind) {
        case FolderKind::Style: return s.StyleFolder;
        case FolderKind::Output: return s.OutputFolder;
        case FolderKind::Work: break;
    }
    // Work, and any value outside the three listed kinds, maps to WorkFolder.
    return s.WorkFolder;
}

constexpr FolderKind kFolderKinds[] = {FolderKind::Style, FolderKind::Output, FolderKind::Work};
// All three folder fields are taken to be the size of StyleFolder.
constexpr std::size_t kFolderFieldSize = sizeof AppSettingsRecord::StyleFolder;

}  // namespace

std::string DefaultFolder(FolderKind kind) {
    // The work folder defaults to the temporary directory and the others to the program directory.
    // An empty result becomes just the separator.
    std::string folder =
        kind == FolderKind::Work ? platform::TemporaryDirectory() : platform::ProgramDirectory();
    if (folder.empty() || folder.back() != platform::kPathSeparator)
        folder += platform::kPathSeparator;
    return folder;
}

std::string FolderSetting(FolderKind kind) {
    const char* field = FolderField(AppSettings, kind);
    const std::size_t length = strnlen(field, kFolderFieldSize);
    // A non-empty field wins. Otherwise the side store answers, and it is empty too for a folder
    // that was never set.
    if (length > 0) return std::string(field, length);
    KeptFolders& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.path[static_cast<int>(kind)];
}

bool SetFolderSetting(FolderKind kind, const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
    // The strict less-than leaves room for the terminator: with a 260-byte field, a 259-character
    // path fits and a 260-character one does not.
    const bool fits = path.size() < kFolderFieldSize;
    char* field = FolderField(AppSettings, kind);
    // The field is cleared even when the path does not fit, so FolderSetting falls through to the
    // side store.
    std::memset(field, 0, kFolderFieldSize);
    if (fits) std::memcpy(field, path.data(), path.size());
    KeptFolders& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    // A path that fits empties the side store, so an older long path cannot come back through
    // FolderSetting.
    kept.path[static_cast<int>(kind)] = fits ? std::string() : path;
    return fits;
}

void InitDefaultSettings() {
    FillDefaultValues(AppSettings);
    for (FolderKind kind : kFolderKinds)
        SetFolderSetting(kind, DefaultFolder(kind));
}

std::string SettingsFilePath() {
    return platform::JoinPath(platform::ProgramDirectory(), kSettingsFileName);
}

void SetSettingsSavedHook(SettingsSavedHook hook) {
    g_savedHook.store(hook);
}

int SaveSettingsFile() {
    std::uint8_t image[kSettingsFileSize];
    std::uint8_t* p = image;
    // A long folder lives only in the side store, so it is saved as an empty field; loading turns
    // that back into the default folder.
    std::memcpy(p, &AppSettings, sizeof AppSettings);
    p += sizeof AppSettings;
    std::memcpy(p, ConvertStyleSelection, sizeof ConvertStyleSelection);
    p += sizeof ConvertStyleSelection;
    std::memcpy(p, ComposeStyleSelection, sizeof ComposeStyleSelection);

    int written = 1;
    int error = 0;
    if (!platform::ReplaceFileContents(SettingsFilePath(), image, sizeof image, &error)) {
        ShowErrorMessage(kProfileError, platform::FileErrorText(SettingsFilePath(), error));
        written = 0;
    }
    // The hook runs whether or not the write succeeded; the return value, 1 or 0, tells which.
    if (SettingsSavedHook hook = g_savedHook.load()) hook();
    return written;
}

namespace {

// The range of each number of the record; one outside it gets its default.
struct NumberRange {
    // A pointer to member, so one loop can check every number against its inclusive bounds.
    std::int32_t AppSettingsRecord::*field;
    int lo;
    int hi;
};

constexpr int kMaxInt = std::numeric_limits<std::int32_t>::max();

// A field left out of this table is never range-checked on load.
constexpr NumberRange kNumberRanges[] = {
    {&AppSettingsRecord::ComposeOutputType, 0, kOutputTypeCount - 1},
    {&AppSettingsRecord::StartAt2ndBar, 0, 1},
    {&AppSettingsRecord::WriteChords, 0, 1},
    {&AppSettingsRecord::SaveGeneratedStyles, 0, 1},
    {&AppSettingsRecord::UseOriginalMelody, 0, 1},
    {&AppSettingsRecord::SettingsDialogValue, kTuneLengthMinimum, kTuneLengthMaximum},
    {&AppSettingsRecord::DontPlay, 0, 1},
    {&AppSettingsRecord::AdjustVoice, 0, 1},
    {&AppSettingsRecord::PopupGuide, 0, 1},
    {&AppSettingsRecord::TuneNumber, 0, 99},
    {&AppSettingsRecord::SoundGenerator, 0, 1},
    {&AppSettingsRecord::UseLoopMarker, 0, 1},
    {&AppSettingsRecord::ShowCopyright, 0, 1},
    {&AppSettingsRecord::RingtoneSizeLimit, 1, kMaxInt},  // bytes; no index
    {&AppSettingsRecord::FormatFilterIndex, 1, kSaveFilterCount},
    {&AppSettingsRecord::StyleFilterIndex, 1, kSaveFilterCount},
    {&AppSettingsRecord::SaveToOutputFolder, 0, 1},
    {&AppSettingsRecord::TimerStartHour, 0, 23},
    {&AppSettingsRecord::TimerStartMinute, 0, 59},
    {&AppSettingsRecord::TimerStopHour, 0, 23},
    {&AppSettingsRecord::TimerStopMinute, 0, 59},
    {&AppSettingsRecord::TimerEnabled, 0, 1},
    {&AppSettingsRecord::ConvertPitchbend, 0, 1},
    {&AppSettingsRecord::UseGroupInstruments, 0, 1},
    {&AppSettingsRecord::WatermarkEnabled, 0, 1},
    {&AppSettingsRecord::PackDrum, 0, 1},
    {&AppSettingsRecord::OmitSameTone, 0, 1},
    {&AppSettingsRecord::EnhanceRhythm, 0, 1},
    {&AppSettingsRecord::Fit16Channels, 0, 1},
    {&AppSettingsRecord::LargeFont, 0, 1},
    {&AppSettingsRecord::TerminalIndex, 0, kTerminalCount - 1},
};

// The numbers and the five texts.
constexpr int kRecordFieldCount = static_cast<int>(std::size(kNumberRanges)) + 5;

// A text without its terminator gets the default's text.
template <std::size_t N>
bool TextOrDefault(char (&field)[N], const char (&fallback)[N]) {
    // Returns true when the default was copied in, which counts as one field in SanitizeSettings.
    if (std::memchr(field, '\0', N) != nullptr) return false;
    std::memcpy(field, fallback, N);
    return true;
}

// A folder field is kept when it is empty (the default) or names a folder:
// terminated, a full path without control characters, and, but for the work
// folder, one that exists. A missing work folder is asked for at start.
bool FolderFieldUsable(const char* field, FolderKind kind) {
    const std::size_t length = strnlen(field, kFolderFieldSize);
    if (length == 0) return true;
    // A length equal to the field size means no terminator was found within the field.
    if (length == kFolderFieldSize) return false;
    const std::string_view text(field, length);
    const bool readable = std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (!readable || !platform::IsFullPath(std::string(text))) return false;
    std::error_code error;
    // The error_code overload does not throw; on error it returns false, so an unreadable path
    // counts as unusable. The work folder need not exist.
    return kind == FolderKind::Work || std::filesystem::is_directory(text, error);
}

bool SelectionValid(const std::int32_t* table) {
    // Only 0 and 1 pass, matching the 1s that CountSelectedStyles counts.
    return std::all_of(table, table + kStyleSelectionCount,
                       [](std::int32_t v) { return v == 0 || v == 1; });
}

}  // namespace

int SanitizeSettings(AppSettingsRecord& s) {
    AppSettingsRecord defaults{};
    FillDefaultValues(defaults);
    int changed = 0;
    for (FolderKind kind : kFolderKinds) {
        char* folder = FolderField(s, kind);
        if (FolderFieldUsable(folder, kind)) continue;
        // A bad folder is cleared, not defaulted. LoadSettingsFileFrom later turns an empty folder
        // into DefaultFolder.
        std::memset(folder, 0, kFolderFieldSize);
        ++changed;
    }
    changed += TextOrDefault(s.UserName, defaults.UserName);
    changed += TextOrDefault(s.WatermarkText, defaults.WatermarkText);
    for (const NumberRange& range : kNumberRanges) {
        std::int32_t& value = s.*range.field;
        // For example, TimerStartHour 24 fails 0..23, becomes 0, and adds 1 to the count.
        if (value >= range.lo && value <= range.hi) continue;
        value = defaults.*range.field;
        ++changed;
    }
    return changed;
}

SettingsLoadResult LoadSettingsFileFrom(const std::string& path, int* resetFields) {
    int reset = 0;
    // Zeroed first, so a Missing return reports no resets and leaves every global untouched.
    if (resetFields) *resetFields = 0;
    // A folder of that name opens on this system but is no settings file;
    // nor is a pipe, which would block the open.
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be checked counts as missing.
    if (!std::filesystem::is_regular_file(path, ec)) return SettingsLoadResult::Missing;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return SettingsLoadResult::Missing;

    // Each block is read into a local copy first, so a short block never
    // leaves half-overwritten settings behind.
    AppSettingsRecord record;
    if (std::fread(&record, 1, sizeof record, f.get()) != sizeof record) {
        // A short record resets everything, and the count is set to every number in kNumberRanges
        // plus the five texts, 31 + 5 = 36.
        InitDefaultSettings();
        ResetStyleSelections();
        if (resetFields) *resetFields = kRecordFieldCount;
        return SettingsLoadResult::TooShort;
    }
    reset += SanitizeSettings(record);
    // By here every folder field is terminated or empty, because sanitizing cleared any field
    // without a terminator.
    AppSettings = record;
    // An empty folder is one the file could not hold: its default again.
    for (FolderKind kind : kFolderKinds) {
        const std::string folder(FolderField(AppSettings, kind));
        // Re-storing each folder adds the trailing separator and clears any side-store path left
        // from earlier.
        SetFolderSetting(kind, folder.empty() ? DefaultFolder(kind) : folder);
    }

    std::int32_t convert[kStyleSelectionCount];
    std::int32_t compose[kStyleSelectionCount];
    SettingsLoadResult result = SettingsLoadResult::Complete;
    if (std::fread(convert, 1, sizeof convert, f.get()) != sizeof convert ||
        std::fread(compose, 1, sizeof compose, f.get()) != sizeof compose) {
        ResetStyleSelections();
        // Only a short table block changes the result. Invalid values reset the tables but still
        // return Complete, and both count as one reset.
        result = SettingsLoadResult::SettingsOnly;
        ++reset;
    } else if (!SelectionValid(convert) || !SelectionValid(compose)) {
        ResetStyleSelections();
        ++reset;
    } else {
        std::memcpy(ConvertStyleSelection, convert, sizeof convert);
        std::memcpy(ComposeStyleSelection, compose, sizeof compose);
    }
    if (resetFields) *resetFields = reset;
    return result;
}

SettingsLoadResult LoadSettingsFile(int* resetFields) {
    return LoadSettingsFileFrom(SettingsFilePath(), resetFields);
}

void RequestStop() {
    int mode = PanelMode.load();
    // In edit or convert mode the stop is refused with an error and no flag is set.
    if (mode == kPanelModeEdit || mode == kPanelModeConvert) {
        ShowErrorMessage(kCantStopWhileConverting);
        return;
    }
    ComposeStopRequest.store(1);
    StopPending.store(1);
    // Blocks the caller for 100 ms after the flags are raised.
    platform::GetClock()->SleepMilliseconds(100);
}

namespace {
// Aggregate initialization of std::array fails to compile when there are more names than
// kInstrumentNameCount.
constexpr std::array<const char*, kInstrumentNameCount> kInstrumentNames = {
    "Acoustic Grand Piano",
    "Bright Grand Piano",
    "Electric Grand Piano",
    "Honky-Tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clav",
    "Celeste",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Santur",
    "Full Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Bandoneon",
    "Nylon String Guitar",
    "Steel String Guitar",
    "Jazz Guitar",
    "Clean Guitar",
    "Muted Guitar",
    "Overdrive Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Fingerd Electric Bass",
    "Picked Electric Bass",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Harp",
    "Timpani",
    "Ensamble Strings",
    "Slow Attack Strings",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Choir Oohs",
    "Synth Vox",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Bottle Blow",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Square Wave",
    "Saw Wave",
    "Synth Calliop",
    "Chiffer lead",
    "Charang",
    "Solo Vox",
    "Fifth Saw Wav",
    "Bass and Lea",
    "Fantasia",
    "Warm Pad",
    "Polysynth",
    "Space Voice",
    "Bowed Glass",
    "Metal Pad",
    "Halo Pad",
    "Sweep Pad",
    "Ice Rain",
    "Soundtrack",
    "Crystal",
    "Atmosphere",
    "Brightness",
    "Goblin",
    "Echo Drops",
    "Star Theme",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipes",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko",
    "Melodic Tom Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Gt.FretNoise",
    "Breath Noise",
    "Seashore",
    "Bird",
    "Telephone1",
    "Helicopter",
    "Applause",
    "Gun Shot",
    "Dog",
    "Rap Sound",
    "Stereo Gamelan",
    "Gamelan Gong",
    "Er Fu",
    "Digiridoo",
    "Undef 1",
    "Undef 2",
    "Piano Group",
    "Guitar Group",
    "Piano or Guitar",
    "Wind Group",
    "Melody Variation",
    "Hard Sound Variation",
    "Soft Sound Variation",
    "Electric Variation",
    "Acoustic Variation",
    "Undef Variation1",
    "Undef Variation2",
    "Undef Variation3",
    "Undef Variation4",
    "Undef Variation5",
    "Undef Variation6",
    "Undef Variation7",
};
}  // namespace

// Usable before start-up fills it, so no reader ever sees an empty entry.
std::array<const char*, kInstrumentNameCount> InstrumentNameTable = kInstrumentNames;

void FillInstrumentNames() {
    // Copies the whole constant table back, undoing any change made to InstrumentNameTable.
    InstrumentNameTable = kInstrumentNames;
}

int CountSelectedStyles() {
    const std::int32_t* selection;
    // Modes other than compose and convert count nothing and return 0.
    switch (PanelMode.load()) {
        case kPanelModeCompose:
            selection = ComposeStyleSelection;
            break;
        case kPanelModeConvert:
            selection = ConvertStyleSelection;
            break;
        default:
            return 0;
    }
    // Right after ResetStyleSelections this gives 4 in compose mode and 1 in convert mode.
    return static_cast<int>(std::count(selection, selection + kStyleSelectionCount, 1));
}
