/*
 * Checks chord recognition, naming, name parsing and packing with worked cells and random sweeps.
 * Recognition cases fill a ChordStructure cell with per-role pitch-class weights: role 1 bass, 2
 * harmony, 3 melody, matching the roles table the split test builds. RecogniseCell or
 * RecogniseMelodyOnly then names the cell against the major scale. ChordNameCtl turns names back
 * into pitches and reports parse errors to the shared Sink, whose count several tests require to
 * stay zero. The packing tests run names through BuildChordList into a ParsedChordList, then
 * PackChordList writes six-byte entries: a two-byte big-endian tick length and a four-character
 * code.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compose/chord_name_ctl.h"
#include "compose/chord_record.h"
#include "compose/chord_structure.h"
#include "midi/midi_event.h"
#include "tests/support/test_support.h"

using testing_support::Sink;

namespace {

// Ticks in one cell; a whole-cell note carries this as its weight. Four cells of C pack as 768,
// the 0x03,0x00 length bytes in the packing test.
constexpr int kCell = 192;
// Sharp spellings indexed by pitch class, the spelling the root-position sweep expects for every
// root.
constexpr const char* kSharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
// Built once by copying 16 bytes of kMajorScaleNotes into the scale text; every recognition call
// here passes it.
const ScaleString kMajorScale = [] {
    ScaleString s;
    std::memcpy(s.text, kMajorScaleNotes, 16);
    return s;
}();

// Recognises one cell of whole-cell notes: bass pitch classes with their
// weights and harmony pitch classes of full weight.
std::string Recognise(std::vector<std::pair<int, std::uint32_t>> bass, std::vector<int> harmony,
                      int mode = 1) {
    ChordStructure cell(mode, kCell, 0);
    for (auto [pc, w] : bass)
        cell.AddWeight(1, pc, w);
    for (int pc : harmony)
        cell.AddWeight(2, pc % 12, kCell);
    // One entry is enough because cell index 0 writes names[0].
    std::array<ChordNameEntry, 1> names{};
    cell.RecogniseCell(0, names, kMajorScale);
    return ChordNameText(names[0]);
}

// suffix is the text the name must end with after the root; intervals are semitones above the
// root.
struct Quality {
    const char* suffix;
    std::vector<int> intervals;
};

// Every quality the recognition names, spelled as the names should read.
const std::vector<Quality> kQualities = {
    {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"dim", {0, 3, 6}},
    {"sus4", {0, 5, 7}},      {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},
    {"7", {0, 4, 7, 10}},     {"M7", {0, 4, 7, 11}},    {"m7", {0, 3, 7, 10}},
    {"mM7", {0, 3, 7, 11}},   {"dim6", {0, 3, 6, 9}},   {"dim7", {0, 3, 6, 10}},
};

TEST(ChordRecognition, CellWeightExamples) {
    EXPECT_EQ(Recognise({{0, kCell}}, {0, 4, 7}), "C");
    EXPECT_EQ(Recognise({{0, kCell}}, {0, 4, 7, 10}), "C7");
    // C, E and G over an A bass sit 3, 7 and 10 semitones above A, so the name is rebuilt on the
    // bass as a minor seventh.
    EXPECT_EQ(Recognise({{9, kCell}}, {0, 4, 7}), "Am7");
    // A light bass under a held triad names the triad over the bass, in
    // either mode: the ninth the triad's A would be over G does not outweigh it.
    EXPECT_EQ(Recognise({{7, kCell / 4}}, {5, 9, 0}, 0), "FonG");
    EXPECT_EQ(Recognise({{7, kCell / 4}}, {5, 9, 0}, 1), "FonG");
    // A lighter minor third over a sus4 turns the fourth into the eleventh.
    ChordStructure cell(1, kCell, 0);
    // Bass G at full weight; G, C and D at full weight; Bb at half weight (96 of 192). C is the
    // fourth over G and Bb its minor third.
    cell.AddWeight(1, 7, kCell);
    for (int pc : {7, 0, 2})
        cell.AddWeight(2, pc, kCell);
    cell.AddWeight(2, 10, kCell / 2);
    std::array<ChordNameEntry, 1> names{};
    cell.RecogniseCell(0, names, kMajorScale);
    EXPECT_EQ(ChordNameText(names[0]), "Gm(11)");
    // G-B-D with an eighth of F in C major: a passing tone, no seventh.
    cell.Clear();
    for (int pc : {7, 11, 2})
        cell.AddWeight(2, pc, kCell);
    cell.AddWeight(1, 7, kCell);
    // F gets 48 of 192 ticks, too little to count as a seventh.
    cell.AddWeight(2, 5, kCell / 4);
    cell.RecogniseCell(0, names, kMajorScale);
    EXPECT_EQ(ChordNameText(names[0]), "G");
    // A root and its ninth alone name no tension.
    EXPECT_EQ(Recognise({{0, kCell}}, {0, 2}).find('('), std::string::npos);
    // Nothing sounding at all.
    EXPECT_EQ(Recognise({}, {}), "UnKnown");
}

// 2 modes × 12 roots × 12 qualities gives 288 cases, each with a full-weight bass on the root.
TEST(ChordRecognition, EveryRootAndQualityInRootPositionInBothModes) {
    for (int mode = 0; mode < 2; ++mode) {
        for (int root = 0; root < 12; ++root) {
            for (const Quality& q : kQualities) {
                std::vector<int> harmony;
                for (int i : q.intervals)
                    harmony.push_back(root + i);
                EXPECT_EQ(Recognise({{root, kCell}}, harmony, mode),
                          std::string(kSharpNames[root]) + q.suffix)
                    << "mode " << mode;
            }
        }
    }
}

TEST(ChordRecognition, MelodyAloneGivesItsTriad) {
    ChordStructure cell(1, kCell, 0);
    // A, C and E at 48 ticks each in the melody role only, with no bass or harmony weight.
    for (int pc : {9, 0, 4})
        cell.AddWeight(3, pc, 48);
    // RecogniseMelodyOnly returns a RecognisedChord rather than filling a name entry;
    // NameRecognisedChord turns it into text.
    const RecognisedChord c = cell.RecogniseMelodyOnly(kMajorScale);
    EXPECT_EQ(NameRecognisedChord(c), "Am");
    // A lone note takes its third from the scale: E has G# outside C major.
    ChordStructure lone(1, kCell, 0);
    lone.AddWeight(3, 4, 48);
    EXPECT_EQ(NameRecognisedChord(lone.RecogniseMelodyOnly(kMajorScale)), "Em");
    lone.Clear();
    lone.AddWeight(3, 0, 48);
    EXPECT_EQ(NameRecognisedChord(lone.RecogniseMelodyOnly(kMajorScale)), "C");
}

TEST(ChordRecognition, NoteSplitsOverTheCellAndTheNextOnly) {
    // Maps a note's channel to its role: channels 1 to 3 get roles 1 to 3, every other channel
    // role 0, which adds nothing.
    std::array<std::int32_t, 256> roles{};
    roles[1] = 1;
    roles[2] = 2;
    roles[3] = 3;
    ChordStructure cell(1, kCell, 0), next(1, kCell, 0);
    MidiEvent note;
    note.kind = event_kind::kNote;
    note.channel = 2;
    note.note = 64;
    note.length = 5 * kCell;  // reaches three cells further
    // The note starts 40 ticks after kCell, so 152 of its 960 ticks fall in this cell. The next
    // cell takes a full 192, and the rest is dropped rather than carried further.
    cell.AddNote(note, kCell + 40, kCell, next, roles, kCell);
    EXPECT_EQ(cell.HarmonyWeights()[4], static_cast<std::uint32_t>(kCell - 40));
    EXPECT_EQ(next.HarmonyWeights()[4], static_cast<std::uint32_t>(kCell));
    note.channel = 1;
    note.note = 43;
    note.length = 10;
    // G2 (43, pitch class 7) starts at +50 and D2 (38, pitch class 2) at +60, each 10 ticks long.
    // FirstBass reports the earlier one's pitch class, 7.
    cell.AddNote(note, kCell + 50, kCell, next, roles, kCell);
    note.note = 38;
    cell.AddNote(note, kCell + 60, kCell, next, roles, kCell);
    EXPECT_EQ(cell.FirstBass(), 7);
    note.channel = 4;  // no role: nothing
    cell.AddNote(note, kCell, kCell, next, roles, kCell);
    // D's weight is its whole 10-tick length, unchanged by the channel-4 note.
    EXPECT_EQ(cell.BassWeights()[2], 10u);
    // Shift moves next's weights into cell and leaves next empty; the first-bass mark is reset to
    // -1.
    cell.Shift(next);
    EXPECT_EQ(cell.HarmonyWeights()[4], static_cast<std::uint32_t>(kCell));
    EXPECT_EQ(next.HarmonyWeights()[4], 0u);
    EXPECT_EQ(cell.FirstBass(), -1);
}

// Random cells of every kind: the name fits its entry, and parses back.
TEST(ChordRecognition, EveryNameFitsItsEntryAndParses) {
    // A fixed seed makes the 4000 rounds repeat exactly. Each role and pitch class gets a weight
    // in 0..383 with chance one in three, and the mode alternates by round.
    std::mt19937 random(35);
    for (int round = 0; round < 4000; ++round) {
        ChordStructure cell(round % 2, kCell, 0);
        for (int role = 1; role <= 3; ++role)
            for (int pc = 0; pc < 12; ++pc)
                if (random() % 3 == 0) cell.AddWeight(role, pc, random() % (2 * kCell));
        std::array<ChordNameEntry, 2> names{};
        // Cell index 1 writes names[1], leaving names[0] untouched.
        cell.RecogniseCell(1, names, kMajorScale);
        ASSERT_EQ(names[1][kChordNameSize - 1], '\0');
        const std::string name = ChordNameText(names[1]);
        ASSERT_LE(name.size(), static_cast<std::size_t>(kMaxChordNameLength));
        ChordNameCtl ctl;
        // Any name the recogniser writes must parse with code 0, and the Sink must stay empty over
        // all rounds.
        EXPECT_EQ(ctl.Parse(name), 0u) << name;
    }
    EXPECT_EQ(Sink().Count(), 0u);
}

TEST(ChordNaming, RenamedVoicingsNameTheBass) {
    // A sixth chord a fifth above the bass, a major triad a minor third
    // above it.
    RecognisedChord g6{7, 0, 4, 7, 9};
    EXPECT_EQ(NameRecognisedChord(g6), "CM7");
    RecognisedChord c{0, 9, 4, 7, 0};
    // Chord tones C, E and G with bass A come back as Am7, the same renaming the cell test shows.
    EXPECT_EQ(NameRecognisedChord(c), "Am7");
    c.bass = 4;
    // With an E bass the chord is not renamed and keeps its root, naming C over E.
    EXPECT_EQ(NameRecognisedChord(c), "ConE");
}

TEST(ChordNaming, LongestNamesDropTensionsThatDoNotFit) {
    RecognisedChord c;
    c.root = 7;
    c.bass = 8;
    c.third = 5;
    c.fifth = 7;
    c.seventh = 11;
    c.ninth = 1;
    c.eleventh = 6;
    c.thirteenth = 9;
    // The G# bass adds "onG#", leaving room only for b9; this name and the next are 15 characters
    // and the last is 14.
    EXPECT_EQ(NameRecognisedChord(c), "Gsus4M7onG#(b9)");
    c.bass = 7;
    EXPECT_EQ(NameRecognisedChord(c), "Gsus4M7(b9,#11)");
    c.third = 4;
    // With a major third the shorter "M7" replaces "sus4M7", and all three tensions fit.
    EXPECT_EQ(NameRecognisedChord(c), "GM7(b9,#11,13)");
}

TEST(ChordNameCtl, ParsesNamesToPitches) {
    struct Case {
        const char* name;
        int root, third, fifth, seventh;
    };
    // Pitches are MIDI numbers with roots from 60 to 71 and a bass one octave below. A 0 in
    // seventh means none. The seventh slot holds the ninth for C(9 (74) and the sixth for Eb6
    // (72). For Bbsus4 the third slot holds the fourth (75). "C(9" parses without its closing
    // parenthesis.
    const Case cases[] = {
        {"Am7", 69, 72, 76, 79},    {"Bbsus4", 70, 75, 77, 0}, {"F#dim", 66, 69, 72, 0},
        {"CM7", 60, 64, 67, 71},    {"Cdim7", 60, 63, 66, 70}, {"C(9", 60, 64, 67, 74},
        {"Eb6", 63, 67, 70, 72},    {"G", 67, 71, 74, 0},
    };
    for (const Case& k : cases) {
        ChordNameCtl ctl;
        EXPECT_EQ(ctl.Parse(k.name), 0u);
        EXPECT_EQ(ctl.root, k.root) << k.name;
        EXPECT_EQ(ctl.third, k.third) << k.name;
        EXPECT_EQ(ctl.fifth, k.fifth) << k.name;
        EXPECT_EQ(ctl.seventh, k.seventh) << k.name;
        EXPECT_EQ(ctl.bass, k.root - 12) << k.name;
    }
    EXPECT_EQ(Sink().Count(), 0u);
}

TEST(ChordNameCtl, EveryParseStartsFromNothing) {
    ChordNameCtl ctl;
    ctl.Parse("Cm7");
    // A bass-only name must not keep the previous parse's seventh.
    ctl.Parse("ConG");
    EXPECT_EQ(ctl.seventh, 0);
    ctl.Parse("Cm7");
    ctl.Parse("C(b9");
    EXPECT_EQ(ctl.seventh, 0);
    // The empty text, "N/C" and "UnKnown" all parse without error as no chord, clearing what the
    // previous Cm7 set.
    for (const char* none : {"", "N/C", "UnKnown"}) {
        ctl.Parse("Cm7");
        EXPECT_EQ(ctl.Parse(none), 0u);
        EXPECT_TRUE(ctl.IsNoChord());
        EXPECT_EQ(ctl.seventh, 0);
    }
    EXPECT_EQ(Sink().Count(), 0u);
    ctl.Parse("Cm7");
    // A failed parse returns its code, leaves no chord and adds one Sink text; the two texts
    // appear in parse order.
    EXPECT_EQ(ctl.Parse("H7"), cncl::kUnexpectedText);
    EXPECT_TRUE(ctl.IsNoChord());
    EXPECT_EQ(ctl.Parse("Cx"), cncl::kInvalidThird);
    EXPECT_TRUE(ctl.IsNoChord());
    ASSERT_EQ(Sink().Count(), 2u);
    EXPECT_EQ(Sink().Texts()[0], "CNCL2D000001 Unexpected text in marker!");
    EXPECT_EQ(Sink().Texts()[1], "CNCL2D000002 Invalid Third Note!");
}

TEST(ChordNameCtl, ErrorCodesHaveTheirTexts) {
    // ErrorMsg is static on both classes and writes one Sink text per call, from either a named
    // constant or a raw value; cdst::kCalculation appears as 31000001 in its text.
    ChordNameCtl::ErrorMsg(0x2D000009);
    ChordStructure::ErrorMsg(cdst::kCalculation);
    ChordStructure::ErrorMsg(0x31000002);
    const auto texts = Sink().Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "CNCL2D000009 Error occurred in ChordNameCtl!");
    EXPECT_EQ(texts[1], "CDST31000001 ChordStructure calcuration error");
    EXPECT_EQ(texts[2], "CDST31000002 Error has been occured in ChordStructure.");
}

TEST(ChordRootLetters, PitchClassLetterIsTheInverseOfTheLetterPitchClass) {
    // The range -12..23 covers negative and beyond-octave inputs.
    for (int pc = -12; pc < 24; ++pc) {
        const char letter = PitchClassToRootLetter(pc);
        EXPECT_TRUE(IsRootLetter(letter));
        // C++ % keeps the sign, so -1 % 12 is -1; adding 12 and reducing again gives 11.
        EXPECT_EQ(RootLetterToPitchClass(letter), ((pc % 12) + 12) % 12);
    }
}

std::vector<ChordNameEntry> Names(std::initializer_list<const char*> texts) {
    std::vector<ChordNameEntry> names;
    for (const char* t : texts) {
        // The entry starts zeroed, so a text shorter than kMaxChordNameLength keeps its
        // terminating zero.
        ChordNameEntry e{};
        std::strncpy(e.data(), t, kMaxChordNameLength);
        names.push_back(e);
    }
    return names;
}

TEST(ChordPacking, RunsOfEqualNamesPackIntoOneEntryEach) {
    const auto names = Names({"C", "C", "C", "C", "G7", "G7", "G7", "G7", "Am", "Am", "Am"});
    ParsedChordList list;
    // Runs of 4, 4 and 3 equal names give three chords; the last lasts 3 × 192 = 576 ticks.
    BuildChordList(list, static_cast<int>(names.size()), kCell, names);
    ASSERT_EQ(list.chords.size(), 3u);
    EXPECT_EQ(list.chords[2].length, 3 * kCell);
    std::array<std::uint8_t, 64> out{};
    // Filling with 0xEE shows which bytes the packer writes.
    out.fill(0xEE);
    const int n = PackChordList(list, 96, 96, out);
    // 18 bytes is three six-byte entries. The two zero bytes after them are the end mark, counted
    // in the expected bytes but not in n.
    ASSERT_EQ(n, 18);
    // Length bytes 0x0300 = 768 and 0x0240 = 576; each is followed by the chord's four-character
    // code.
    const std::uint8_t expected[20] = {0x03, 0x00, 'C', 'M', 'P', 'd', 0x03, 0x00, 'G', 'M',
                                       'P',  's',  0x02, 0x40, 'A', 'm', 'P', 'd', 0, 0};
    EXPECT_EQ(std::memcmp(out.data(), expected, sizeof expected), 0);
    // Scaled to another division.
    EXPECT_EQ(PackChordList(list, 48, 96, out), 18);
    EXPECT_EQ(out[0] * 256 + out[1], 384);
}

TEST(ChordPacking, CodesFollowTheParsedIntervals) {
    const auto names = Names({"CM7", "Dm7", "Bbsus4", "N/C", "F#dim", "D"});
    ParsedChordList list;
    BuildChordList(list, 6, kCell, names);
    std::array<std::uint8_t, 64> out{};
    ASSERT_EQ(PackChordList(list, 96, 96, out), 36);
    std::string codes;
    for (int i = 0; i < 6; ++i)
        codes += std::string(reinterpret_cast<const char*>(out.data() + 6 * i + 2), 4) + " ";
    EXPECT_EQ(codes, "CMPS DmPs bMPd NoCd gmPd DMPd ");
}

TEST(ChordPacking, NeverWritesPastTheBufferAndKeepsLongChordsWhole) {
    // 900 alternating chords cannot all fit 4096 bytes.
    std::vector<ChordNameEntry> names;
    for (int i = 0; i < 1800; ++i)
        names.push_back(Names({i % 2 ? "C" : "G"})[0]);
    ParsedChordList list;
    BuildChordList(list, 1800, kCell, names);
    // 1800 alternating cells would give 1800 chords, but the list stops at kMaxChords.
    ASSERT_EQ(list.chords.size(), static_cast<std::size_t>(ParsedChordList::kMaxChords));
    // 16 extra bytes of 0xEE past the span show any write beyond it.
    std::vector<std::uint8_t> out(kHarmonyStructureBytes + 16, 0xEE);
    const int n = PackChordList(list, 96, 96, std::span(out).first(kHarmonyStructureBytes));
    // 682 entries take 4092 bytes and leave room for the two-byte end mark; a 683rd entry would
    // need 4098.
    EXPECT_EQ(n, 682 * 6);
    EXPECT_EQ(out[static_cast<std::size_t>(n)], 0);
    EXPECT_EQ(out[static_cast<std::size_t>(n) + 1], 0);
    EXPECT_EQ(out[kHarmonyStructureBytes], 0xEE);

    // 1800 equal cells: 345,600 ticks, split into full entries and a rest.
    std::vector<ChordNameEntry> same(1800, Names({"Dm"})[0]);
    ParsedChordList one;
    BuildChordList(one, 1800, kCell, same);
    ASSERT_EQ(one.chords.size(), 1u);
    const int m = PackChordList(one, 96, 96, std::span(out).first(kHarmonyStructureBytes));
    long long total = 0;
    // 345,600 ticks cannot fit one two-byte length, so the chord is split into several entries,
    // each of nonzero length, whose lengths sum to the whole.
    for (int i = 0; i < m; i += 6) {
        const int len = out[static_cast<std::size_t>(i)] * 256 + out[static_cast<std::size_t>(i) + 1];
        EXPECT_GT(len, 0);
        total += len;
    }
    EXPECT_EQ(total, 1800LL * kCell);
    // Exactly 65,536 ticks is no end mark either.
    ParsedChordList wrap;
    // 256 cells of 256 ticks total exactly 65,536, one more than two bytes hold, so two entries
    // are needed.
    BuildChordList(wrap, 256, 256, same);
    ASSERT_EQ(PackChordList(wrap, 96, 96, out), 12);
    EXPECT_EQ(out[0] * 256 + out[1] + out[6] * 256 + out[7], 65536);
    // A chord that scales to nothing is left out rather than ending the list.
    EXPECT_EQ(PackChordList(one, 96, 0, out), 0);
    // A seven-byte span cannot hold one entry plus the end mark, so no entry is written.
    EXPECT_EQ(PackChordList(list, 96, 96, std::span(out).first(7)), 0);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
