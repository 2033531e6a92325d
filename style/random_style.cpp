/*
 * Turns a catalogue entry that carries a random generator code into a new style. The code's picker
 * draws one preset title, that preset is written over the entry and copied into the working style,
 * and the code's case in RunGenerator then redraws key, tempo, melody line, mixer, instruments and
 * patterns on top of it. Instrument draws are limited to per-kind columns of allowed programs
 * 0..127, and the kind also chooses the tempo table. Each chooser takes StyleRecordMutex around
 * its own changes. When the setting asks for it, the result is saved under a name built from the
 * tune number, and ShowSavedStyleStatus reports that save.
 */
#include "style/random_style.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/grid_presets.h"
#include "style/key_setup.h"
#include "style/preset_data.h"
#include "style/random_riff.h"
#include "style/style_file.h"
#include "style/style_table.h"

namespace {

// Both codes are shown by ChooseRandomInstrument: the first when the part has no column in its
// kind, the second when the kind has none.
constexpr ErrorCode kChannelInvalid = 0xFF010177u;
constexpr ErrorCode kCategoryInvalid = 0xFF010178u;

constexpr int kPrograms = 128;
// Draws of a program before the first allowed one of the column is taken:
// the smallest column allows 6 of 128 programs, so the bound is never reached
// by chance.
constexpr int kInstrumentDrawLimit = 10000;

// Keeps a derived value within 0..127, the MIDI data-byte range that the mixer and volume bytes
// need.
int ClampByte(int value) {
    return std::clamp(value, 0, 127);
}

// ---- Allowed programs ----

struct ProgramRange {
    int first;
    int last;
};

using ProgramColumn = std::array<std::uint8_t, kPrograms>;

// Builds one 128-entry column at compile time, storing flag at every program of each inclusive
// range; {{29, 30}} marks 29 and 30 and leaves the rest at 0. Ranges must stay within 0..127.
constexpr ProgramColumn Column(std::initializer_list<ProgramRange> ranges, std::uint8_t flag = 1) {
    ProgramColumn column{};
    for (const ProgramRange& range : ranges) {
        for (int program = range.first; program <= range.last; ++program)
            column[program] = flag;
    }
    return column;
}

// One column per kind and group of parts; column 1 holds the Melody volume
// bonus of the pops kind instead of flags.
constexpr int kBonusColumn = 1;
// clang-format off
constexpr std::array<ProgramColumn, 20> kAllowTable = {
    // 0: pops Melody
    Column({{22, 22}, {29, 30}, {53, 53}, {61, 66}, {80, 81}}),
    // 1: pops Melody volume bonus
    Column({{22, 22}, {53, 53}}, 10),
    // 2: pops Harmony
    Column({{0, 2}, {4, 5}, {16, 20}, {24, 27}, {29, 30}, {48, 54}, {88, 95}}),
    // 3: pops Bass
    Column({{32, 35}, {38, 39}}),
    // 4: pops Obbligato
    Column({{0, 13}, {15, 30}, {38, 41}, {45, 46}, {48, 54}, {56, 75}, {77, 86}, {88, 91},
            {93, 112}, {114, 114}}),
    // 5: pops Sub Harmony
    Column({{0, 2}, {4, 7}, {10, 11}, {15, 30}, {41, 42}, {46, 46}, {48, 55}, {61, 63}, {68, 68},
            {71, 75}, {78, 85}, {88, 91}, {93, 100}, {103, 103}, {105, 108}}),
    // 6: jazz Melody, Obbligato
    Column({{11, 11}, {16, 18}, {20, 23}, {29, 30}, {40, 41}, {53, 53}, {56, 57}, {59, 59},
            {61, 68}, {71, 75}, {78, 79}}),
    // 7: jazz Harmony, Sub Harmony
    Column({{0, 5}, {11, 11}, {16, 18}, {20, 21}, {23, 27}, {29, 30}, {46, 46}, {48, 51},
            {53, 53}, {61, 61}, {71, 75}, {78, 79}}),
    // 8: classic Melody, Obbligato
    Column({{40, 42}, {48, 51}, {53, 53}, {56, 57}, {61, 61}, {65, 68}, {71, 75}}),
    // 9: classic Harmony, Sub Harmony
    Column({{0, 1}, {6, 7}, {19, 19}, {24, 24}, {27, 27}, {41, 42}, {46, 46}, {48, 53}, {61, 61},
            {68, 68}, {71, 74}, {79, 79}}),
    // 10: classic Bass
    Column({{19, 19}, {32, 32}, {41, 43}, {48, 49}, {53, 53}, {57, 58}, {60, 61}, {69, 70}}),
    // 11: eastern ethnic Melody, Harmony, Obbligato, Sub Harmony
    Column({{12, 13}, {15, 15}, {27, 27}, {53, 53}, {74, 75}, {77, 79}, {104, 108}, {111, 111},
            {115, 115}}),
    // 12: eastern ethnic Bass
    Column({{15, 15}, {32, 32}, {42, 43}, {45, 46}, {53, 53}, {104, 104}, {106, 108}}),
    // 13: western ethnic Melody, Harmony, Obbligato, Sub Harmony
    Column({{9, 9}, {15, 15}, {21, 21}, {23, 24}, {27, 27}, {42, 43}, {46, 46}, {53, 53},
            {68, 68}, {71, 75}, {78, 79}, {105, 105}, {109, 110}, {114, 114}}),
    // 14: western ethnic Bass
    Column({{15, 15}, {23, 24}, {32, 32}, {42, 43}, {45, 45}, {53, 53}, {58, 58}, {60, 60},
            {69, 70}}),
    // 15: healing Melody, Harmony
    Column({{0, 8}, {10, 11}, {46, 46}, {53, 53}, {78, 78}, {88, 88}, {98, 98}, {100, 100}}),
    // 16: healing Bass
    Column({{0, 7}, {10, 11}, {32, 32}, {43, 43}, {45, 46}, {53, 53}, {60, 60}, {78, 78},
            {88, 88}}),
    // 17: techno Melody, Obbligato
    Column({{29, 30}, {53, 53}, {61, 63}, {65, 65}, {80, 82}, {90, 91}, {100, 100}}),
    // 18: techno Harmony, Sub Harmony
    Column({{0, 2}, {4, 5}, {11, 11}, {16, 18}, {20, 20}, {26, 26}, {28, 30}, {46, 46}, {48, 51},
            {53, 53}, {61, 63}, {72, 72}, {80, 82}, {90, 91}, {100, 100}}),
    // 19: techno Bass
    Column({{32, 39}, {80, 81}, {90, 90}, {100, 100}}),
};
// clang-format on

constexpr int kNoKind = -1;
// Both markers are negative, so neither can be mistaken for an index into kAllowTable.
constexpr int kNoPart = -2;

// The column of allowed programs for a part in a kind, kNoKind for a kind
// without columns, kNoPart for a part the kind does not choose.
int AllowColumn(int kind, int part) {
    // Column 1 is never returned, so its bonus values are never read as flags. Healing has no
    // Obbligato or Sub Harmony column, and no kind has one for the Drum.
    switch (kind) {
        case kKindPops:
            switch (part) {
                case kPartMelody:
                    return 0;
                case kPartHarmony:
                    return 2;
                case kPartBass:
                    return 3;
                case kPartObbligato:
                    return 4;
                case kPartSubHarmony:
                    return 5;
                default:
                    return kNoPart;
            }
        case kKindJazz:
            if (part == kPartMelody || part == kPartObbligato) return 6;
            if (part == kPartHarmony || part == kPartSubHarmony) return 7;
            return kNoPart;
        case kKindClassic:
            if (part == kPartMelody || part == kPartObbligato) return 8;
            if (part == kPartHarmony || part == kPartSubHarmony) return 9;
            if (part == kPartBass) return 10;
            return kNoPart;
        case kKindEthnicEastern:
        case kKindEthnicWestern: {
            // Each ethnic kind owns two adjacent columns, the shared melodic one and the Bass one
            // right after it: 11 and 12 for eastern, 13 and 14 for western.
            int first = kind == kKindEthnicEastern ? 11 : 13;
            if (part == kPartMelody || part == kPartHarmony || part == kPartObbligato ||
                part == kPartSubHarmony) {
                return first;
            }
            if (part == kPartBass) return first + 1;
            return kNoPart;
        }
        case kKindHealing:
            if (part == kPartMelody || part == kPartHarmony) return 15;
            if (part == kPartBass) return 16;
            return kNoPart;
        case kKindTechno:
            if (part == kPartMelody || part == kPartObbligato) return 17;
            if (part == kPartHarmony || part == kPartSubHarmony) return 18;
            if (part == kPartBass) return 19;
            return kNoPart;
        default:
            return kNoKind;
    }
}

// ---- Tempo tables ----

// Tempo by draw 1..7 (pops) or 1..3 (the others).
constexpr std::array<int, 7> kPopsTempo = {850000, 750000, 650000, 650000, 650000, 500000, 500000};
constexpr std::array<int, 3> kJazzTempo = {850000, 750000, 650000};
// The calm table serves the classic kind, both ethnic kinds and the healing kind.
constexpr std::array<int, 3> kCalmTempo = {1000000, 750000, 850000};
constexpr std::array<int, 3> kTechnoTempo = {500000, 400000, 300000};

// ---- Melody note length ----

struct NoteLengthChoice {
    int noteLength;
    int syncopation;
};
// ChooseMelodyNoteLength picks this one time in three, always with syncopation 0.
constexpr int kMixedNoteLength = 8;
// The other two draws in three pick one of these eight pairs with equal chance, setting note
// length and syncopation together.
constexpr std::array<NoteLengthChoice, 8> kNoteLengthChoices = {{
    {2, 0},
    {1, 0},
    {1, 1},
    {4, 1},
    {3, 0},
    {5, 0},
    {6, 1},
    {7, 0},
}};

// ---- Preset pickers ----

// A preset named by its title; slot 0 picks the first entry with the title.
// The Random Techno entry is named by the empty title in the Techno category.
struct Candidate {
    const char* title;
    // Non-zero only where several presets share a title; the row's slot must then match it as
    // well.
    int slot = 0;
};
constexpr const char* kRandomTechnoEntry = "";

// firstDraw only shifts the drawn number, and PickRandomPreset subtracts it again, so each
// candidate is equally likely and a title listed twice, as Deep Africa is, comes out twice as
// often.
struct Picker {
    int firstDraw;
    std::initializer_list<Candidate> candidates;  // one per draw, in draw order
};

// Indexed by generator code - 1.
// clang-format off
const Picker kPickers[kLastRandomGenerator] = {
    {1, {{"Acoustic"}, {"70s Pops"}, {"Rock Guitar"}, {"Easy Listening"}, {"AOR"},
         {"Mersey Beat"}, {"Ballade"}, {"Piano Rock Star"}, {"Rock"}, {"Dog Rap"},
         {"American Rock"}, {"Rock Orchestra"}, {"Rockabilly"}, {"SKA"}, {"90s Pops"},
         {"Oldies"}, {"Hard Rock"}, {"Island Surf Guitar"}, {"Bossanova Vocal"}, {"Pop Vocal"},
         {"Glam Rock"}, {"Pops Symphonie"}, {"Symphonic Rock"}, {"Nostalgic Game"}}},
    {1, {{"Enka"}, {"Japanese Pops"}, {"JPOP DUO"}, {"Evening Girls"}, {"Electronic chime"},
         {"Okinawan Pops"}, {"Folk Song"}}},
    {1, {{"Fusion"}, {"Jazz Quartet"}, {"Blues Quartet"}, {"Blues Guitar2"},
         {"Harmonica Blues"}, {"Vibraphone Jazz"}, {"Jazz Piano Trio"}, {"Rag Time"},
         {"Bossanova Piano"}, {"Latin Rock"}, {"Guitar Lounge"}, {"Blues Piano"},
         {"Blues Piano Trio"}, {"Blues Guitar"}, {"Jazz Guitar"}, {"Jazz Guitar Trio"},
         {"Quarter Cutting Gt."}, {"Blues Vocal"}}},
    {2, {{"Wind Music"}, {"Chamber Music"}, {"Classic Piano"}, {"Gentle Piano Suite"},
         {"Flute Music"}, {"Classical Guitar"}, {"Bolero"}, {"Piano Solo"}, {"Cembalo Solo"},
         {"Church Organ"}, {"3/4 Piano"}, {"Strings Quartet"}}},
    // Two presets are titled "Matsuri Bayashi"; the one in slot 9 is meant.
    // Deep Africa has two draws.
    {1, {{"African Forest"}, {"African"}, {"Aboriginal Music"}, {"Arabian"}, {"Xoomij"},
         {"Bon Odori"}, {"Japan Traditional"}, {"China Town"}, {"Matsuri Bayashi", 9},
         {"Indian Traditional"}, {"Gamelan && Flute"}, {"Okinawa"}, {"Okinawa Ocean"},
         {"Gamelan"}, {"Gagaku"}, {"Chinese Spring"}, {"China"}, {"Country"}, {"Kecak"},
         {"Erhu Music"}, {"Deep Africa"}, {"Deep Africa"}}},
    {1, {{"Scotland"}, {"Andes"}, {"Bossanova"}, {"Paris Musette"}, {"Hawaian"},
         {"Ethnic Guitar"}, {"Samba"}, {"German Polka"}, {"Reggae"}, {"Mambo"},
         {"European Tango"}}},
    {1, {{"Against War Song"}, {"Mystery Cave"}, {"Piano Vocal"}, {"Horror"}, {"Hero's Theme"},
         {"Fighting Theme"}, {"Theme of Mouse"}, {"Japanese Tale"}, {"Theme of Stars"}}},
    {1, {{"Music Box"}, {"Silk Road"}, {"Nostalgic"}, {"Forest Music"}, {"Morning Music"},
         {"Deep sea drifting"}, {"Dream World"}, {"Local Town"}, {"Fantasy"}, {"EZ Piano"},
         {"Street Singers"}, {"Healin Harp"}, {"Healing Piano"}, {"EZ Trio"}, {"Space Sound"},
         {"Country Side"}, {"Light Pops"}, {"Healing Piano +"}, {"Piano Balad"}}},
    {1, {{kRandomTechnoEntry}, {"Techno Dance"}, {"Techno Rock"}, {"Club Techno"}, {"Trance"},
         {"Techno Pop"}, {"J-Techno Pop"}, {"Euro Beat"}}},
};
// clang-format on

// A candidate resolved to the catalogue position of its preset; slot 0 with
// category kTechno is the Random Techno entry, category -1 a title that no
// preset carries.
struct PresetPosition {
    // The default values mark a title found in no row, for which PickRandomPreset writes nothing.
    int category = -1;
    int slot = 0;
};

// Equals the longest candidate list, the 24 of the first picker; candidates beyond it would not be
// resolved.
constexpr int kMaxCandidates = 24;
using ResolvedPicker = std::array<PresetPosition, kMaxCandidates>;

// Returns the first row with the title, or the first that is also in the requested slot; a title
// no row has gives the default position.
PresetPosition ResolveCandidate(const Candidate& candidate) {
    if (std::string_view(candidate.title) == kRandomTechnoEntry) return {kTechno, 0};
    for (const preset_data::PresetRow& row : preset_data::PresetRows()) {
        if (std::string_view(row.title) != candidate.title) continue;
        if (candidate.slot != 0 && row.slot != candidate.slot) continue;
        return {row.category, row.slot};
    }
    return {};
}

// The candidates of every picker by position, looked up once.
const std::array<ResolvedPicker, kLastRandomGenerator>& ResolvedPickers() {
    // A function-local static, so the table is filled once on the first call, and the language
    // makes that initialisation thread-safe.
    static const std::array<ResolvedPicker, kLastRandomGenerator> resolved = [] {
        std::array<ResolvedPicker, kLastRandomGenerator> table{};
        for (int code = 0; code < kLastRandomGenerator; ++code) {
            int index = 0;
            for (const Candidate& candidate : kPickers[code].candidates) {
                if (index >= kMaxCandidates) break;
                table[code][index++] = ResolveCandidate(candidate);
            }
        }
        return table;
    }();
    return resolved;
}

// ---- Generators ----

struct GeneratorInfo {
    const char* title;
    int kind;
};

// Indexed by code - 1 like kPickers. The title replaces the preset's title after generation, and
// the kind chooses the tempo table and the allow columns; the game generator borrows the pops
// kind.
const GeneratorInfo kGenerators[kLastRandomGenerator] = {
    {"Random World Pops", kKindPops},
    {"Random Japanese Pops", kKindPops},
    {"Random Jazz", kKindJazz},
    {"Random Classic", kKindClassic},
    {"Random Ethnic Eastern", kKindEthnicEastern},
    {"Random Ethnic Western", kKindEthnicWestern},
    {"Random Game", kKindPops},
    {"Random Healing", kKindHealing},
    {"Random Techno", kKindTechno},
};

constexpr int kDissonanceLittle = 9;
constexpr int kDissonanceProhibit = 10;
constexpr int kOrnamentClassical = 1;
constexpr int kOrnamentPops = 11;
constexpr int kEffectChoking = 5;
constexpr int kAlgorithmMelodyTable = 6;
constexpr int kHarmonyLongRiff = 40;
constexpr int kHarmonyFixedLongRiff = 41;
constexpr int kRhythmBlues = 9;
constexpr int kRhythmSwing = 11;
constexpr int kRhythmXmas = 22;

MelodySettings& MelodyLine(MusicStyle& style) {
    return style.melody[kPartMelody];
}

// Draws each part in list order; a part the style leaves at kVoiceNotUsed keeps that value, and
// under pops the Melody volume bonus follows the drawn program.
void ChooseInstruments(MusicStyle& style, std::initializer_list<int> parts, int kind) {
    for (int part : parts)
        ChooseRandomInstrument(style, part, kind);
}

// The random fills of the custom grids of the pops generators.
void FillRandomGrids(MusicStyle& style) {
    RandomHarmonyGrid(style);
    RandomSubHarmonyGrid(style);
    RandomBassGrid(style);
    RandomDrumGrid(style);
}

// Preset drawn into the catalogue entry, copied into the style with its key
// set up; the entry becomes its Random entry again and lends the style its
// title.
void StartGenerator(MusicStyle& style, int code, int category, int slot) {
    // Writes the drawn preset over the generator's own catalogue entry and then reads it back into
    // a heap copy.
    PickRandomPreset(code, category, slot);
    auto entry = std::make_unique<MusicStyle>();
    GetStyleEntry(category, slot, *entry);
    {
        std::lock_guard lock(StyleRecordMutex());
        // The whole record is replaced by the preset, and only then is the key set up for it.
        style = *entry;
        SetupKeyOf(style, style.key != 1);
    }
    RandomStyleEntry(category, *entry);
    SetStyleEntry(category, slot, *entry);
    // The title taken here is the rebuilt entry's, and GenerateRandomStyle overwrites it later
    // with the generator's title.
    SetStyleTitle(style, FieldText(entry->title));
}

void RunGenerator(MusicStyle& style, int code) {
    // code must lie in 1..kLastRandomGenerator, which GenerateRandomStyle checks before calling.
    // Each case redraws only what its kind varies and leaves the rest as the preset set it.
    int kind = kGenerators[code - 1].kind;
    switch (code) {
        case 1:
        case 2:
            // Pops melodies always get kDissonanceLittle, set before any draw.
            MelodyLine(style).dissonance = kDissonanceLittle;
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            ChooseMelodyOrnament(style);
            RandomizeMixer(style);
            ChooseRandomTempo(style, kind);
            ChooseInstruments(
                style, {kPartMelody, kPartObbligato, kPartHarmony, kPartSubHarmony, kPartBass},
                kind);
            // Codes 1 and 2 run the same steps, but code 1 draws the note length before filling
            // the grids and code 2 after, so the random draws fall to the two steps in a different
            // order.
            if (code == 1) {
                ChooseMelodyNoteLength(style);
                FillRandomGrids(style);
            } else {
                FillRandomGrids(style);
                ChooseMelodyNoteLength(style);
            }
            ChooseBassPattern(style);
            ChooseChordProgression(style);
            break;
        case 3:
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            ChooseMelodyOrnament(style);
            ChooseJazzRhythm(style);
            ChooseRandomTempo(style, kind);
            // The Bass keeps the preset's instrument.
            ChooseInstruments(style, {kPartMelody, kPartObbligato, kPartHarmony, kPartSubHarmony},
                              kind);
            ChooseMelodyNoteLength(style);
            break;
        case 4:
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            // Classic fixes kDissonanceProhibit and kOrnamentClassical instead of drawing them,
            // and at the end it draws 4/4 or 3/4.
            MelodyLine(style).dissonance = kDissonanceProhibit;
            MelodyLine(style).ornament = kOrnamentClassical;
            ChooseRandomTempo(style, kind);
            ChooseInstruments(
                style, {kPartMelody, kPartObbligato, kPartHarmony, kPartSubHarmony, kPartBass},
                kind);
            ChooseMelodyNoteLength(style);
            ChooseRandomMetre(style);
            break;
        case 5:
        case 6:
        case 9:
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            ChooseMelodyOrnament(style);
            // Of these three codes, only 9 (techno) randomises the mixer.
            if (code == 9) RandomizeMixer(style);
            ChooseRandomTempo(style, kind);
            ChooseInstruments(
                style, {kPartMelody, kPartObbligato, kPartHarmony, kPartSubHarmony, kPartBass},
                kind);
            ChooseMelodyNoteLength(style);
            break;
        case 7:
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            ChooseMelodyOrnament(style);
            RandomizeMixer(style);
            ChooseRandomTempo(style, kind);
            ChooseInstruments(
                style, {kPartMelody, kPartObbligato, kPartHarmony, kPartSubHarmony, kPartBass},
                kind);
            ChooseMelodyNoteLength(style);
            ChooseBassPattern(style);
            break;
        case 8:
            ChooseRandomKey(style);
            ChooseMelodyAlgorithm(style);
            ChooseMelodyOrnament(style);
            ChooseRandomTempo(style, kind);
            RandomizeMixer(style);
            // Healing draws its Melody, Harmony, Bass and drum set here in place of
            // ChooseInstruments.
            ChooseHealingParts(style);
            ChooseMelodyNoteLength(style);
            ChooseBassPattern(style);
            break;
        // Any other code changes nothing.
        default:
            break;
    }
}

}  // namespace

// ---- Choosers ----

void ChooseRandomKey(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // Key 1 or 2, with equal chance.
    style.key = RandomInRange(1, 2);
}

void ChooseMelodyAlgorithm(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // Two draws in three give the melody-table algorithm; the third picks one of algorithms 1..5
    // uniformly, so 6 can only come from the first branch.
    if (RandomInRange(1, 3) <= 2) {
        MelodyLine(style).algorithm = kAlgorithmMelodyTable;
    } else {
        MelodyLine(style).algorithm = RandomInRange(1, 5);
    }
}

void ChooseMelodyOrnament(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // Draw 3 sets the choking effect and leaves the ornament as the preset had it.
    switch (RandomInRange(1, 3)) {
        case 1:
            MelodyLine(style).ornament = kOrnamentPops;
            break;
        case 2:
            MelodyLine(style).ornament = 0;
            break;
        default:
            MelodyLine(style).effect = kEffectChoking;
            break;
    }
}

void ChooseRandomTempo(MusicStyle& style, int kind) {
    std::lock_guard lock(StyleRecordMutex());
    // Kinds 0, 1 and 6 draw from the pops table, with draws 1..7 mapped to indexes 0..6; a kind
    // that no case names keeps the preset's tempo.
    switch (kind) {
        case 0:
        case 1:
        case 6:
            // Draws 3, 4 and 5 all give 650000, so that tempo comes out three times in seven.
            style.tempo = kPopsTempo[RandomInRange(1, 7) - 1];
            break;
        case kKindJazz:
            style.tempo = kJazzTempo[RandomInRange(1, 3) - 1];
            break;
        case kKindClassic:
        case kKindEthnicEastern:
        case kKindEthnicWestern:
        case kKindHealing:
            style.tempo = kCalmTempo[RandomInRange(1, 3) - 1];
            break;
        case kKindTechno:
            style.tempo = kTechnoTempo[RandomInRange(1, 3) - 1];
            break;
        default:
            break;
    }
}

void RandomizeMixer(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    MixBlock* mix = style.mix;
    // Reverb for Drum, Harmony, Melody and Bass is drawn anew in 64..127, so those parts lose the
    // preset's reverb while the others keep theirs.
    mix[kPartDrum].reverb = static_cast<std::uint8_t>(RandomInRange(64, 127));
    mix[kPartHarmony].reverb = static_cast<std::uint8_t>(RandomInRange(64, 127));
    mix[kPartMelody].reverb = static_cast<std::uint8_t>(RandomInRange(64, 127));
    mix[kPartBass].reverb = static_cast<std::uint8_t>(RandomInRange(64, 127));
    mix[kPartHarmony].resonance = static_cast<std::uint8_t>(RandomInRange(64, 80));
    // The Bass may lose up to 4; it stays a data byte either way.
    int bass = mix[kPartBass].resonance + RandomInRange(0, 30) - 4;
    mix[kPartBass].resonance = static_cast<std::uint8_t>(ClampByte(bass));
    for (int part : {kPartMelody, kPartObbligato, kPartSubDrum, kPartDrum}) {
        mix[part].resonance = static_cast<std::uint8_t>(RandomInRange(64, 80));
    }
}

void ChooseRandomInstrument(MusicStyle& style, int part, int kind) {
    // Both errors are reported before the lock is taken, and the style is left unchanged.
    int column = AllowColumn(kind, part);
    if (column == kNoKind) {
        ShowErrorMessage(kCategoryInvalid);
        return;
    }
    if (column == kNoPart) {
        ShowErrorMessage(kChannelInvalid);
        return;
    }
    std::lock_guard lock(StyleRecordMutex());
    // A part the preset does not use stays silent.
    if (style.voice[part] == kVoiceNotUsed) return;
    const ProgramColumn& allowed = kAllowTable[column];
    int program = -1;
    // Rejection sampling: each uniform draw over 0..127 is kept only if the column flags it, so
    // every allowed program is equally likely.
    for (int draw = 0; draw < kInstrumentDrawLimit && program < 0; ++draw) {
        int drawn = RandomInRange(0, kPrograms - 1);
        if (allowed[drawn]) program = drawn;
    }
    if (program < 0) {
        // Fallback after the draw limit: the lowest flagged program.
        program = static_cast<int>(std::find(allowed.begin(), allowed.end(), 1) - allowed.begin());
    }
    style.voice[part] = program;
    // The mixer follow-ups below apply only to the pops kind.
    if (kind != kKindPops) return;
    MixBlock* mix = style.mix;
    if (part == kPartMelody) {
        // Only programs 22 and 53 carry a bonus: a Melody volume of 120 that draws 22 becomes 120
        // + 10 = 130, clamped to 127.
        int volume = mix[kPartMelody].volume + kAllowTable[kBonusColumn][program];
        mix[kPartMelody].volume = static_cast<std::uint8_t>(ClampByte(volume));
    } else if (part == kPartBass && (program == 38 || program == 39)) {
        int resonance = mix[kPartBass].resonance + RandomInRange(0, 30);
        mix[kPartBass].resonance = static_cast<std::uint8_t>(ClampByte(resonance));
    }
}

void ChooseRandomMetre(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // kMetre44 and kMetre34 are equally likely.
    style.timeSignature = RandomInRange(1, 2) == 1 ? kMetre44 : kMetre34;
}

void ChooseMelodyNoteLength(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    if (RandomInRange(1, 3) == 1) {
        MelodyLine(style).noteLength = kMixedNoteLength;
        MelodyLine(style).syncopation = 0;
        return;
    }
    // RandomInRange(1, 8) - 1 gives indexes 0..7, which covers all eight pairs.
    const NoteLengthChoice& choice = kNoteLengthChoices[RandomInRange(1, 8) - 1];
    MelodyLine(style).noteLength = choice.noteLength;
    MelodyLine(style).syncopation = choice.syncopation;
}

void ChooseChordProgression(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // Progression 2, 3 or 4 with equal chance; no other value comes from here.
    style.chordProgression = RandomInRange(2, 4);
}

void ChooseBassPattern(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    constexpr int kBassPatterns[3] = {9, 5, 19};
    // Draws 1..3 map to indexes 0..2, giving pattern 9, 5 or 19, each one time in three.
    style.bassPattern = kBassPatterns[RandomInRange(1, 3) - 1];
}

void ChooseJazzRhythm(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    int draw = RandomInRange(1, 3);
    // Draw 3 keeps the preset's rhythm pattern.
    if (draw == 1) style.rhythmPattern = kRhythmBlues;
    if (draw == 2) style.rhythmPattern = kRhythmSwing;
}

void ChooseHealingParts(MusicStyle& style) {
    std::lock_guard lock(StyleRecordMutex());
    // The Melody program is drawn first because the other parts may copy it.
    ChooseRandomInstrument(style, kPartMelody, kKindHealing);
    if (RandomInRange(1, 2) == 1) {
        // Half the time the Harmony shares the Melody's program and keeps its volume.
        style.voice[kPartHarmony] = style.voice[kPartMelody];
        style.voice[kPartBass] = style.voice[kPartMelody];
    } else {
        ChooseRandomInstrument(style, kPartHarmony, kKindHealing);
        // Softer pads under the melody; the volume stops at 0.
        int lower = 0;
        switch (style.voice[kPartHarmony]) {
            case 3:
            case 8:
                lower = 15;
                break;
            case 88:
            case 98:
                lower = 10;
                break;
            case 100:
                lower = 20;
                break;
            default:
                break;
        }
        MixBlock& harmony = style.mix[kPartHarmony];
        // Example: Harmony program 3 with volume 100 ends at 85; program 100 with volume 15 would
        // give -5 and stops at 0.
        harmony.volume = static_cast<std::uint8_t>(ClampByte(harmony.volume - lower));
    }
    // The Bass is drawn from the healing Bass column in both branches, unless its voice is
    // kVoiceNotUsed.
    ChooseRandomInstrument(style, kPartBass, kKindHealing);
    // One time in three the acoustic drum set plays with the Xmas rhythm; otherwise the drums are
    // switched off.
    if (RandomInRange(1, 3) == 1) {
        style.voice[kPartDrum] = kAcousticSet;
        style.rhythmPattern = kRhythmXmas;
    } else {
        style.voice[kPartDrum] = kVoiceNotUsed;
    }
}

// ---- Generator ----

void PickRandomPreset(int code, int category, int slot) {
    // Codes outside the generator range do nothing.
    if (code < kFirstRandomGenerator || code > kLastRandomGenerator) return;
    const Picker& picker = kPickers[code - 1];
    int count = static_cast<int>(picker.candidates.size());
    // Example: the classic picker has firstDraw 2 and 12 candidates, so the draw is 2..13, and
    // draw 2 selects its first title.
    int draw = RandomInRange(picker.firstDraw, picker.firstDraw + count - 1);
    const PresetPosition& position = ResolvedPickers()[code - 1][draw - picker.firstDraw];
    // A title that no row carries leaves the catalogue entry as it was.
    if (position.category < 0) return;
    auto style = std::make_unique<MusicStyle>();
    // Slot 0 is the Random Techno entry, built fresh for its category; any other position is built
    // from its preset row, and a failed build writes nothing.
    if (position.slot == 0) {
        RandomStyleEntry(position.category, *style);
    } else if (!BuildPresetStyle(position.category, position.slot, *style)) {
        return;
    }
    // The result goes to the caller's category and slot, not to the preset's own position.
    SetStyleEntry(category, slot, *style);
}

void SaveGeneratedStyle(MusicStyle& style) {
    // The tune number is clamped to 0..99 so it fits the two digits of the name: tune 7 gives
    // style07.dat.
    int tune = std::clamp(static_cast<int>(AppSettings.TuneNumber), 0, 99);
    std::string name = "style00.dat";
    name[5] = static_cast<char>('0' + tune / 10);
    name[6] = static_cast<char>('0' + tune % 10);
    auto copy = std::make_unique<MusicStyle>();
    {
        std::lock_guard lock(StyleRecordMutex());
        // The working style itself is changed here, not only the saved copy: its generator code is
        // cleared, and a long-riff harmony becomes the fixed long riff.
        style.randomGeneratorCode = 0;
        if (style.harmonyPattern == kHarmonyLongRiff) {
            style.harmonyPattern = kHarmonyFixedLongRiff;
            int riff[kRiffTableSize];
            GenerateRandomRiff(riff, style);
            // Only the low byte of each of the first kRiffBytes generated values is stored.
            for (std::size_t i = 0; i < kRiffBytes; ++i) {
                style.riff[i] = static_cast<std::uint8_t>(riff[i] & 0xFF);
            }
        }
        *copy = style;
    }
    // The tune number is recorded only when the save returns 0, and ShowSavedStyleStatus checks it
    // later.
    if (SaveStyleToFolder(*copy, name) == 0) SavedStyleTuneNumber = tune;
}

void GenerateRandomStyle(int category, int slot, MusicStyle& style) {
    auto entry = std::make_unique<MusicStyle>();
    // An entry that cannot be read leaves style untouched and skips both the save and the final
    // code write.
    if (!GetStyleEntry(category, slot, *entry)) return;
    int code = entry->randomGeneratorCode;
    // An entry whose generator code is out of range leaves style unchanged but still reaches the
    // save and the final code write.
    if (code >= kFirstRandomGenerator && code <= kLastRandomGenerator) {
        // Readers of the style or the catalogue wait until the new style is
        // whole.
        std::lock_guard lock(StyleRecordMutex());
        StartGenerator(style, code, category, slot);
        RunGenerator(style, code);
        SetStyleTitle(style, kGenerators[code - 1].title);
        SetFieldText(style.description, kGeneratedStyleDescription);
    }
    // The save happens only when the setting is exactly 1.
    if (AppSettings.SaveGeneratedStyles == 1) SaveGeneratedStyle(style);
    std::lock_guard lock(StyleRecordMutex());
    // Set last, after any save has cleared it, so the style in memory always ends with generator
    // code 1.
    style.randomGeneratorCode = 1;
}

void ShowSavedStyleStatus() {
    int tune = AppSettings.TuneNumber;
    // The message shows only if the last successful save was for the current tune; otherwise the
    // result text is cleared.
    if (tune >= 0 && tune <= 99 && SavedStyleTuneNumber.load() == tune) {
        std::string digits{static_cast<char>('0' + tune / 10), static_cast<char>('0' + tune % 10)};
        ResultText.Set("The style is saved as style" + digits + ".dat");
    } else {
        ResultText.Clear();
    }
    // Repaints in both branches so the new or cleared text shows.
    GetShellServices()->BroadcastPaint();
}
