/*
 * Reads and writes the text form of a MusicStyle: "[key]value" entries, plus "[[name]] ...
 * [[/name]]" blocks that hold one part's melody settings. One table of KeyRule rows drives both
 * directions, and each row gives a key, how its value is spelled and where its field sits in the
 * record. TextReader scans the bytes, stepping over double-byte characters, looks up each key with
 * FindRule and hands the value to ApplyEntry, which stores it by byte offset. Problems go into the
 * caller's ReadLog at the offset of the entry's '['. TextWriter walks the main rules in table
 * order, skips aliases and expands each part-block rule into the part rules.
 */
#include "style/style_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "core/read_log.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/utilities.h"

namespace {

// ---- Error codes of the text form ----

constexpr ErrorCode kParameterInvalid = 0xFF010179;
constexpr ErrorCode kInstrumentUnknown = 0xFF01017A;
constexpr ErrorCode kDrumUnknown = 0xFF01017B;
constexpr ErrorCode kChordInvalid = 0xFF01017C;
constexpr ErrorCode kRiffLengthInvalid = 0xFF01017D;
constexpr ErrorCode kMelodyTableInvalid = 0xFF01017E;
constexpr ErrorCode kMelodyTableLengthInvalid = 0xFF01017F;
constexpr ErrorCode kNoteTableInvalid = 0xFF010180;
constexpr ErrorCode kNoteTableLengthInvalid = 0xFF010181;
constexpr ErrorCode kIntervalInvalid = 0xFF010182;
constexpr ErrorCode kIntervalLengthInvalid = 0xFF010183;
constexpr ErrorCode kContinueInvalid = 0xFF010184;
constexpr ErrorCode kContinueLengthInvalid = 0xFF010185;
constexpr ErrorCode kMixerInvalid = 0xFF010186;
constexpr ErrorCode kScaleNotesInvalid = 0xFF01018B;
constexpr ErrorCode kUnknownKey = 0xFF010196;
constexpr ErrorCode kMelodyStructureInvalid = 0xFF010197;
constexpr ErrorCode kUnknownMelodyKey = 0xFF0101A2;
constexpr ErrorCode kInstrumentInvalid = 0xFF0101A4;

// Where the findings of one entry go: the reader's log, at the byte offset
// of the entry's '['.
struct EntryFindings {
    // The caller's log; every entry of one read shares it, and the findings pile up in the order
    // the text is scanned.
    ReadLog& log;
    // Byte offset of the entry's '[' within the whole text, not within the value, so a finding
    // points at the start of the entry.
    std::size_t offset;
    // Findings go under the kStyleFindings reporter, whose ProgramErrorText turns the code into
    // its message.
    void Add(ErrorCode code) const { log.Add(kStyleFindings, code, offset); }
};

// ---- Name tables ----

using NameValue = StyleChoiceName;
using Names = std::span<const NameValue>;

// The writer names a value by the first entry that carries it, so the order of a table matters
// only where values repeat. Here a key of 1 is written "C Major", and a key of 3 has no name and
// is written "003".
constexpr NameValue kKeyNames[] = {{"A Minor", 2}, {"C Major", 1}};
// A time signature outside these three values gets the error word from NameText, not digits.
constexpr NameValue kTimeSignatureNames[] = {{"4/4", 0}, {"3/4", 1}, {"7/8", 2}};
constexpr NameValue kBasicBeatNames[] = {
    {"Triplet Rhythm", 3}, {"8 Beats/16 Beats", 0}, {"8 Beats/16 Beats with Triplet", 1}};
// Every value appears once, so each is written by its name. A scale of 23, which no entry carries,
// is written "023" and reads back as 23 through ReadPlainNumber.
constexpr NameValue kScaleNames[] = {
    {"Diatonic", 1},     {"Just Intonation", 7},
    {"CDEGA", 2},        {"CEFGB", 3},
    {"Japanese", 13},    {"Blues", 6},
    {"MiddleEast", 8},   {"Islamic Scale", 14},
    {"Gypsy", 15},       {"Hungary", 16},
    {"Macedonia", 20},   {"Whole Tone", 12},
    {"Mixsoridian", 17}, {"Dorian", 18},
    {"CDFGA", 4},        {"GABDE", 9},
    {"Arabian", 10},     {"Indian Scale", 5},
    {"Messiane", 19},    {"Flamenco", 21},
    {"Napolitan", 22},   {"Enigmatic Scale", 24},
    {"Custom", 11},
};
// Only 0, 1 and 8 have names; any other method is written as three digits.
constexpr NameValue kChordGenerationNames[] = {
    {"Knowledge Base", 0}, {"Motion Calculation", 1}, {"Custom", 8}};
// The values are not in table order, and the reader does not care, because lookup is by exact
// name.
constexpr NameValue kChordProgressionNames[] = {
    {"Very Simple", 4},  {"Simple", 3},       {"Normal", 2},
    {"Complex", 1},      {"One Chord", 7},    {"Random", 5},
    {"Sub Dominant", 9}, {"Three Chords", 6}, {"Flamenco", 10},
};
// Any other block length, for example 2, is written as "002" and reads back as 2.
constexpr NameValue kBlockLengthNames[] = {{"Auto", 0}, {"4 Chord", 4}};
constexpr NameValue kChordsInBlockNames[] = {{"Auto", 0}, {"1 Measure", 1}};
// The same names and values are exposed to other code through StyleChoiceNames.
constexpr NameValue kSubMelodyNames[] = {{"Same as Melody", 6}, {"Custom", 7}, {"Conon", 8}};
// "Rhythmic" carries 10 and 20 and reads as 10; "Fixed Long Riff(2)" and
// "Quarter Cutting" both carry 46.
constexpr NameValue kHarmonyPatternNames[] = {
    {"Sporadic Arpeggio", 9},
    {"Pops", 4},
    {"Slow Arpeggio", 3},
    {"Continuous Stroke", 2},
    {"Slow Stroke", 1},
    {"Spanish", 5},
    {"Gamelan", 6},
    {"Chinese", 7},
    {"16th Arpeggio", 8},
    {"Rhythmic", 10},
    {"Glam Rock", 11},
    {"Very Slow Stroke", 16},
    {"Techno", 14},
    {"Rhythmical Techno", 17},
    {"Rhythmical", 19},
    {"Tango 1", 21},
    {"Enka", 22},
    {"Complex arpeggio", 25},
    {"Middle East", 26},
    {"Mersey Beat", 27},
    {"Accent", 29},
    {"Riff", 30},
    {"March", 31},
    {"Ragtime", 32},
    {"Rockabilly", 33},
    {"Pops Arpeggio", 34},
    {"Bossa Nova", 35},
    {"Latin", 36},
    {"Rhythmic Latin", 37},
    {"Trans", 38},
    {"Long Riff", 40},
    {"Fixed Long Riff(1)", 41},
    {"Hawaian", 42},
    {"Oldays Guitar", 44},
    {"Stroke Riff", 45},
    {"Dissonant Arpeggio", 49},
    {"Melodious", 51},
    {"Bend", 52},
    {"Whole note", 12},
    {"Arpeggio", 13},
    {"Hip hop", 15},
    {"Rap Techno", 18},
    {"Rhythmic", 20},
    {"Tango 2", 23},
    {"Melodic", 24},
    {"Fast Arpeggio", 39},
    {"Simple Stroke", 43},
    {"Fixed Long Riff(2)", 46},
    {"Borero", 50},
    {"Whole Note High", 53},
    {"Cutting", 54},
    {"Cha Cha Cha", 55},
    {"Parade", 56},
    {"Kecak", 57},
    {"Flamenco", 58},
    {"Waltz", 59},
    {"Jazz Waltz", 61},
    {"Quarter Cutting", 46},
    {"Custom", 47},
};
// "Custom" (28) stands last but is found by name like the rest; each value here appears once.
constexpr NameValue kRhythmPatternNames[] = {
    {"8 Beat", 1},      {"16 Beat", 2},      {"March", 3},         {"8 Beat Random", 4},
    {"Folklore", 5},    {"Chinese", 6},      {"African", 7},       {"16 Beat House", 8},
    {"Blues", 9},       {"Japanese", 10},    {"Swing", 11},        {"16 beat Random", 12},
    {"Techno", 13},     {"Rap", 14},         {"Temple", 15},       {"Heavy 8beat", 16},
    {"Enka", 17},       {"Indian", 18},      {"Mergy", 19},        {"Progre", 20},
    {"Random Mix", 21}, {"Xmas", 22},        {"Rockabilly", 23},   {"Bossa Nova", 24},
    {"Latin", 25},      {"Trans", 26},       {"Create", 27},       {"Borero", 29},
    {"Polka", 30},      {"Gagaku", 31},      {"Glam Rock", 32},    {"Cha Cha Cha", 33},
    {"Parade", 34},     {"Flamenco", 35},    {"Child Rhythm", 36}, {"Waltz", 37},
    {"Jazz Waltz", 38}, {"Poly Rhythm", 39}, {"Custom", 28},
};
// Each value appears once, so every bass pattern from 1 to 23 is written by its name.
constexpr NameValue kBassPatternNames[] = {
    {"Mono Tone", 2},      {"General", 1},     {"5th Combination", 3}, {"Classical", 4},
    {"Short", 5},          {"Blues", 6},       {"Melodic", 7},         {"Walking Bass", 8},
    {"Fusion", 9},         {"Hip hop", 10},    {"Pops", 11},           {"Tango", 12},
    {"Slow", 13},          {"Rockavilly", 14}, {"Bossanova", 15},      {"Latin", 16},
    {"Trans", 17},         {"Drumn Bass", 18}, {"Long Riff", 19},      {"Custom", 20},
    {"2nd mono tone", 21}, {"Kecak", 22},      {"Waltz", 23},
};
// Both the Sub Drum Pattern key and StyleChoiceNames use this table.
constexpr NameValue kSubDrumPatternNames[] = {{"Same as Melody Algo.", 0}, {"Bonodori", 1}};
// Used by ReadDrumSet, by the writer's VoiceText and by DrumSetTextName; drum-set codes outside it
// are written as digits.
constexpr NameValue kDrumSetNames[] = {{"Acoustic Set", kAcousticSet},
                                       {"Electric Set", kElectricSet},
                                       {"Ethnic Set", kEthnicSet},
                                       {"Techno Set", kTechnoSet}};

// Names of the melody settings.
constexpr NameValue kDissonantNames[] = {{"Many", 0}, {"Some", 4}, {"Little", 9}, {"Prohibit", 10}};
// Note lengths 1 to 10 each have one name.
constexpr NameValue kNoteLengthNames[] = {
    {"Fluctuation", 5},      {"Long & Even", 2}, {"Long", 6},
    {"Long Down Beat", 3},   {"Mechanical", 4},  {"Short", 1},
    {"Slow Fluctuation", 7}, {"Mixed", 8},       {"Short Long", 9},
    {"Swing", 10},
};
// The Syncopation rule carries error 0, so a word outside this table that is not a plain number is
// dropped without a finding.
constexpr NameValue kSyncopationNames[] = {{"Syncopetion Off", 0}, {"Syncopetion On", 1}};
// A rest level sets the part's density.
constexpr NameValue kRestNoteNames[] = {
    {"least", 160},      {"less", 140}, {"a few", 120}, {"medium", 100},
    {"little more", 80}, {"many", 60},  {"more", 40},   {"most", 20},
};
// The codes have gaps; an effect code with no entry, such as 1, is written "001".
constexpr NameValue kEffectNames[] = {
    {"None", 0},     {"Choking(L)", 5},  {"Choking(M)", 17},  {"Scat", 18},
    {"Shake", 13},   {"Vibrato", 10},    {"Silen Effect", 8}, {"Long Pipe Effect", 9},
    {"Formant", 12}, {"Shake Head", 19}, {"Yodel", 20},       {"Connect Notes", 21},
    {"Tremolo", 22},
};
// As with the effects, a code with no name is written as three digits and reads back as itself.
constexpr NameValue kAbbellimentiNames[] = {
    {"None", 0},        {"Classical", 1},  {"Crazy Trill", 2},      {"Blues", 3},
    {"Unstable", 4},    {"Percussive", 6}, {"Murmur", 7},           {"Pops", 11},
    {"Rap Voice", 14},  {"Andes", 15},     {"Scotland", 16},        {"Scale", 17},
    {"Continuous", 18}, {"Jump", 19},      {"Southern Island", 20},
};
// Voicing values 0 to 2.
constexpr NameValue kVoicingNames[] = {{"None", 0}, {"Symmetry", 1}, {"Symmetry Delay", 2}};
// There is no entry for 0, so an algorithm of 0 is written as "000".
constexpr NameValue kAlgorithmNames[] = {
    {"Lagurange", 1},   {"Directional", 2},  {"Fluctuation", 3}, {"1/f Fluctuation", 4},
    {"Jump Filter", 5}, {"Melody Table", 6}, {"Mono note", 7},
};
// Listed as Even, Jazz, Blue Note, with values 0, 2, 1.
constexpr NameValue kTensionNames[] = {{"Even", 0}, {"Jazz", 2}, {"Blue Note", 1}};
// Shared by the Repeat Rhythm and Repeat Melody rules.
constexpr NameValue kRepeatNames[] = {{"Repeat Off", 0}, {"Repeat Weak", 1}, {"Repeat Middle", 2}};

// Exact, case-sensitive match that returns the first entry with the name, so a name listed twice
// always reads as its earlier value. Null when no entry matches.
const NameValue* FindName(Names names, std::string_view text) {
    for (const NameValue& entry : names) {
        if (text == entry.name) return &entry;
    }
    return nullptr;
}

// The name the writer may use for a value: the first entry carrying it, as
// long as reading that name gives the value back. A name shared with an
// earlier entry ("Rhythmic" is 10 and 20) would read as the other value, so
// such a value has no name and is written as its number.
const char* NameOf(Names names, int value) {
    // Stops at the first entry carrying the value, then checks that reading that entry's name back
    // gives the same value.
    for (const NameValue& entry : names) {
        if (entry.value == value)
            return FindName(names, entry.name)->value == value ? entry.name : nullptr;
    }
    // A value no entry carries has no name either.
    return nullptr;
}

// The word pairs of the switches: the first word is 1, the second 0.
enum class Words { EnableDisable, OnOff, DoDont, ContinueNot };
// Indexed by the Words value, so the rows must stay in the enum's order. Index 0 is the word for
// 1.
constexpr const char* kSwitchWords[4][2] = {
    {"Enable", "Disable"}, {"On", "Off"}, {"Do", "Don't"}, {"Continue", "Not Continue"}};

// What the writer puts for a time signature outside 0..2: "エラー" in code
// page 932.
constexpr char kMetreErrorText[] = "\x83\x47\x83\x89\x81\x5B";

// ---- Field access by record offset ----

std::uint8_t* BytesOf(MusicStyle& style) {
    // Raw byte view of the record, so that fields can be reached by the offsets stored in the
    // rules.
    return reinterpret_cast<std::uint8_t*>(&style);
}
const std::uint8_t* BytesOf(const MusicStyle& style) {
    // Read-only counterpart used by the writer.
    return reinterpret_cast<const std::uint8_t*>(&style);
}

// memcpy reads four bytes at any offset, whatever the alignment. The offset must leave four bytes
// inside the record.
std::int32_t GetInt(const MusicStyle& style, std::size_t offset) {
    // Filled by the memcpy below.
    std::int32_t value;
    // Copies the four bytes at the offset into the result.
    std::memcpy(&value, BytesOf(style) + offset, sizeof value);
    // The int as stored in the record's own byte order.
    return value;
}

// Writes four bytes at the offset with no check on the field's size or range. Range repair is left
// to the caller's later steps.
void SetInt(MusicStyle& style, std::size_t offset, std::int32_t value) {
    // Overwrites the four bytes at the offset.
    std::memcpy(BytesOf(style) + offset, &value, sizeof value);
}

// The voice field is an array of 4-byte ints indexed by part.
constexpr std::size_t VoiceAt(int part) {
    // Offset of the part's voice entry, four bytes per part.
    return offsetof(MusicStyle, voice) + 4 * part;
}
// Same layout for the octave array.
constexpr std::size_t OctaveAt(int part) {
    // Offset of the part's octave entry.
    return offsetof(MusicStyle, octave) + 4 * part;
}
// Same layout for the density array. RestNote entries also write here.
constexpr std::size_t DensityAt(int part) {
    // Offset of the part's density entry.
    return offsetof(MusicStyle, density) + 4 * part;
}
// Start of the part's whole MelodySettings block, which ApplyEntry and WriteRule add to a part
// rule's offset.
constexpr std::size_t MelodyAt(int part) {
    // One MelodySettings block per part, in part order.
    return offsetof(MusicStyle, melody) + sizeof(MelodySettings) * part;
}
// Custom-harmony members that are arrays of one int per grid part: the member's offset inside the
// block plus four bytes per grid part.
constexpr std::size_t GridIntsAt(std::size_t member, int gridPart) {
    // Record offset of the block, then the member, then the grid part's int.
    return offsetof(MusicStyle, customHarmony) + member + 4 * gridPart;
}
// Offset of the use_x value of one grid part.
constexpr std::size_t UseXAt(int gridPart) {
    // The use_x member inside the custom-harmony block.
    return GridIntsAt(offsetof(CustomHarmonyBlock, useX), gridPart);
}
// Offset of the continue_major switch of one grid part.
constexpr std::size_t ContinueAt(int gridPart) {
    // The continue_major member inside the custom-harmony block.
    return GridIntsAt(offsetof(CustomHarmonyBlock, continueMajor), gridPart);
}
// Offset of the stroke switch of one grid part.
constexpr std::size_t StrokeAt(int gridPart) {
    // The stroke member inside the custom-harmony block.
    return GridIntsAt(offsetof(CustomHarmonyBlock, stroke), gridPart);
}

// ---- Key rules ----

enum class Syntax {
    Number,        // int at offset, written with `width` digits
    Switch,        // int at offset, one of the word pairs
    Name,          // int at offset, a name of `names`
    Instrument,    // voice at offset
    DrumSet,       // voice at offset, a drum-set name
    Title,         // both titles
    Text,          // chars at offset, `width` bytes
    ScaleNotes,    // the scale string
    Tempo,         // beats per minute for the microseconds at offset
    CustomChord,   // the harmony structure
    Riff,          // 96 riff bytes
    MelodyRow,     // 8 ints at offset
    GridNotes,     // note table of grid part `width`, set chosen by the value
    GridInterval,  // pn_interval of grid part `width`
    GridContinue,  // pn_continuem of grid part `width`
    Mixer,         // mix block of part `width`
    PartBlock,     // the melody-settings block of part `width` (writer only)
    RestNote,      // the density of the block's part (reader only)
};

// One row says how a key is both read and written. The helpers below fill in the fields a syntax
// does not use with 0, an empty table and OnOff.
struct KeyRule {
    // Compared byte for byte with the text between '[' and ']'; case and spaces must match
    // exactly.
    const char* key;
    Syntax syntax;
    std::size_t offset;  // field offset (within MelodySettings for part-block rules)
    int width;           // digits, field size, part or grid part, by syntax
    Names names;
    ErrorCode error;        // bad name, bad separator
    ErrorCode lengthError;  // bad item count
    Words words;
    bool readOnly;  // another spelling of a key: read, never written
};

// Three digits by default. Digits pads with zeros, so 5 is written "005", and a wider value such
// as 1234 is written in full.
constexpr KeyRule Number(const char* key, std::size_t offset, int width = 3) {
    // The fields a plain number does not use are set to 0, an empty table and OnOff.
    return {key, Syntax::Number, offset, width, {}, 0, 0, Words::OnOff, false};
}
// The words only choose how 0 and 1 are written; reading accepts every pair.
constexpr KeyRule Switch(const char* key, std::size_t offset, Words words) {
    // Everything but the key, offset and word pair is left at its default.
    return {key, Syntax::Switch, offset, 0, {}, 0, 0, words, false};
}
// An error of 0 means a bad word is dropped silently, as the Syncopation rule does.
constexpr KeyRule Name(const char* key, std::size_t offset, Names names, ErrorCode error) {
    // Carries the name table and the code for a name that is not found.
    return {key, Syntax::Name, offset, 0, names, error, 0, Words::OnOff, false};
}
// For syntaxes whose handling is in code; offset and width mean what the Syntax comments say.
constexpr KeyRule Special(const char* key, Syntax syntax, std::size_t offset = 0, int width = 0) {
    // No table and no error codes; the handlers report with their own codes.
    return {key, syntax, offset, width, {}, 0, 0, Words::OnOff, false};
}
// Rules whose values are item lists: error is the bad-separator code and lengthError the bad-count
// code, both used by ListGood.
constexpr KeyRule List(const char* key, Syntax syntax, std::size_t offset, int width,
                       ErrorCode error, ErrorCode lengthError) {
    // Carries both error codes and no name table.
    return {key, syntax, offset, width, {}, error, lengthError, Words::OnOff, false};
}
// A grid list of one grid part, with the error codes of its kind of list.
constexpr KeyRule GridList(const char* key, Syntax syntax, int gridPart) {
    // Note tables use the note-table codes.
    if (syntax == Syntax::GridNotes)
        return List(key, syntax, 0, gridPart, kNoteTableInvalid, kNoteTableLengthInvalid);
    // Interval lists use the interval codes.
    if (syntax == Syntax::GridInterval)
        return List(key, syntax, 0, gridPart, kIntervalInvalid, kIntervalLengthInvalid);
    // Anything else is taken to be a continue list.
    return List(key, syntax, 0, gridPart, kContinueInvalid, kContinueLengthInvalid);
}
// FindRule still matches read-only rules, so the other spelling is accepted. TextWriter::Run and
// the part-block loop in WriteRule skip them, so it is never produced.
constexpr KeyRule Alias(KeyRule rule) {
    // Marks the copy read-only.
    rule.readOnly = true;
    // The rule is returned by value, so the table stores the marked copy.
    return rule;
}

// The main section, in the order the writer emits it; aliases follow the key
// they stand for.
constexpr KeyRule kMainRules[] = {
    Number("ZAW Version", offsetof(MusicStyle, version), 4),
    Special("Title", Syntax::Title),
    Name("Key", offsetof(MusicStyle, key), kKeyNames, 0xFF010187),
    Name("Time Signature", offsetof(MusicStyle, timeSignature), kTimeSignatureNames, 0xFF010188),
    Name("Basic Beat", offsetof(MusicStyle, basicBeat), kBasicBeatNames, 0xFF010189),
    Special("Tempo", Syntax::Tempo, offsetof(MusicStyle, tempo)),
    Name("Scale", offsetof(MusicStyle, scale), kScaleNames, 0xFF01018A),
    Special("Scale Notes", Syntax::ScaleNotes),
    Switch("Transpose", offsetof(MusicStyle, transpose), Words::EnableDisable),
    Number("Tune Length", offsetof(MusicStyle, tuneLength), 4),

    Special("Instrument:Melody", Syntax::Instrument, VoiceAt(kPartMelody)),
    Special("Instrument:Obbligato", Syntax::Instrument, VoiceAt(kPartObbligato)),
    Alias(Special("Instrument:Obligatto", Syntax::Instrument, VoiceAt(kPartObbligato))),
    Special("Instrument:Harmony", Syntax::Instrument, VoiceAt(kPartHarmony)),
    Special("Instrument:Sub Harmony", Syntax::Instrument, VoiceAt(kPartSubHarmony)),
    Special("Instrument:Bass", Syntax::Instrument, VoiceAt(kPartBass)),
    Special("Instrument:Drum", Syntax::DrumSet, VoiceAt(kPartDrum)),
    Special("Instrument:Sub Drum", Syntax::Instrument, VoiceAt(kPartSubDrum)),
    Special("Instrument:Environmental Sound", Syntax::Instrument, VoiceAt(kPartEnvironment)),

    Number("Melody:Density", DensityAt(kPartMelody)),
    Special("Melody", Syntax::PartBlock, 0, kPartMelody),
    Number("Obbligato:Density", DensityAt(kPartObbligato)),
    Alias(Number("Obligatto:Density", DensityAt(kPartObbligato))),
    Special("Obbligato", Syntax::PartBlock, 0, kPartObbligato),
    Number("Sub Drum:Density", DensityAt(kPartSubDrum)),
    Special("Drum", Syntax::PartBlock, 0, kPartSubDrum),

    Switch("Imitation of Phrase", offsetof(MusicStyle, imitationOfPhrase), Words::OnOff),
    Switch("On Chord", offsetof(MusicStyle, onChord), Words::OnOff),
    Switch("Adjust to Chord Tone", offsetof(MusicStyle, adjustToChordTone), Words::DoDont),
    Name("Chord Generation Method", offsetof(MusicStyle, chordGenerationMethod),
         kChordGenerationNames, 0xFF01018C),
    Special("Knowledge Base", Syntax::Text, offsetof(MusicStyle, knowledgeBase),
            kKnowledgeBaseNameSize),
    Special("Knowledge Base for Verse", Syntax::Text, offsetof(MusicStyle, resolutionKnowledgeBase),
            kKnowledgeBaseNameSize),
    Name("Chord Progression", offsetof(MusicStyle, chordProgression), kChordProgressionNames,
         0xFF01018D),
    Name("Block Length", offsetof(MusicStyle, blockLength), kBlockLengthNames, 0xFF01018E),
    Name("Number of Chords in a Block", offsetof(MusicStyle, chordsInBlock), kChordsInBlockNames,
         0xFF01018F),
    Special("Custom Chord", Syntax::CustomChord),
    Number("Fixed Bass", offsetof(MusicStyle, fixedBass)),
    Name("Generation Method of Sub Melody", offsetof(MusicStyle, subMelodyMethod), kSubMelodyNames,
         0xFF010190),
    Name("Harmony Pattern", offsetof(MusicStyle, harmonyPattern), kHarmonyPatternNames, 0xFF010191),
    Number("Harmony:Density", DensityAt(kPartHarmony)),
    Special("Riff", Syntax::Riff),

    List("Melody Tabe:Interval", Syntax::MelodyRow, offsetof(MusicStyle, melodyTableInterval), 0,
         kMelodyTableInvalid, kMelodyTableLengthInvalid),
    List("Melody Tabe:Direction", Syntax::MelodyRow, offsetof(MusicStyle, melodyTableDirection), 0,
         kMelodyTableInvalid, kMelodyTableLengthInvalid),
    Switch("Melody Tabe:MTAdjustF", offsetof(MusicStyle, mtAdjustF), Words::DoDont),
    Switch("Melody Tabe:MTAdjustL", offsetof(MusicStyle, mtAdjustL), Words::DoDont),
    Switch("Melody Tabe:MTAdjustE", offsetof(MusicStyle, mtAdjustE), Words::DoDont),
    Switch("Melody Tabe:MTNoCnt", offsetof(MusicStyle, mtNoCnt), Words::DoDont),

    Number("Custom Harmony:use_x:Harmony", UseXAt(kGridHarmony)),
    Number("Custom Harmony:use_x:Sub Harmony", UseXAt(kGridSubHarmony)),
    Number("Custom Harmony:use_x:Bass", UseXAt(kGridBass)),
    Number("Custom Harmony:use_x:Drum", UseXAt(kGridDrum)),

    GridList("Custom Harmony:NoteTable:Harmony", Syntax::GridNotes, kGridHarmony),
    GridList("Custom Harmony:NoteTable:Sub Harmony", Syntax::GridNotes, kGridSubHarmony),
    GridList("Custom Harmony:NoteTable:Bass", Syntax::GridNotes, kGridBass),
    GridList("Custom Harmony:NoteTable:Drum", Syntax::GridNotes, kGridDrum),
    GridList("Custom Harmony:pn_interval:Harmony", Syntax::GridInterval, kGridHarmony),
    GridList("Custom Harmony:pn_interval:Sub Harmony", Syntax::GridInterval, kGridSubHarmony),
    GridList("Custom Harmony:pn_interval:Bass", Syntax::GridInterval, kGridBass),
    GridList("Custom Harmony:pn_interval:Drum", Syntax::GridInterval, kGridDrum),
    GridList("Custom Harmony:pn_continuem:Harmony", Syntax::GridContinue, kGridHarmony),
    GridList("Custom Harmony:pn_continuem:Sub Harmony", Syntax::GridContinue, kGridSubHarmony),
    GridList("Custom Harmony:pn_continuem:Bass", Syntax::GridContinue, kGridBass),
    GridList("Custom Harmony:pn_continuem:Drum", Syntax::GridContinue, kGridDrum),

    Switch("Custom Harmony:continue_major:Harmony", ContinueAt(kGridHarmony), Words::ContinueNot),
    Switch("Custom Harmony:continue_major:Sub Harmony", ContinueAt(kGridSubHarmony),
           Words::ContinueNot),
    Switch("Custom Harmony:continue_major:Bass", ContinueAt(kGridBass), Words::ContinueNot),
    Switch("Custom Harmony:continue_major:Drum", ContinueAt(kGridDrum), Words::ContinueNot),
    Switch("Custom Harmony:stroke:Harmony", StrokeAt(kGridHarmony), Words::DoDont),
    Switch("Custom Harmony:stroke:Sub Harmony", StrokeAt(kGridSubHarmony), Words::DoDont),
    Switch("Custom Harmony:stroke:Bass", StrokeAt(kGridBass), Words::DoDont),
    Switch("Custom Harmony:stroke:Drum", StrokeAt(kGridDrum), Words::DoDont),

    Name("Rhythm Pattern", offsetof(MusicStyle, rhythmPattern), kRhythmPatternNames, 0xFF010192),
    Name("Sub Harmony Pattern", offsetof(MusicStyle, subHarmonyPattern), kHarmonyPatternNames,
         0xFF010193),
    Number("Sub Harmony:Density", DensityAt(kPartSubHarmony)),
    Name("Bass Patterm", offsetof(MusicStyle, bassPattern), kBassPatternNames, 0xFF010194),
    Name("Sub Drum Pattern", offsetof(MusicStyle, subDrumPattern), kSubDrumPatternNames,
         0xFF010195),

    Number("Octave:Melody", OctaveAt(kPartMelody)),
    Number("Octave:Sub Melody", OctaveAt(kPartObbligato)),
    Number("Octave:Harmony", OctaveAt(kPartHarmony)),
    Number("Octave:Sub Harmony", OctaveAt(kPartSubHarmony)),
    Number("Octave:Bass", OctaveAt(kPartBass)),
    Number("Octave:Sub Drum", OctaveAt(kPartSubDrum)),

    Special("Mixer:Melody", Syntax::Mixer, 0, kPartMelody),
    Special("Mixer:Sub Melody", Syntax::Mixer, 0, kPartObbligato),
    Special("Mixer:Harmony", Syntax::Mixer, 0, kPartHarmony),
    Special("Mixer:Sub Harmony", Syntax::Mixer, 0, kPartSubHarmony),
    Special("Mixer:Bass", Syntax::Mixer, 0, kPartBass),
    Special("Mixer:Drum", Syntax::Mixer, 0, kPartDrum),
    Special("Mixer:Sub Drum", Syntax::Mixer, 0, kPartSubDrum),
    Special("Mixer:Environment", Syntax::Mixer, 0, kPartEnvironment),
};

// The keys of a part block, in the order the writer emits them; offsets
// within the part's melody settings.
constexpr KeyRule kPartRules[] = {
    Name("Melody Structure:Dissonant", offsetof(MelodySettings, dissonance), kDissonantNames,
         0xFF010198),
    Name("Melody Structure:Note Length", offsetof(MelodySettings, noteLength), kNoteLengthNames,
         0xFF010199),
    // Any other word leaves the syncopation as it was, without a message.
    Name("Melody Structure:Syncopation", offsetof(MelodySettings, syncopation), kSyncopationNames,
         0),
    Name("Melody Structure:Effect", offsetof(MelodySettings, effect), kEffectNames, 0xFF01019B),
    Name("Melody Structure:Abbelimenti", offsetof(MelodySettings, ornament), kAbbellimentiNames,
         0xFF01019C),
    Name("Melody Structure:Voicing", offsetof(MelodySettings, voicing), kVoicingNames, 0xFF01019D),
    Number("Melody Structure:Upper Limit", offsetof(MelodySettings, upperLimit)),
    Number("Melody Structure:Lower Limit", offsetof(MelodySettings, lowerLimit)),
    Name("Melody Structure:Algorithm", offsetof(MelodySettings, algorithm), kAlgorithmNames,
         0xFF01019E),
    Name("Melody Structure:Tension", offsetof(MelodySettings, tension), kTensionNames, 0xFF01019F),
    Name("Melody Structure:Repeat Rhythm", offsetof(MelodySettings, repeatRhythm), kRepeatNames,
         0xFF0101A0),
    Name("Melody Structure:Repeat Melody", offsetof(MelodySettings, repeatMelody), kRepeatNames,
         0xFF0101A1),
    Number("Melody Structure:Algorithm Parameter", offsetof(MelodySettings, algorithmParameter)),
    Alias({"Melody Structure:Rest Note", Syntax::RestNote, 0, 0, kRestNoteNames, 0xFF01019A, 0,
           Words::OnOff, false}),
};

// Part blocks the reader applies, by name.
struct BlockName {
    // Compared exactly with the text between "[[" and "]]".
    const char* name;
    // The part whose melody settings and density the block's entries address.
    int part;
};
// The "Drum" block carries the Sub Drum part's melody settings: the writer
// fills it from part 5 right after "Sub Drum:Density", and the reader puts it
// back there.
constexpr BlockName kBlockNames[] = {{"Melody", kPartMelody},
                                     {"Obbligato", kPartObbligato},
                                     {"Obligatto", kPartObbligato},
                                     {"Drum", kPartSubDrum}};

// Linear search, first match wins. Part-block rows are skipped, so "[Melody]" written as a plain
// entry counts as an unknown key rather than doing nothing.
const KeyRule* FindRule(std::span<const KeyRule> rules, std::string_view key) {
    // Table order decides which row answers when two share a key.
    for (const KeyRule& rule : rules) {
        // The key must match the whole key of the rule.
        if (rule.syntax != Syntax::PartBlock && key == rule.key) return &rule;
    }
    // The caller reports the key as unknown.
    return nullptr;
}

// ---- Value conversions ----

// Decimal conversion as the C library's atoi does it (leading blanks, an
// optional sign, digits up to the first other character), saturated at the
// int range instead of overflowing.
int ParseDecimal(std::string_view text) {
    // The characters skipped are the ones isspace accepts in the C locale: space and '\t' through
    // '\r'.
    std::size_t pos = 0;
    // Stops at the first character that is not a blank.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    // Only one sign is taken; a second sign stops the digits at once.
    bool negative = false;
    // A sign right after the blanks is consumed.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // Only '-' makes the value negative.
        negative = text[pos] == '-';
        // Steps past the sign.
        ++pos;
    }
    // A long long holds the running value without overflow, because it is capped after every
    // digit.
    long long value = 0;
    // Stops at the first non-digit, so "120 bpm" gives 120 and "abc" gives 0.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Capped at INT_MAX + 1 so that a negative value can still reach INT_MIN exactly.
        // "-2147483648" gives 2147483648, which negates to INT_MIN. "99999999999" stops at
        // 2147483648, which the clamp below turns into INT_MAX.
        value = std::min<long long>(value * 10 + (text[pos] - '0'), 1LL + INT_MAX);
    }
    // Applied after the digits, so "-0" gives 0.
    if (negative) value = -value;
    // Brings the capped value back into int range.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Ok means exactly the expected number of well-formed items.
enum class ListResult { Ok, BadSeparator, BadCount };

// Items of four characters: a three-character signed number and '-'.
ListResult ReadItems(std::string_view text, std::span<int> out) {
    // Number of items stored so far.
    std::size_t count = 0;
    // Each item is four bytes. A list may end only at an item boundary.
    for (std::size_t pos = 0; pos < text.size(); pos += 4) {
        // Examples with room for two items: "001-002-" is Ok. "001-002" fails here with
        // BadSeparator, because the last item has only three bytes. "001-002-003-" reaches the
        // count check below on its third item. Empty text gives BadCount.
        if (text.size() - pos < 4 || text[pos + 3] != '-') return ListResult::BadSeparator;
        // One item more than out holds makes the whole list fail.
        if (count == out.size()) return ListResult::BadCount;
        // Only the three characters are parsed, so "-01" gives -1 and " 12" gives 12. Because
        // ParseDecimal stops at a non-digit, "1x2" gives 1 without any finding.
        out[count++] = ParseDecimal(text.substr(pos, 3));
    }
    // Too few items fail as well. On failure, out may already be partly filled, but the callers
    // copy nothing then.
    return count == out.size() ? ListResult::Ok : ListResult::BadCount;
}

// Finds a failed list; true when the list is good.
bool ListGood(ListResult result, const KeyRule& rule, const EntryFindings& found) {
    // The rule's error code is the bad-separator code.
    if (result == ListResult::BadSeparator) found.Add(rule.error);
    // lengthError is the bad-count code.
    if (result == ListResult::BadCount) found.Add(rule.lengthError);
    // Callers store nothing from a failed list.
    return result == ListResult::Ok;
}

// A value that is a plain decimal number (an optional sign and digits,
// nothing else): the writer's form for a value no name carries. Names are
// looked up first, so no name is ever taken for a number.
bool ReadPlainNumber(std::string_view text, int& value) {
    // A leading sign counts as one character before the digits.
    std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // "" and a lone "+" or "-" have no digits, so they are not numbers.
    if (digits == text.size()) return false;
    // Every character after the sign must be a digit.
    for (std::size_t pos = digits; pos < text.size(); ++pos) {
        // "12a" and "1 2" are refused here, unlike ParseDecimal, which would take their leading
        // digits.
        if (text[pos] < '0' || text[pos] > '9') return false;
    }
    // Values beyond the int range saturate rather than fail.
    value = ParseDecimal(text);
    // The caller stores the value in place of a name.
    return true;
}

// Tries every word pair, whatever pair the key's rule uses, so "On" reads as 1 even for a key that
// is written "Do"/"Don't".
int ReadSwitch(std::string_view text, const EntryFindings& found) {
    // Pairs are tried in enum order.
    for (const auto& pair : kSwitchWords) {
        // The first word of any pair is 1.
        if (text == pair[0]) return 1;
        // The second word of any pair is 0.
        if (text == pair[1]) return 0;
    }
    // Only set when the value is a plain number.
    int value;
    // Digits are the writer's form for switch values other than 0 and 1.
    if (ReadPlainNumber(text, value)) return value;
    // Any other text is reported, and the 0 returned below is still stored by ApplyEntry.
    found.Add(kParameterInvalid);
    // The 0 still lands in the field, so a misspelt switch ends up switched off.
    return 0;
}

// "---" is the writer's form for kVoiceNotUsed. Names are searched in code order, and null slots
// in the table are skipped.
int ReadInstrument(std::string_view text, const EntryFindings& found) {
    // Checked before the names, so "---" is never looked up.
    if (text == "---") return kVoiceNotUsed;
    // The first code whose name matches is the result.
    for (int code = 0; code < kInstrumentNameCount; ++code) {
        // A slot may be null and is skipped.
        const char* name = InstrumentNameTable[code];
        // Compared exactly, like the other names.
        if (name && text == name) return code;
    }
    // Set only when the value is a plain number.
    int code;
    // Digits are the writer's form for a code with no name.
    if (ReadPlainNumber(text, code)) return code;
    // An unknown name is reported, and the part is then stored as not used.
    found.Add(kInstrumentUnknown);
    // Stored by ApplyEntry like any other result.
    return kVoiceNotUsed;
}

// Same order as ReadInstrument: "---", then the drum-set names, then digits.
int ReadDrumSet(std::string_view text, const EntryFindings& found) {
    // "Not used" is spelt the same way as for instruments.
    if (text == "---") return kVoiceNotUsed;
    // A name from kDrumSetNames gives its set's code.
    if (const NameValue* named = FindName(kDrumSetNames, text)) return named->value;
    // Set only when the value is a plain number.
    int code;
    // Digits stand for a drum-set code with no name.
    if (ReadPlainNumber(text, code)) return code;
    // An unknown name is reported, and the drum part is stored as not used.
    found.Add(kDrumUnknown);
    // ApplyEntry stores this value like any other.
    return kVoiceNotUsed;
}

// Upper bound on the beats per minute accepted from text.
constexpr int kMaxTextBpm = 60000;

// The beats are converted by BpmToTempo and stored in style.tempo. On any finding the old tempo
// stays.
void ReadTempo(std::string_view text, MusicStyle& style, const EntryFindings& found) {
    // Parsed leniently, so trailing text after the digits is ignored.
    int bpm = ParseDecimal(text);
    // Zero, which also covers text with no digits, goes to the general reporter with its own code
    // instead of the parameter error.
    if (bpm == 0) {
        // Logged under the general reporter at the entry's offset.
        found.log.Add(kGeneralFindings, gene::kBpmZero, found.offset);
        // The previous tempo is kept.
        return;
    }
    // Every tempo of at least one millisecond per quarter is written as
    // 1..60000 beats per minute; anything else is no tempo.
    if (bpm < 1 || bpm > kMaxTextBpm) {
        // Out-of-range values are reported as an invalid parameter.
        found.Add(kParameterInvalid);
        // As with zero, the stored tempo is left as it was.
        return;
    }
    // Only a value from 1 to 60000 gets here.
    style.tempo = BpmToTempo(bpm);
}

// The harmony structure: items of nine characters (four digits of ticks, a
// chord code, '-'), at most as many as the list holds.
void ReadCustomChord(std::string_view text, MusicStyle& style, const EntryFindings& found) {
    // Cleared first, so a bad item leaves the items before it in place and zeros after them. Items
    // beyond kMaxHarmonyStructureEntries are ignored without a finding.
    std::memset(style.harmonyStructure, 0, sizeof style.harmonyStructure);
    // Number of items stored so far.
    int entries = 0;
    // Each item is nine bytes.
    for (std::size_t pos = 0; pos < text.size() && entries < kMaxHarmonyStructureEntries;
         pos += 9) {
        // A short tail or a missing '-' stops the list at that item.
        if (text.size() - pos < 9 || text[pos + 8] != '-') {
            // The items before this one stay stored.
            found.Add(kChordInvalid);
            // Nothing after the bad item is read.
            return;
        }
        // Example: "0480" followed by a four-byte chord code and '-' gives 480 ticks, stored as
        // byte 0 = 1 and byte 1 = 224 (480 = 1 × 256 + 224).
        int ticks = ParseDecimal(text.substr(pos, 4));
        // A negative count such as "-480" stops the list.
        if (ticks < 0) {
            // Reported with the same code as a bad separator.
            found.Add(kChordInvalid);
            // Items already stored are kept.
            return;
        }
        // Entries sit back to back, each the size of a HarmonyStructureEntry.
        std::uint8_t* entry = style.harmonyStructure + entries * sizeof(HarmonyStructureEntry);
        // Ticks are stored high byte first.
        entry[0] = static_cast<std::uint8_t>(ticks / 256);
        // The low byte of the tick count.
        entry[1] = static_cast<std::uint8_t>(ticks % 256);
        // The four chord characters are copied as they are, with no check.
        std::memcpy(entry + 2, text.data() + pos + 4, 4);
        // Counts the stored item against the limit.
        ++entries;
    }
}

// 96 bytes; -1 stands for 255. Values outside -1..255 are clamped into the
// byte range and reported rather than wrapped.
void ReadRiff(std::string_view text, MusicStyle& style, const EntryFindings& found) {
    // One item per riff byte.
    int items[kRiffBytes];
    // Exactly kRiffBytes items are required.
    ListResult result = ReadItems(text, items);
    // A bad separator is reported with the chord code rather than a riff code; a bad count gets
    // the riff length code.
    if (result == ListResult::BadSeparator) found.Add(kChordInvalid);
    // Too few or too many items.
    if (result == ListResult::BadCount) found.Add(kRiffLengthInvalid);
    // A failed list leaves the riff untouched.
    if (result != ListResult::Ok) return;
    // Set when any item had to be clamped.
    bool clamped = false;
    for (std::size_t i = 0; i < kRiffBytes; ++i) {
        // Examples: "-01" becomes 255, "300" is clamped to 255 and "-05" to 0. The clamped items
        // are still stored, and one finding covers them all.
        int value = items[i] == -1 ? 255 : items[i];
        // Anything outside a byte is clamped, not wrapped.
        if (value < 0 || value > 255) {
            clamped = true;
            // Brings the item into the byte range.
            value = std::clamp(value, 0, 255);
        }
        // Every byte is stored, clamped ones included.
        style.riff[i] = static_cast<std::uint8_t>(value);
    }
    // One finding for the whole riff, however many bytes were clamped.
    if (clamped) found.Add(kChordInvalid);
}

// Reads the eight ints of a melody-table row.
void ReadMelodyRow(std::string_view text, const KeyRule& rule, MusicStyle& style,
                   const EntryFindings& found) {
    // One item per int of the row.
    int items[8];
    // Exactly eight items. A bad list leaves the row as it was.
    if (!ListGood(ReadItems(text, items), rule, found)) return;
    // The ints are stored back to back from the rule's offset.
    for (int i = 0; i < 8; ++i)
        SetInt(style, rule.offset + 4 * i, items[i]);
}

// The first character names the grid set 0..3; the items follow.
void ReadGridList(std::string_view text, const KeyRule& rule, MusicStyle& style,
                  const EntryFindings& found) {
    // The set digit comes first; a missing or out-of-range digit is reported with the rule's
    // separator code.
    if (text.empty() || text[0] < '0' || text[0] > '3') {
        // Reported as a bad list.
        found.Add(rule.error);
        // Nothing is stored.
        return;
    }
    // Indexed [set][grid part]; the grid part comes from the rule's width.
    GridPart& grid = style.customHarmony.grid[text[0] - '0'][rule.width];
    // Filled by whichever of the three checks below matches the rule.
    std::span<std::int32_t> target;
    // Note tables hold kGridRows × kGridSteps ints.
    if (rule.syntax == Syntax::GridNotes) target = grid.noteTable;
    // Interval lists hold kGridRows ints.
    if (rule.syntax == Syntax::GridInterval) target = grid.pnInterval;
    // Continue lists hold kGridSteps ints.
    if (rule.syntax == Syntax::GridContinue) target = grid.pnContinuem;
    // Sized for the largest of the three lists. values then limits the count to the chosen target.
    int items[kGridRows * kGridSteps];
    // The item count must equal the target's size.
    std::span<int> values(items, target.size());
    // Skips the set digit. The writer's line breaks between rows are already gone, because
    // ReadEntry drops them, so the rows join into one run of items.
    if (!ListGood(ReadItems(text.substr(1), values), rule, found)) return;
    // Copied only when the whole list is good.
    std::copy(values.begin(), values.end(), target.begin());
}

// The tag order is the byte order of the mix block, and the writer uses the same order.
constexpr const char* kMixerTags[9] = {"Volume", "Chorus",  "Reverb",    "Brightness", "Attack",
                                       "Decay",  "Release", "Resonance", "Panpot"};

// Bytes 0..8 of the part's mix block, each from the three digits after its
// own tag. A missing tag stops there; values outside 0..127 are clamped.
void ReadMixer(std::string_view text, int part, MusicStyle& style, const EntryFindings& found) {
    // The part's mix block is addressed as bytes 0..8.
    std::uint8_t* mix = reinterpret_cast<std::uint8_t*>(&style.mix[part]);
    // Set when any value had to be clamped.
    bool clamped = false;
    // One tag per byte.
    for (int byte = 0; byte < 9; ++byte) {
        // Tags are written "<Volume>" and so on.
        std::string tag = std::string("<") + kMixerTags[byte] + ">";
        // Each tag is searched in the whole value, so the tags may come in any order.
        std::size_t at = text.find(tag);
        // A missing tag stops there. The bytes read before it stay stored, and the later ones keep
        // their old values.
        if (at == std::string_view::npos) {
            // Reported once, then the loop ends.
            found.Add(kMixerInvalid);
            // No further tags are looked for.
            break;
        }
        // Only the three characters after the tag are parsed, so "<Volume>1000" gives 100.
        int value = ParseDecimal(text.substr(at + tag.size(), 3));
        // Values above 127 or below 0 are clamped.
        if (value < 0 || value > 127) {
            clamped = true;
            // Brings the value into 0..127.
            value = std::clamp(value, 0, 127);
        }
        // Stored whether or not it was clamped.
        mix[byte] = static_cast<std::uint8_t>(value);
    }
    // A single finding covers every clamped byte.
    if (clamped) found.Add(kMixerInvalid);
}

// Stores one entry's value. `part` is the part of the block being read (0 in
// the main section), whose melody settings the part-block rules address.
void ApplyEntry(const KeyRule& rule, std::string_view value, MusicStyle& style, int part,
                const EntryFindings& found) {
    // A part rule's offset is within MelodySettings, so it is moved into the part's block. The
    // main section passes 0, which leaves the rule's offset as a record offset.
    std::size_t offset = rule.offset + (part > 0 ? MelodyAt(part) : 0);
    // One case per Syntax value.
    switch (rule.syntax) {
        // Plain numbers are stored by ParseDecimal.
        case Syntax::Number:
            // No check at all: "abc" stores 0 without a finding.
            SetInt(style, offset, ParseDecimal(value));
            break;
        // Switch values are read by ReadSwitch.
        case Syntax::Switch:
            // Even a bad word is stored, as 0.
            SetInt(style, offset, ReadSwitch(value, found));
            break;
        // Names are looked up before numbers, so a name made only of digits would still read as a
        // name.
        case Syntax::Name:
            // Tried first.
            if (const NameValue* named = FindName(rule.names, value)) {
                // The name's value is stored.
                SetInt(style, offset, named->value);
            } else if (int number; ReadPlainNumber(value, number)) {
                // Any plain number is stored, in range or not.
                SetInt(style, offset, number);
            } else if (rule.error != 0) {
                // The field keeps its old value.
                found.Add(rule.error);
            }
            break;
        // A rest level sets the block part's density, e.g. "medium" gives 100. Digits are not
        // accepted here.
        case Syntax::RestNote:
            // Only the table's words are accepted.
            if (const NameValue* named = FindName(rule.names, value)) {
                // Stored in the density of the block's part, not at the rule's offset.
                SetInt(style, DensityAt(part), named->value);
            } else {
                // Reported with the rule's code, and the density stays as it was.
                found.Add(rule.error);
            }
            break;
        // Instrument names are read by ReadInstrument.
        case Syntax::Instrument:
            // An unknown name stores kVoiceNotUsed.
            SetInt(style, offset, ReadInstrument(value, found));
            break;
        // Drum-set names are read by ReadDrumSet.
        case Syntax::DrumSet:
            // As with instruments, an unknown name stores kVoiceNotUsed.
            SetInt(style, offset, ReadDrumSet(value, found));
            break;
        // The title goes through SetStyleTitle.
        case Syntax::Title:
            // The value is passed whole, in its double-byte form.
            SetStyleTitle(style, value);
            break;
        // Fixed-size text fields.
        case Syntax::Text:
            // At most width − 1 bytes of the value are passed, so a longer value is cut rather
            // than refused.
            SetFieldText(reinterpret_cast<char*>(BytesOf(style) + offset), rule.width,
                         value.substr(0, rule.width - 1));
            break;
        // The scale string.
        case Syntax::ScaleNotes:
            // A value longer than ScaleString is refused whole, not cut.
            if (value.size() > sizeof(ScaleString)) {
                // The scale notes keep their old text.
                found.Add(kScaleNotesInvalid);
            } else {
                // Fits in the field.
                SetFieldText(style.scaleNotes, value);
            }
            break;
        // The tempo is read by ReadTempo.
        case Syntax::Tempo:
            // ReadTempo reports and keeps the old tempo on a bad value.
            ReadTempo(value, style, found);
            break;
        // The harmony structure, read by ReadCustomChord.
        case Syntax::CustomChord:
            // Clears the structure before reading.
            ReadCustomChord(value, style, found);
            break;
        // The riff, read by ReadRiff.
        case Syntax::Riff:
            // Exactly 96 items are needed.
            ReadRiff(value, style, found);
            break;
        // A melody-table row, read by ReadMelodyRow.
        case Syntax::MelodyRow:
            // The rule carries the offset and both error codes.
            ReadMelodyRow(value, rule, style, found);
            break;
        // All three grid lists share one reader.
        case Syntax::GridNotes:
        case Syntax::GridInterval:
        case Syntax::GridContinue:
            // The rule's syntax chooses the target array.
            ReadGridList(value, rule, style, found);
            break;
        // The mixer line of one part.
        case Syntax::Mixer:
            // The part travels in the rule's width.
            ReadMixer(value, rule.width, style, found);
            break;
        // FindRule never returns these rows, so nothing happens here.
        case Syntax::PartBlock:
            // No value belongs to a part-block row.
            break;
    }
}

// ---- Reading ----

bool IsLeadByte(std::uint8_t c) {
    // Lead-byte ranges of code page 932 (Shift JIS). The byte after a lead byte is skipped even
    // when it equals '[' or ']'.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Reads over an existing record: keys absent from the text leave their fields as they were. The
// text is borrowed and not owned; the record and log are held by reference.
class TextReader {
public:
    // Keeps references; nothing is read until Run.
    TextReader(const std::uint8_t* text, std::size_t length, MusicStyle& style, ReadLog& log)
        : text_(text), length_(length), style_(style), log_(log) {
        // Value buffer reused for every entry.
        value_.reserve(4096);
    }

    // Scans the whole text once; text outside entries and blocks is skipped.
    void Run() {
        // Byte position in the whole text.
        std::size_t pos = 0;
        // Each pass moves the position forward.
        while (pos < length_) {
            // A trail byte can equal '[' (0x5B), so both bytes of a double-byte character are
            // stepped over. A lead byte at the very end moves the position past the length, which
            // still ends the loop.
            if (IsLeadByte(text_[pos])) {
                // Steps over the lead byte and its trail byte.
                pos += 2;
            } else if (text_[pos] != '[') {
                // Anything that is not '[' is ignored.
                ++pos;
            } else if (pos + 1 < length_ && text_[pos + 1] == '[') {
                // Continues after the block's closing mark, or after the point where the block
                // failed.
                pos = ReadBlock(pos);
            } else {
                // Main-section entries use the main rules and part 0.
                pos = ReadEntry(pos, length_, kMainRules, 0, kUnknownKey);
            }
        }
    }

private:
    // Findings are logged at the given byte offset.
    EntryFindings Found(std::size_t pos) const { return {log_, pos}; }

    // The next position at or after pos where `pattern` starts, stepping
    // over double-byte characters; `end` when there is none before it.
    std::size_t Find(std::size_t pos, std::size_t end, std::string_view pattern) const {
        // Searches up to end, not up to the text's length.
        while (pos < end) {
            // The match must fit before end.
            if (end - pos >= pattern.size() &&
                std::memcmp(text_ + pos, pattern.data(), pattern.size()) == 0) {
                // Position where the pattern starts.
                return pos;
            }
            // Both bytes of a double-byte character are skipped, so a trail byte is never matched.
            pos += IsLeadByte(text_[pos]) ? 2 : 1;
        }
        // No match before end.
        return end;
    }

    // Bounded by the whole text, not by a block's end.
    bool StartsWith(std::size_t pos, std::string_view pattern) const {
        // The pattern must fit in the bytes left.
        return length_ - pos >= pattern.size() &&
               std::memcmp(text_ + pos, pattern.data(), pattern.size()) == 0;
    }

    // One "[key]value" entry starting at the '[' at pos; returns where the
    // next entry may start.
    std::size_t ReadEntry(std::size_t pos, std::size_t end, std::span<const KeyRule> rules,
                          int part, ErrorCode unknownKey) {
        // Searched only up to end, so inside a block the ']' must come before the block's end.
        std::size_t keyEnd = Find(pos + 1, end, "]");
        // With no ']', the rest of the range is given up with one finding.
        if (keyEnd == end) {
            // Logged at the entry's '['.
            Found(pos).Add(kParameterInvalid);
            // Returning end gives up the rest of the text or block.
            return end;
        }
        // The key is the raw bytes between '[' and ']'; nothing is trimmed.
        std::string_view key(reinterpret_cast<const char*>(text_ + pos + 1), keyEnd - pos - 1);
        // The value runs to the next '['; line breaks inside it are dropped.
        value_.clear();
        // Set when the value overflows the buffer.
        bool tooLong = false;
        // The value starts right after ']'.
        std::size_t at = keyEnd + 1;
        // A value cannot contain '[': the first single-byte '[' ends it and starts the next entry.
        while (at < end && text_[at] != '[') {
            // A lead byte at the last position is taken as one byte.
            std::size_t width = IsLeadByte(text_[at]) && at + 1 < end ? 2 : 1;
            // Only single-byte CR and LF count as line breaks.
            bool lineBreak = width == 1 && (text_[at] == '\r' || text_[at] == '\n');
            // Line breaks are dropped; everything else is kept.
            if (!lineBreak) {
                // Stays below kStyleTextValueBufferSize. Characters beyond it are not kept, and
                // the entry as a whole is dropped.
                if (value_.size() + width < kStyleTextValueBufferSize) {
                    // One or two bytes, so double-byte characters are never split.
                    value_.append(reinterpret_cast<const char*>(text_ + at), width);
                } else {
                    // Scanning goes on, so the whole value is still consumed.
                    tooLong = true;
                }
            }
            // Steps over the character just handled.
            at += width;
        }
        // An over-long value is reported and dropped, and reading goes on after it.
        if (tooLong) {
            // The field keeps its old value.
            Found(pos).Add(kParameterInvalid);
            // Reading resumes at the next '['.
            return at;
        }
        // Found: stored through ApplyEntry with the block's part.
        if (const KeyRule* rule = FindRule(rules, key)) {
            // The entry's findings go in at the '['.
            ApplyEntry(*rule, value_, style_, part, Found(pos));
        } else {
            // The main section and part blocks use different unknown-key codes.
            Found(pos).Add(unknownKey);
        }
        // Position of the next '[', or end.
        return at;
    }

    // A "[[name]] body [[/name]]" block starting at pos.
    std::size_t ReadBlock(std::size_t pos) {
        // The block's name runs to the first "]]".
        std::size_t nameEnd = Find(pos + 2, length_, "]]");
        // With no "]]", the rest of the text is given up.
        if (nameEnd == length_) {
            // Logged at the block's "[[".
            Found(pos).Add(kParameterInvalid);
            // Nothing more is read.
            return length_;
        }
        // Copied, so that the closing mark can be built from it.
        std::string name(reinterpret_cast<const char*>(text_ + pos + 2), nameEnd - pos - 2);
        // The body starts right after the name's "]]".
        std::size_t bodyStart = nameEnd + 2;
        // The body ends at the first "[[" after the name, so blocks cannot nest: any "[[" other
        // than the matching closing mark is an error.
        std::size_t bodyEnd = Find(bodyStart, length_, "[[");
        // Example: "[[Melody]]" must be closed by "[[/Melody]]".
        std::string closing = "[[/" + name + "]]";
        // An unclosed body or a wrong closing mark is reported, and nothing in the body is
        // applied.
        if (bodyEnd == length_ || !StartsWith(bodyEnd, closing)) {
            // One finding for the failed block.
            Found(pos).Add(kParameterInvalid);
            // With no further "[[", the rest of the text is given up.
            if (bodyEnd == length_) return length_;
            // A closing mark with the wrong name is consumed; anything else
            // (a new block) is read next.
            if (!StartsWith(bodyEnd, "[[/")) return bodyEnd;
            // Skips the name of the wrong closing mark.
            std::size_t close = Find(bodyEnd + 3, length_, "]]");
            // Reading goes on after that mark's "]]".
            return close == length_ ? length_ : close + 2;
        }
        // A block whose name is not in kBlockNames is consumed without a finding and without
        // applying anything.
        for (const BlockName& block : kBlockNames) {
            // Exact match on the block's name.
            if (name == block.name) {
                // Applies the entries to the table's part.
                ReadBody(bodyStart, bodyEnd, block.part);
                // The first matching name wins.
                break;
            }
        }
        // Reading goes on after the closing mark.
        return bodyEnd + closing.size();
    }

    // Applies the entries of one part block.
    void ReadBody(std::size_t pos, std::size_t end, int part) {
        // Leading line breaks are skipped.
        while (pos < end && (text_[pos] == '\r' || text_[pos] == '\n'))
            ++pos;
        // An empty body applies nothing and reports nothing.
        if (pos == end) return;
        // The body must start with an entry. Otherwise it is reported once and ignored whole.
        if (text_[pos] != '[') {
            // Logged where the stray text starts.
            Found(pos).Add(kMelodyStructureInvalid);
            // None of the body's entries are applied.
            return;
        }
        // Works up to the body's end only.
        while (pos < end) {
            if (text_[pos] == '[') {
                // Part rules, with the block's part, so offsets land in that part's melody
                // settings.
                pos = ReadEntry(pos, end, kPartRules, part, kUnknownMelodyKey);
            } else {
                // Stray bytes are stepped over, double-byte characters two at a time.
                pos += IsLeadByte(text_[pos]) ? 2 : 1;
            }
        }
    }

    // Borrowed bytes of the whole text.
    const std::uint8_t* text_;
    // Length of the whole text in bytes.
    std::size_t length_;
    // The record the entries are written into.
    MusicStyle& style_;
    // Log receiving every finding.
    ReadLog& log_;
    // Holds the current entry's value without its line breaks, and is cleared per entry.
    std::string value_;
};

// ---- Writing ----

class TextWriter {
public:
    // Appends to out and never clears it. WriteStyleText does the clearing.
    TextWriter(const MusicStyle& style, std::string& out) : style_(style), out_(out) {}

    // The table's order is the file's order.
    void Run() {
        // Every main rule, in table order.
        for (const KeyRule& rule : kMainRules) {
            // Aliases are never written.
            if (!rule.readOnly) WriteRule(rule, 0);
        }
    }

private:
    // One line per entry, ending in CR LF; multi-line values bring their own breaks.
    void Entry(const char* key, std::string_view value) {
        // The entry starts with '['.
        out_ += '[';
        // The key as the table spells it.
        out_ += key;
        // The value follows right after ']'.
        out_ += ']';
        // The value as built by the caller.
        out_ += value;
        // CR LF ends every entry.
        out_ += "\r\n";
    }

    // Zero-padded to at least width characters; the sign counts in the width. Digits(7, 4) is
    // "0007", Digits(-1) is "-01", Digits(1234) is "1234".
    static std::string Digits(int value, int width = 3) {
        // Big enough for any int with its sign and terminator.
        char text[16];
        // The width is passed at run time through '*'.
        std::snprintf(text, sizeof text, "%0*d", width, value);
        // Returned as a string.
        return text;
    }

    // Items of three characters and '-'. A value three characters cannot
    // hold is written as the nearest one they can (-99 or 999): a longer
    // item would shift every later separator and lose the whole list.
    static std::string Items(const std::int32_t* values, std::size_t count) {
        // Built item by item.
        std::string text;
        // One item per value.
        for (std::size_t i = 0; i < count; ++i) {
            // Example: 1000 is written "999" and -100 is written "-99", so each item stays four
            // characters with its '-'.
            text += Digits(std::clamp(values[i], kLeastItem, kGreatestItem));
            // The separator that ReadItems looks for.
            text += '-';
        }
        // Ends with a '-' after the last item.
        return text;
    }
    static constexpr std::int32_t kLeastItem = -99;
    static constexpr std::int32_t kGreatestItem = 999;

    // A value without a name of its own is written as its digits, which
    // the reader takes back as the number. A metre other than 0..2 is
    // written as the error word.
    static std::string NameText(const KeyRule& rule, int value) {
        // A value whose name is unique to it is written by that name.
        if (const char* name = NameOf(rule.names, value)) return name;
        // The time signature is recognised by its field offset.
        if (rule.offset == offsetof(MusicStyle, timeSignature)) return kMetreErrorText;
        // Read back by ReadPlainNumber as the same value.
        return Digits(value);
    }

    // The first word of a switch is 1, the second 0; any other value is
    // written as its digits.
    static std::string SwitchText(Words words, int value) {
        // Index 1 − value: 1 takes the first word and 0 the second. With OnOff, 0 is written
        // "Off".
        if (value == 1 || value == 0) return kSwitchWords[static_cast<int>(words)][1 - value];
        // Read back by ReadSwitch as a plain number.
        return Digits(value);
    }

    // An instrument or drum set is written by its name, "not used" as
    // "---", any other code as its digits so that it reads back as itself.
    // Instrument codes outside the table are reported.
    static std::string VoiceText(Syntax syntax, int code) {
        // Checked first for both syntaxes.
        if (code == kVoiceNotUsed) return "---";
        // Drum sets use their own names.
        if (syntax == Syntax::DrumSet) {
            // Named only when the name reads back as this code.
            if (const char* name = NameOf(kDrumSetNames, code)) return name;
            // Read back by ReadDrumSet as a plain number.
            return Digits(code);
        }
        // Codes in the table with a null name are written as digits without a message.
        if (code >= 0 && code < kInstrumentNameCount) {
            // A name from the instrument table.
            if (const char* name = InstrumentNameTable[code]) return name;
        } else {
            // A code outside the table shows an error box while writing, then is still written as
            // digits.
            ShowErrorMessage(kInstrumentInvalid);
        }
        // Read back by ReadInstrument as a plain number.
        return Digits(code);
    }

    // Writes the harmony structure as nine-byte items.
    std::string CustomChordText() const {
        std::string text;
        // At most kMaxHarmonyStructureEntries items, matching the reader's limit.
        for (int i = 0; i < kMaxHarmonyStructureEntries; ++i) {
            const auto* entry = reinterpret_cast<const HarmonyStructureEntry*>(
                style_.harmonyStructure + i * sizeof(HarmonyStructureEntry));
            // The tick count comes from the entry's Length(); 0 ends the list, matching the zeros
            // the reader leaves after the last item.
            int ticks = entry->Length();
            // Nothing after the first empty entry is written.
            if (ticks == 0) break;
            // Four digits are all an item holds; a longer chord is cut to
            // 9999 ticks (and reported) so the list still reads back.
            if (ticks > 9999) {
                // Shown while writing, not logged.
                ShowErrorMessage(kChordInvalid);
                // The cut value still goes out.
                ticks = 9999;
            }
            // Always four digits, matching the reader's four-character field.
            text += Digits(ticks, 4);
            // The chord's four characters are written as stored.
            text.append(entry->chord.text, 4);
            // Ends the nine-byte item.
            text += '-';
        }
        // Empty when the first entry is empty.
        return text;
    }

    std::string RiffText() const {
        // 255 (no value) is written as -1; every other byte as its value, so
        // each item keeps its three characters.
        std::string text = "\r\n";
        // All 96 bytes.
        for (std::uint8_t byte : style_.riff) {
            // A byte of 255 gives "-01"; the reader turns -1 back into 255.
            text += byte == 255 ? Digits(-1) : Digits(byte);
            // Separator after every item.
            text += '-';
        }
        // Read back by ReadRiff.
        return text;
    }

    // One entry per set. The set digit comes first, and line breaks separate the rows, which the
    // reader drops.
    std::string GridText(Syntax syntax, int set, int gridPart) const {
        // The lists of one set and one grid part.
        const GridPart& grid = style_.customHarmony.grid[set][gridPart];
        // The set digit starts a new line.
        std::string text = "\r\n";
        // The set digit that ReadGridList reads first, 0 to 3 for the sets written.
        text += static_cast<char>('0' + set);
        // A note table is written as kGridRows lines of kGridSteps items.
        if (syntax == Syntax::GridNotes) {
            // One line per row.
            for (int row = 0; row < kGridRows; ++row) {
                // Each row starts on a new line.
                text += "\r\n";
                // Rows are stored one after another, kGridSteps ints each.
                text += Items(grid.noteTable + row * kGridSteps, kGridSteps);
            }
        } else if (syntax == Syntax::GridInterval) {
            // The interval list goes on one line.
            text += "\r\n";
            // One interval per row.
            text += Items(grid.pnInterval, kGridRows);
        } else {
            // The continue list also goes on one line.
            text += "\r\n";
            // One continue value per step.
            text += Items(grid.pnContinuem, kGridSteps);
        }
        // Read back by ReadGridList.
        return text;
    }

    // Nine tagged three-digit values with no separators. Bytes above 127 are written as they are,
    // and the reader clamps them.
    std::string MixerText(int part) const {
        // The part's mix block as bytes.
        const auto* mix = reinterpret_cast<const std::uint8_t*>(&style_.mix[part]);
        // Built tag by tag.
        std::string text;
        // The nine tags in byte order.
        for (int byte = 0; byte < 9; ++byte) {
            // Each tag in angle brackets.
            text += '<';
            // The tag's name, the one ReadMixer searches for.
            text += kMixerTags[byte];
            // Closes the tag; the digits follow at once.
            text += '>';
            // Three digits, the width ReadMixer parses.
            text += Digits(mix[byte]);
        }
        // One line of tags and values.
        return text;
    }

    // part is nonzero only inside a part block, where it moves part-rule offsets into that part's
    // melody settings.
    void WriteRule(const KeyRule& rule, int part) {
        // Same offset rule as ApplyEntry, so a field is written where it is read.
        std::size_t offset = rule.offset + (part > 0 ? MelodyAt(part) : 0);
        // Read for every rule; only the int-valued syntaxes use it.
        int value = GetInt(style_, offset);
        // One case per Syntax value, mirroring ApplyEntry.
        switch (rule.syntax) {
            // A plain number.
            case Syntax::Number:
                // Digits of the rule's width.
                Entry(rule.key, Digits(value, rule.width));
                break;
            // A switch.
            case Syntax::Switch:
                // One of the word pair, or digits.
                Entry(rule.key, SwitchText(rule.words, value));
                break;
            // A name from the rule's table.
            case Syntax::Name:
                // The name, digits, or the metre's error word.
                Entry(rule.key, NameText(rule, value));
                break;
            // Instruments and drum sets share one writer.
            case Syntax::Instrument:
            case Syntax::DrumSet:
                // VoiceText tells the two apart by syntax.
                Entry(rule.key, VoiceText(rule.syntax, value));
                break;
            // The title.
            case Syntax::Title:
                // The display title is written; the reader stores it back through SetStyleTitle.
                Entry(rule.key, DisplayTitle(style_));
                break;
            // A fixed-size text field.
            case Syntax::Text:
                // The field's text, limited to its size.
                Entry(rule.key, FieldText(reinterpret_cast<const char*>(BytesOf(style_) + offset),
                                          rule.width));
                // No line break is added inside the value.
                break;
            // The scale string.
            case Syntax::ScaleNotes:
                // Limited to the size of ScaleString.
                Entry(rule.key, FieldText(style_.scaleNotes, sizeof(ScaleString)));
                break;
            // The tempo.
            case Syntax::Tempo:
                // Written as beats per minute, three digits or more.
                Entry(rule.key, Digits(TempoToBpm(style_.tempo)));
                break;
            // The harmony structure.
            case Syntax::CustomChord:
                // Nine-byte items.
                Entry(rule.key, CustomChordText());
                break;
            // The riff.
            case Syntax::Riff:
                // 96 items after a line break.
                Entry(rule.key, RiffText());
                break;
            // A melody-table row.
            case Syntax::MelodyRow:
                Entry(
                    rule.key,
                    Items(reinterpret_cast<const std::int32_t*>(BytesOf(style_) + rule.offset), 8));
                // One entry per row.
                break;
            // All three grid lists share one writer.
            case Syntax::GridNotes:
            case Syntax::GridInterval:
            case Syntax::GridContinue:
                // The same key is written once per set; the reader tells the sets apart by their
                // leading digit.
                for (int set = 0; set < kGridSets; ++set)
                    Entry(rule.key, GridText(rule.syntax, set, rule.width));
                // The grid lists are done.
                break;
            // A mixer line.
            case Syntax::Mixer:
                // The part travels in the rule's width.
                Entry(rule.key, MixerText(rule.width));
                break;
            // A part block.
            case Syntax::PartBlock:
                // The opening mark the reader's ReadBlock expects.
                out_ += "[[";
                // The block's name, as kBlockNames spells it.
                out_ += rule.key;
                // The entries follow on new lines.
                out_ += "]]\r\n";
                // The part rules, written inside the block.
                for (const KeyRule& partRule : kPartRules) {
                    // The part from the rule's width addresses that part's melody settings. Rest
                    // Note is skipped as an alias.
                    if (!partRule.readOnly) WriteRule(partRule, rule.width);
                }
                // The closing mark rebuilt from the same key, as ReadBlock checks it.
                out_ += "[[/";
                // Same name as the opening mark.
                out_ += rule.key;
                // Ends the block.
                out_ += "]]\r\n";
                // The block is done.
                break;
            // Rest Note is never written; the density keys carry that value.
            case Syntax::RestNote:
                // Nothing to write.
                break;
        }
    }

    // The record being written, read only.
    const MusicStyle& style_;
    // The string that receives the text.
    std::string& out_;
};

}  // namespace

// Gives other code the same name tables the text form uses, so names and values stay in step.
std::span<const StyleChoiceName> StyleChoiceNames(StyleChoiceList list) {
    // One case per list.
    switch (list) {
        case StyleChoiceList::kHarmonyPattern:
            // The harmony names, shared names included.
            return kHarmonyPatternNames;
        case StyleChoiceList::kBassPattern:
            // The bass-pattern names.
            return kBassPatternNames;
        case StyleChoiceList::kRhythmPattern:
            // The rhythm-pattern names.
            return kRhythmPatternNames;
        case StyleChoiceList::kSubMelodyMethod:
            // The sub-melody method names.
            return kSubMelodyNames;
        case StyleChoiceList::kSubDrumPattern:
            // The sub-drum pattern names.
            return kSubDrumPatternNames;
        case StyleChoiceList::kKey:
            // The key names.
            return kKeyNames;
        case StyleChoiceList::kTimeSignature:
            // The time-signature names.
            return kTimeSignatureNames;
        case StyleChoiceList::kBasicBeat:
            // The basic-beat names.
            return kBasicBeatNames;
        case StyleChoiceList::kScale:
            // The scale names.
            return kScaleNames;
        case StyleChoiceList::kChordGenerationMethod:
            // The chord-generation method names.
            return kChordGenerationNames;
        case StyleChoiceList::kChordProgression:
            // The chord-progression names.
            return kChordProgressionNames;
        case StyleChoiceList::kBlockLength:
            // The block-length names.
            return kBlockLengthNames;
        case StyleChoiceList::kChordsInBlock:
            // The chords-in-block names.
            return kChordsInBlockNames;
        case StyleChoiceList::kDissonant:
            // The dissonance names.
            return kDissonantNames;
        case StyleChoiceList::kNoteLength:
            // The note-length names.
            return kNoteLengthNames;
        case StyleChoiceList::kSyncopation:
            // The syncopation names.
            return kSyncopationNames;
        case StyleChoiceList::kRestNote:
            // The rest levels, with their density values.
            return kRestNoteNames;
        case StyleChoiceList::kEffect:
            // The effect names.
            return kEffectNames;
        case StyleChoiceList::kAbbellimenti:
            // The ornament names.
            return kAbbellimentiNames;
        case StyleChoiceList::kVoicing:
            // The voicing names.
            return kVoicingNames;
        case StyleChoiceList::kAlgorithm:
            // The algorithm names.
            return kAlgorithmNames;
        case StyleChoiceList::kTension:
            // The tension names.
            return kTensionNames;
        case StyleChoiceList::kRepeat:
            // Shared by both repeat settings.
            return kRepeatNames;
    }
    // An empty span for a list value the switch does not name.
    return {};
}

// The text of a program-wide error code, as its error box shows it.
static std::string ProgramErrorText(std::uint32_t code, std::uint32_t) {
    // A code with no text is shown with kUnknownErrorText.
    const char* text = ErrorCodeText(code);
    // Formatted as a message of class "ZAWC" with the code.
    return FormatClassMessage("ZAWC", code, text ? text : kUnknownErrorText);
}

// Reporter under which every text-form finding is logged, as an error.
const ReporterWords kStyleFindings{FindingKind::Error, ProgramErrorText, nullptr};

// Reads over the record's current contents, so keys missing from the text keep their values. Null
// text reads nothing.
void ReadStyleText(const std::uint8_t* text, std::size_t length, MusicStyle& style, ReadLog& log) {
    // Nothing is read and nothing is logged.
    if (!text) return;
    // The reader lives only for this call.
    TextReader(text, length, style, log).Run();
}

// Looks only at the first '[': true when it opens an entry whose key is a main-section rule, or a
// block with a known part name. Example: text starting "[Tempo]120" passes, and "[Foo]1" does not.
bool StyleTextHasSettings(const std::uint8_t* text, std::size_t length) {
    // Byte position in the text.
    std::size_t pos = 0;
    // Double-byte characters are stepped over as the reader does.
    while (pos < length && text[pos] != '[')
        pos += IsLeadByte(text[pos]) ? 2 : 1;
    // No '[' at all means no settings.
    if (pos >= length) return false;
    // The bytes viewed as characters.
    const auto* chars = reinterpret_cast<const char*>(text);
    // "[[" means a block.
    const bool block = pos + 1 < length && text[pos + 1] == '[';
    // The text after the opening bracket or brackets.
    const std::string_view rest(chars + pos + (block ? 2 : 1), length - pos - (block ? 2 : 1));
    // This search does not step over double-byte characters, unlike the reader's Find.
    const std::size_t end = rest.find(block ? "]]" : "]");
    // No closing bracket means no settings.
    if (end == std::string_view::npos) return false;
    // The key or block name between the brackets.
    const std::string_view key = rest.substr(0, end);
    // Aliases count as settings too, and part-block rows do not.
    if (!block) return FindRule(kMainRules, key) != nullptr;
    // Only the block names in kBlockNames count.
    return std::any_of(std::begin(kBlockNames), std::end(kBlockNames),
                       [key](const BlockName& b) { return key == b.name; });
}

// Clears out first. Returns the number of bytes of text.
std::size_t WriteStyleText(const MusicStyle& style, std::string& out) {
    // Starts from an empty string.
    out.clear();
    // The writer lives only for this call.
    TextWriter(style, out).Run();
    // Size of the text in bytes.
    return out.size();
}

// Null when the code has no drum-set name, or when its name would read back as another code.
const char* DrumSetTextName(int code) {
    // The same naming rule the writer uses for drum sets.
    return NameOf(kDrumSetNames, code);
}
