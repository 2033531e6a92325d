// Loading a MIDI file as conversion material and building each conversion
// tune from it; see conversion_material.h.
#include "compose/conversion_material.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

#include "compose/chord_analyzer.h"
#include "compose/chord_name_ctl.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "core/app_utilities.h"
#include "core/reporters.h"
#include "core/service_slot.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "midi/f0_data.h"
#include "midi/f1_data.h"
#include "midi/smf_checks.h"
#include "midi/smf_reader.h"
#include "style/style_table.h"

namespace {

// A function-local static, so the slot is built on first use whatever the order of static
// initialisation; the Set and Get functions below both go through it.
ServiceSlot<ChannelRoleDialogService, NoChannelRoleDialog>& DialogSlot() {
    static ServiceSlot<ChannelRoleDialogService, NoChannelRoleDialog> slot;
    return slot;
}

// The count of role and used entries copied from the tune structure into a slot on load.
// PickConversionInput copies the same 18 back.
constexpr int kSlotInts = 18;

// A slot counts as used only by a non-empty path, and LoadMidiMaterial writes the path only after
// the dialog accepted the material.
bool SlotUsed(int slot) {
    return !ConversionInputSlots[slot].Path.empty();
}

}  // namespace

std::shared_ptr<ChannelRoleDialogService> SetChannelRoleDialog(
    std::shared_ptr<ChannelRoleDialogService> dialog) {
    return DialogSlot().Set(std::move(dialog));
}

std::shared_ptr<ChannelRoleDialogService> GetChannelRoleDialog() {
    return DialogSlot().Get();
}

// ---- Dialog decisions ----

const char* const kRoleComboTexts[kRoleComboEntries] = {
    "Not used", "Undefined", "Melody", "Harmony", "Bass", "Drums", "Obbligato"};

// Returns an index into kRoleComboTexts, e.g. tune_role::kBass gives 4, "Bass". Entry 0, "Not
// used", is never produced from a role.
int RoleToComboEntry(int role) {
    switch (role) {
        case tune_role::kBass: return 4;
        case tune_role::kHarmony: return 3;
        case tune_role::kMelody: return 2;
        case tune_role::kDrums: return 5;
        case tune_role::kObbligato: return 6;
        default: return 1;
    }
}

// The inverse of RoleToComboEntry for entries 2 to 6. Entries 0 and 1 and any out-of-range entry
// all become kUndefined, so "Not used" does not survive a round trip.
int ComboEntryToRole(int entry) {
    switch (entry) {
        case 2: return tune_role::kMelody;
        case 3: return tune_role::kHarmony;
        case 4: return tune_role::kBass;
        case 5: return tune_role::kDrums;
        case 6: return tune_role::kObbligato;
        default: return tune_role::kUndefined;
    }
}

// The checks run in order and the first failure is returned. Zero melodies comes before more than
// one, and the harmony check runs only after exactly one melody passed.
ErrorCode CheckChannelRoleChoice(std::span<const int, 16> roles, int usedChannels) {
    const auto count = [&](int role) { return std::count(roles.begin(), roles.end(), role); };
    const auto melodies = count(tune_role::kMelody);
    if (melodies == 0) return kNoMelodySelected;
    if (melodies > 1) return kMelodyOnlyOne;
    // Harmony is demanded only when there is neither bass nor harmony, more than one channel has
    // notes, and the drum channel's role is still undefined. A single-channel melody-only tune
    // therefore passes with 0.
    if (count(tune_role::kBass) == 0 && count(tune_role::kHarmony) == 0 && usedChannels > 1 &&
        roles[TuneStructure::kDrumChannel] == tune_role::kUndefined)
        return kNoHarmonySelected;
    return 0;
}

std::array<int, 2> InitialBarWindow(bool ringtone, long long ticksBeforeFirstNote, int division,
                                    int barCount) {
    const int bars = std::max(barCount, 1);
    // Outside a ringtone type, or without a usable division, the window is the whole tune,
    // 1..bars.
    if (!ringtone || division <= 0) return {1, bars};
    // A 4/4 bar is four quarters of division ticks. For example, 4000 ticks at division 480 gives
    // 8 whole quarters and bar 2 from 0, so start 3 and end 19, both cut to barCount.
    const long long firstBar = std::max(0LL, ticksBeforeFirstNote) / division / 4;
    const int start = static_cast<int>(std::min<long long>(firstBar + 1, bars));
    const int end = static_cast<int>(std::min<long long>(firstBar + 17, bars));
    return {start, std::max(start, end)};
}

// Turns 1-based fields into a 0-based start and a count. For example, start 0, end 5 and barCount
// 3 clamp to 1 and 3, giving {0, 3}.
MaterialRange RangeFromFields(int start, int end, int barCount) {
    const int bars = std::max(barCount, 1);
    start = std::clamp(start, 1, bars);
    end = std::clamp(end, start, bars);
    return {start - 1, end - start + 1};
}

// ---- Loading ----

int SelectMidiMaterialFile(int slot, std::string& path) {
    // An out-of-range slot refuses without opening the chooser.
    if (slot < 0 || slot >= kConversionInputSlotCount) return 0;
    return ChooseMidiFile(path);
}

namespace {

// The words of a song that gives no note to compose from.
std::string NoNotesToConvertText() {
    return FormatClassMessage("ZAWC", kNoNotesToConvert, ErrorCodeText(kNoNotesToConvert));
}

}  // namespace

int CheckMaterialChannels(const TuneStructure& structure, const std::string& path) {
    // Returns 1 at the first channel that has notes and a non-drum role. Only when none is found
    // does it report and return 0.
    for (int c = 0; c < TuneStructure::kChannels; ++c) {
        if (structure.used[static_cast<std::size_t>(c)] != 0 &&
            structure.role[static_cast<std::size_t>(c)] != tune_role::kDrums)
            return 1;
    }
    if (path.empty()) {
        ShowErrorMessage(kNoNotesToConvert);
    } else {
        // Without a path the plain error is shown. With one, the file name is quoted in front of
        // the same message text.
        std::string text = std::filesystem::path(path).filename().string();
        text.insert(text.begin(), '"');
        text += "\" holds only drums.\n";
        text += NoNotesToConvertText();
        ShowErrorBox(text);
    }
    return 0;
}

SmfReadOptions MaterialReadOptions() {
    SmfReadOptions options;
    options.capacity = kMusicDataCapacity;
    // The buffer of the material kept room behind the file.
    options.maxBytes = WorkBufferSize - 1;
    return options;
}

UserFile ReadMaterialBytes(const std::string& path) {
    return ReadUserFile(path, MaterialReadOptions().maxBytes);
}

int MaterialFromReading(ConversionMaterialState& material, std::unique_ptr<MidiF0Data>& song,
                        SmfReading& reading) {
    // Cleared first, so a refused reading leaves song null for callers to test.
    song.reset();
    if (reading.Refused()) return 0;
    // A format-0 song is kept as read and split into tracks only to read its key. Any other format
    // is merged into a new format-0 song in note-length mode at the tracks' division.
    if (reading.format == 0) {
        song = MidiF0Data::FromReading(reading, kMusicDataCapacity);
        const MidiF1Data split(*song);
        material.key = ReadTuneKeyInfo(split);
    } else {
        const std::unique_ptr<MidiF1Data> tracks =
            MidiF1Data::FromReading(reading, kMusicDataCapacity);
        song = std::make_unique<MidiF0Data>(note_mode::kLength, tracks->division, kMusicDataCapacity);
        tracks->MergeTracksInto(*song);
        material.key = ReadTuneKeyInfo(*tracks);
    }
    return 1;
}

int ReadMaterialFile(ConversionMaterialState& material, std::unique_ptr<MidiF0Data>& song,
                     const UserFile& file) {
    SmfReading reading = ReadSmf(file, MaterialReadOptions());
    // MaterialFromReading runs only when TellSmfReading reports success.
    return TellSmfReading(file.path, reading, NoNotesToConvertText()) &&
                   MaterialFromReading(material, song, reading)
               ? 1
               : 0;
}

std::unique_ptr<MidiF0Data> MaterialSong(ConversionMaterialState& material,
                                         const std::string& path) {
    // A held song is copied, so the caller can change its copy without touching the held one. The
    // key found when it was read replaces the material's key.
    for (const HeldMaterial& held : material.songs) {
        if (!held.song || held.path != path) continue;
        material.key = held.key;
        return std::make_unique<MidiF0Data>(*held.song);
    }
    std::unique_ptr<MidiF0Data> song;
    // The result is ignored; on failure song stays null, and that null is returned.
    ReadMaterialFile(material, song, ReadMaterialBytes(path));
    return song;
}

int RunChannelRoleDialog(Composition& composition, MidiF0Data& song, MaterialRange& range,
                         platform::ui::Window* owner, const std::string& path) {
    if (!composition.tuneStructure) composition.tuneStructure = std::make_unique<TuneStructure>();
    std::shared_ptr<ShellServices> shell = GetShellServices();
    // The wait cursor is set only around the channel analysis, not around the dialog.
    shell->SetWaitCursor(true);
    composition.tuneStructure->AnalyzeMidiData(song, song.division);
    shell->SetWaitCursor(false);
    // A drums-only material is refused before the dialog opens.
    if (!CheckMaterialChannels(*composition.tuneStructure, path)) return 0;
    return GetChannelRoleDialog()->RunOver(owner, song, *composition.tuneStructure, range,
                                           composition.composer.outputType) == 1
               ? 1
               : 0;
}

int LoadMidiMaterial(Composition& composition, const std::string& path, int slot,
                     platform::ui::Window* owner) {
    if (path.empty()) return 0;
    return LoadMidiMaterial(composition, ReadMaterialBytes(path), slot, owner);
}

int LoadMidiMaterial(Composition& composition, const UserFile& file, int slot,
                     platform::ui::Window* owner) {
    const std::string& path = file.path;
    if (path.empty() || slot < 0 || slot >= kConversionInputSlotCount) return 0;
    // The file is read once: the song read is kept with the slot for the
    // composer and the extraction.
    std::unique_ptr<MidiF0Data> song;
    // Reading also sets the material's key, which is stored with the slot's held song below.
    if (!ReadMaterialFile(composition.conversionMaterial, song, file)) return 0;
    MaterialRange range;
    if (!RunChannelRoleDialog(composition, *song, range, owner, path)) return 0;
    // Only a material that was accepted replaces what the slot held.
    ConversionInputSlot& s = ConversionInputSlots[slot];
    s.Path = path;
    for (int c = 0; c < kSlotInts; ++c) {
        s.ChannelRoles[c] = composition.tuneStructure->role[static_cast<std::size_t>(c)];
        s.ChannelUsed[c] = composition.tuneStructure->used[static_cast<std::size_t>(c)];
    }
    // Extra[0] and Extra[1] hold the range; PickConversionInput reads them back as the tune's
    // range.
    s.Extra[0] = range.startBar;
    s.Extra[1] = range.barCount;
    composition.conversionMaterial.range = range;
    // The song moves into the held entry, so MaterialSong can later copy it instead of reading the
    // file again.
    composition.conversionMaterial.songs[static_cast<std::size_t>(slot)] = {
        path, std::move(song), composition.conversionMaterial.key};
    return 1;
}

int SelectConversionMaterial(Composition& composition, const std::string& path,
                             platform::ui::Window* owner) {
    std::string chosen = path;
    // An empty path opens the chooser for slot 0; a cancelled chooser returns 0.
    if (chosen.empty() && !SelectMidiMaterialFile(0, chosen)) return 0;
    return SelectConversionMaterial(composition, ReadMaterialBytes(chosen), owner);
}

int SelectConversionMaterial(Composition& composition, const UserFile& file,
                             platform::ui::Window* owner) {
    if (!LoadMidiMaterial(composition, file, 0, owner)) return 0;
    // Recomputed over every slot, so the flag stays 1 while other slots hold earlier material.
    composition.conversionMaterial.anySlot = 0;
    for (int i = 0; i < kConversionInputSlotCount; ++i) {
        if (SlotUsed(i)) composition.conversionMaterial.anySlot = 1;
    }
    return composition.conversionMaterial.anySlot;
}
