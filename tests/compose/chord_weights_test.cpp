/*
 * Tests how chord weights are combined with the key's scale weights, how the weight table is read
 * and transposed, how pitches are stepped or folded onto weights and part ranges, how tension
 * changes a pitch, how tempi map to classes, and how knowledge text is cut into tokens. The
 * helpers ScaleRow, Rotated, AllTableCodes and CheckChord build expected values without calling
 * the code under test, so the big sweep can check every code, key, scale and offset against them.
 * Each test starts from the StyleFixture state in WorkingStyle and TheKnowledgeBase. Sink() counts
 * reported messages. The test that edits the shared table text rebuilds it before it ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compose/chord_record.h"
#include "compose/chord_weight_table.h"
#include "compose/chord_weights.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/knowledge_text.h"
#include "core/utilities.h"
#include "tests/compose/compose_test_util.h"
#include "tests/support/test_support.h"

using compose_test::Chord;
using compose_test::Combined;
using compose_test::Text;
using compose_test::Weights;
using testing_support::Sink;

namespace {

// Adds no members: each test gets only the StyleFixture state.
class ChordWeights : public compose_test::StyleFixture {};

// The scale rows, written out apart from the code under test: major, minor.
std::pair<std::string, std::string> ScaleRow(int scale) {
    // Scale number to the pair (key 1 row, key 2 row). The digit at index p is the weight of pitch
    // class p, and an empty second row means both keys share the first.
    static const std::map<int, std::pair<std::string, std::string>> rows = {
        {1, {"919299192929", "919295555929"}},
        {2, {"900099090009", ""}},
        {3, {"900099090009", ""}},
        {4, {"909009090900", ""}},
        {5, {"909909099009", ""}},
        {6, {"919959199595", "919957777595"}},
        {7, {"929299292929", "929295555929"}},
        {8, {"959398696897", ""}},
        {9, {"009090090909", ""}},
        {10, {"990099099009", ""}},
        {12, {"909090909090", ""}},
        {13, {"990009099000", ""}},
        {14, {"909099909099", ""}},
        {15, {"990099099009", ""}},
        {16, {"900990990990", ""}},
        {17, {"909099090990", ""}},
        {18, {"909090990909", ""}},
        {19, {"990990990990", ""}},
        {20, {"909900000099", ""}},
        {21, {"909099009909", ""}},
        {22, {"990909090909", "909099009990"}},
        {24, {"990090909099", ""}},
    };
    auto it = rows.find(scale);
    // Scale numbers without a row fall back to the row of scale 1.
    if (it == rows.end()) it = rows.find(1);
    auto row = it->second;
    // Filling in the second row lets callers take either key without a check.
    if (row.second.empty()) row.second = row.first;
    return row;
}

// Digits rotated up by k semitones: the digit of class p moves to p + k.
std::string Rotated(const std::string& digits, int k) {
    // Every index is written once, because adding k mod 12 permutes 0..11. For example, k = 2
    // moves the digit of class 0 to index 2 and the digit of class 11 to index 1.
    std::string out(12, '?');
    for (int p = 0; p < 12; ++p)
        out[(p + k) % 12] = digits[p];
    return out;
}

// Same order as the table: index i in AllTableCodes is the table index of that code.
constexpr char kRoots[] = "CdDeEFgGaAbB";

// The root varies slowest and the seventh letter fastest, giving 12 * 3 * 3 * 6 = 648 codes.
std::vector<std::string> AllTableCodes() {
    std::vector<std::string> codes;
    for (char r : std::string(kRoots))
        for (char t : std::string("Mm4"))
            for (char f : std::string("PAd"))
                for (char s : std::string("Ssdo69"))
                    codes.push_back(std::string{r, t, f, s});
    return codes;
}

}  // namespace

TEST_F(ChordWeights, WorkedExamples) {
    // Combined keeps the four code letters and follows them with twelve combined digits.
    EXPECT_EQ(Combined("CMPS"), "CMPS905095090509");
    // No chord: the letters become "xxxx" and the digits equal ScaleRow(1).first unchanged.
    EXPECT_EQ(Combined("NoCd"), "xxxx919299192929");
    // D F# A C: F# lies outside scale 1; a fourth up still leaves it at 1, a
    // fifth up covers the chord.
    EXPECT_EQ(Combined("DMPs"), "DMPs909050950905");
    // e G b: neither rotation covers it, so the scale is used unrotated.
    EXPECT_EQ(Combined("eMPd"), "eMPd505755090575");
    // The same chord in scale 2 takes the plain row, so F# weighs differently than above.
    WorkingStyle.scale = 2;  // no rotation outside scales 1 and 7
    EXPECT_EQ(Combined("DMPs"), "DMPs900055050005");

    WorkingStyle.scale = 1;
    WorkingStyle.keyOffset = 2;
    // With key offset 2, the row "919299192929" moves up two classes: the digit of class 0 lands
    // on index 2, and class 10's '2' and class 11's '9' wrap to indices 0 and 1, giving
    // "299192991929".
    EXPECT_EQ(Combined("NoCd"), "xxxx299192991929");
    EXPECT_EQ(Sink().Count(), 0u);
    // 62 is D, the root of DMPS, so it is usable, while 63 is not.
    EXPECT_TRUE(IsPitchUsableOverChord(WorkingStyle, 62, "DMPS"));
    EXPECT_FALSE(IsPitchUsableOverChord(WorkingStyle, 63, "DMPS"));
}

TEST_F(ChordWeights, CodesOutsideTheTableStillWeigh) {
    // No third or no fifth: the table leaves these out, and all-zero weights
    // would leave the writers no usable pitch.
    EXPECT_EQ(Combined("CoCd"), "CoCd905055050505");
    // 'C' is not one of the fifth letters P, A or d of the table, yet the digits still come out
    // non-zero.
    EXPECT_EQ(Combined("GMCs"), "GMCs505059090509");
    // A code without a root letter weighs as the scale, like "NoCd".
    EXPECT_EQ(Combined("XMPs"), "xxxx919299192929");
    // A root letter N weighs like "NoCd" whatever the other letters are.
    EXPECT_EQ(Combined("N4Ad"), "xxxx919299192929");

    // The table is there from start-up; even cleared, lookups stay right.
    ASSERT_EQ(std::string(TheKnowledgeBase.chordWeights, 16), "CMPS900090090004");
    // Zeroing the shared table text does not change what Combined returns for CMPS.
    std::memset(TheKnowledgeBase.chordWeights, 0, sizeof TheKnowledgeBase.chordWeights);
    EXPECT_EQ(Combined("CMPS"), "CMPS905095090509");
    // The text is rebuilt first, so the edit below starts from the built table.
    BuildChordCodeTable(TheKnowledgeBase.chordWeights);
    // Entries are 16 characters plus "|\r\n", so offset 19 is the second entry, "CMPs". Renaming
    // it makes the lookup fail to find CMPs.
    std::memcpy(TheKnowledgeBase.chordWeights + 19, "xxxx", 4);  // an edited table is scanned
    ScaleString out{};
    LookUpChordWeights("CMPs", out);
    // out was zero-initialised, and its letters staying '\0' shows the lookup left it untouched.
    EXPECT_EQ(Text(out).substr(0, 4), std::string(4, '\0'));
    // Puts the built text back so that later tests read the usual table.
    BuildChordCodeTable(TheKnowledgeBase.chordWeights);
}

TEST_F(ChordWeights, RotationsAndTransposition) {
    const ScaleString in = Weights("xxxx123456789012");
    ScaleString out, step = in;
    for (int n = 0; n <= 12; ++n) {
        // Rotating by n must equal n single upward rotations and must move each digit up n mod 12
        // classes. At n = 12 the input comes back, and the letters never move.
        RotateWeightsBy(out, in, n);
        EXPECT_EQ(Text(out), Text(step)) << n;
        EXPECT_EQ(Text(out).substr(4), Rotated("123456789012", n % 12));
        ScaleString next;
        RotateWeightsUp(next, step);
        step = next;
    }
    RotateWeightsBy(out, in, -1);
    // Minus one moves every digit down a class: class 1's '2' lands on class 0, and class 0's '1'
    // wraps to class 11.
    EXPECT_EQ(Text(out), "xxxx234567890121");

    // Transposing a chord's entry gives the entry of the moved root.
    const std::vector<std::string> codes = AllTableCodes();
    for (const std::string& code : codes) {
        char entry[16];
        // BuildChordWeightEntry writes 16 characters with no terminator, so entries are always
        // read with an explicit length.
        BuildChordWeightEntry(code.c_str(), entry);
        for (int n : {1, 5, 11, 12, 25, -3}) {
            ScaleString w = Weights(std::string_view(entry, 16));
            // Transposing must turn the entry of a root into the entry of the moved root.
            TransposeWeights(w, n);
            std::string moved = code;
            // Negative steps are made positive before indexing. For example, n = -3 gives (-3 %
            // 12) + 12 = 9, so C moves to kRoots[9], 'A', and n = 25 moves it one class.
            moved[0] = kRoots[(RootLetterToPitchClass(code[0]) + ((n % 12) + 12)) % 12];
            char expected[16];
            BuildChordWeightEntry(moved.c_str(), expected);
            ASSERT_EQ(Text(w), std::string(expected, 16)) << code << " " << n;
        }
    }

    // "Scale Notes" from a file: non-digits count as '0'; "REM" keeps its key.
    std::memcpy(WorkingStyle.scaleNotes,
                "xxxx9z9?99\xff"
                "90909",
                16);
    // Scale 11 reads scaleNotes, and any non-digit counts as '0'. "9z9?99\xff90909" reads as
    // 9,0,9,0,9,9,0,9,0,9,0,9.
    GetScaleWeights(WorkingStyle, 11, out);
    EXPECT_EQ(Text(out), "xxxx909099090909");
    WorkingStyle.keyOffset = 3;
    std::memcpy(WorkingStyle.scaleNotes, "REM9009009009009", 16);
    // Text starting with "REM" is returned as stored, so key offset 3 is not applied to it.
    GetScaleWeights(WorkingStyle, 11, out);
    EXPECT_EQ(Text(out), "REM9009009009009");
    WorkingStyle.keyOffset = -21;  // (offset + 24) mod 12 = 3
    // Scale 2's row "900099090009" rotated by 3 gives "009900099090".
    GetScaleWeights(WorkingStyle, 2, out);
    EXPECT_EQ(Text(out), "xxxx009900099090");
}

// What is wrong with one chord in one scale, or an empty text. The scale
// digits in use are the plain row or, for scales 1 and 7, a rotation that
// covers the chord.
std::string CheckChord(const std::string& code, const std::string (&scales)[3], bool rotates) {
    // Semitones above the root for each third letter and each fifth letter.
    static const std::map<char, int> thirds = {{'M', 4}, {'m', 3}, {'4', 5}};
    static const std::map<char, int> fifths = {{'P', 7}, {'A', 8}, {'d', 6}};
    ChordRecord c = Chord(code);
    // The chord's upper tones must sit in 60..83. The seventh may be 0, but only when the code's
    // last letter is 'd'.
    if (c.third < 60 || c.third > 83) return "third";
    if (c.seventh != 0 && (c.seventh < 60 || c.seventh > 83)) return "seventh";
    if ((c.seventh == 0) != (code[3] == 'd')) return "seventh missing";
    if (c.root != 60 + RootLetterToPitchClass(code[0])) return "root";
    if (c.fifth != c.root + fifths.at(code[2])) return "fifth";
    if (c.third % 12 != (c.root + thirds.at(code[1])) % 12) return "third interval";
    // The bass sits two octaves below the root.
    if (c.bass != c.root - 24) return "bass";

    // Pitch classes of root, third and fifth. The covers lambda counts a digit below '5' as not
    // covering.
    const int triad[3] = {c.root % 12, c.third % 12, c.fifth % 12};
    auto covers = [&](const std::string& digits) {
        for (int pc : triad)
            if (digits[pc] < '5') return false;
        return true;
    };
    const std::string* inUse = &scales[0];
    // Only rotating scales try another row: first the row a fourth up, then a fifth up. If neither
    // covers the triad, the plain row stays in use, as in the "eMPd" example.
    if (rotates && !covers(scales[0])) {
        if (covers(scales[1])) {
            inUse = &scales[1];
        } else if (covers(scales[2])) {
            inUse = &scales[2];
        }
    }
    ScaleString w;
    GetChordScaleWeights(WorkingStyle, code.c_str(), w);
    if (std::string(w.text, 4) != code) return "letters";
    for (int pc = 0; pc < 12; ++pc) {
        char d = w.text[4 + pc];
        if (d < '0' || d > '9') return "not a digit";
        // A class weighing 0 in the scale in use must stay 0 in the combined weights.
        if ((*inUse)[pc] == '0' && d != '0') return "outside the scale";
    }
    for (int pc : triad)
        if ((*inUse)[pc] >= '4' && w.text[4 + pc] != '9') return "triad tone below 9";
    return "";
}

// Every chord of the table in every key, scale and mode: the record's tones
// and the combined weights keep their invariants.
TEST_F(ChordWeights, AllCodesKeysScalesAndModes) {
    // The sweep covers 648 codes, 2 keys, 24 scales and 12 offsets.
    const std::vector<std::string> codes = AllTableCodes();
    // Scale 11 reads these notes, and the expected row for scale 11 below is the same digits.
    std::memcpy(WorkingStyle.scaleNotes, "xxxx909909099009", 16);
    for (int key : {1, 2}) {
        WorkingStyle.key = key;
        for (int scale = 1; scale <= 24; ++scale) {
            WorkingStyle.scale = scale;
            for (int k = 0; k < 12; ++k) {
                WorkingStyle.keyOffset = k;
                auto row = ScaleRow(scale);
                // Key 1 takes the first row and key 2 the second. Scale 11 always takes the notes
                // set above.
                std::string base = scale == 11 ? "909909099009" : key == 1 ? row.first : row.second;
                const std::string digits = Rotated(base, k);
                ScaleString s;
                GetScaleWeights(WorkingStyle, scale, s);
                ASSERT_EQ(Text(s), "xxxx" + digits) << scale << " " << k << " " << key;

                // The plain row, the row rotated a fourth up, and the row rotated a fifth up,
                // which is the order CheckChord tries them in.
                const std::string scales[3] = {digits, Rotated(digits, 5), Rotated(digits, 7)};
                for (const std::string& code : codes) {
                    std::string fault = CheckChord(code, scales, scale == 1 || scale == 7);
                    ASSERT_EQ(fault, "")
                        << code << " scale " << scale << " key " << key << " offset " << k;
                }
            }
        }
    }
    // The whole sweep must report nothing.
    EXPECT_EQ(Sink().Count(), 0u);
}

TEST_F(ChordWeights, StepsToWeights) {
    ChordRecord c7 = Chord("CMPs");
    // Over CMPs in scale 1 only C, E and G weigh 6 or more: each call lands
    // one step past the next of them.
    EXPECT_EQ(StepPitchToC7Scale(WorkingStyle, 61, 1), 65);
    EXPECT_EQ(StepPitchToC7Scale(WorkingStyle, 65, 1), 68);
    EXPECT_EQ(StepPitchToC7Scale(WorkingStyle, 68, 1), 73);
    // Downward it works the same way: from 66 the next such pitch below is 64, and the call lands
    // at 63.
    EXPECT_EQ(StepPitchToC7Scale(WorkingStyle, 66, -1), 63);
    // 61 moves to 62 going up and to 60 going down.
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 61, 1), 62);
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 61, -1), 60);
    // Pitch 0 comes back as 0.
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 0, 1), 0);
    std::memcpy(WorkingStyle.scaleNotes, "xxxx999999909999", 16);  // no G
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 127, -1), 126);
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 127, 1), 127);
    // A step of -2 passes two pitches of the scale: 7 to 6 to 5.
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 7, -2), 5);
    std::memcpy(WorkingStyle.scaleNotes, "xxxx000000000000", 16);
    // When no class has weight, the search runs to the MIDI bounds: 0 going down and 127 going up.
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 60, -1), 0);
    EXPECT_EQ(StepPitchToKeyScale(WorkingStyle, 60, 1), 127);
    // With threshold 9, the first CMPs pitch above 61 is E at 64. With threshold 5 going down, it
    // is C at 60.
    EXPECT_EQ(StepPitchToChordWeight(WorkingStyle, c7, 61, 1, 9), 64);
    EXPECT_EQ(StepPitchToChordWeight(WorkingStyle, c7, 61, -1, 5), 60);
    EXPECT_EQ(StepPitchToChordWeight(WorkingStyle, c7, 0, 1, 5), 0);

    WorkingStyle.melody[kPartBass].lowerLimit = 30;
    WorkingStyle.melody[kPartBass].upperLimit = 62;
    // With the bass range 30..62, both traces return 60.
    EXPECT_EQ(StepPitchToChordWeightInRange(WorkingStyle, c7, 61, 1, 9, kPartBass), 60);
    EXPECT_EQ(StepPitchToChordWeightInRange(WorkingStyle, c7, 59, 1, 9, kPartBass), 60);
    // 0 counts as inside the range even though the lower limit is 30.
    EXPECT_TRUE(IsInPartRange(WorkingStyle, 0, kPartBass));
    EXPECT_FALSE(IsInPartRange(WorkingStyle, 63, kPartBass));
    int p = 11;
    // 11 is replaced by 0 and the call returns true, while 29 is left as it was and the call
    // returns false.
    EXPECT_TRUE(ClampToPartRange(WorkingStyle, p, kPartBass));
    EXPECT_EQ(p, 0);
    p = 29;
    EXPECT_FALSE(ClampToPartRange(WorkingStyle, p, kPartBass));
    EXPECT_EQ(p, 29);

    SeedRandomWith(5);
    for (int i = 0; i < 50; ++i) {
        int r = RandomChordScalePitch(WorkingStyle, "CMPs");
        // Every draw lies in 73..84 and has the class of C, E or G.
        ASSERT_TRUE(r >= 73 && r <= 84);
        EXPECT_TRUE(r % 12 == 0 || r % 12 == 4 || r % 12 == 7) << r;
        // Only classes 4 and 8 hold '9' in these digits, so only those pitches are drawn.
        int top = RandomTopWeightPitch(Weights("xxxx515191519151"));
        EXPECT_TRUE(top == 4 || top == 8) << top;
    }
}

TEST_F(ChordWeights, StepsAndFoldsEndOnHostileInput) {
    std::memcpy(WorkingStyle.scaleNotes, "xxxx000000000000", 16);
    std::vector<ChordRecord> chords = {Chord("CMPs"), Chord("NoCd")};
    // The ranges include inverted, empty, negative, above-MIDI, single-pitch and full ranges.
    const std::vector<std::pair<int, int>> ranges = {{60, 40},   {50, 50}, {0, 0},     {-100, -90},
                                                     {500, 600}, {40, 80}, {127, 127}, {0, 127}};
    // Scale 11 reads the all-zero notes, and scale 1 uses its own row.
    for (int scale : {11, 1}) {
        WorkingStyle.scale = scale;
        for (int pitch = -1000; pitch <= 1000; pitch += 11) {
            auto inMidi = [&](int r) { return r >= 0 && r <= 127; };
            // Steps of INT_MIN and INT_MAX must still give a pitch in 0..127.
            for (int step : {-3, -1, 0, 1, 2, INT_MIN, INT_MAX}) {
                ASSERT_TRUE(inMidi(StepPitchToKeyScale(WorkingStyle, pitch, step)))
                    << pitch << " " << step;
                ASSERT_TRUE(inMidi(StepPitchToC7Scale(WorkingStyle, pitch, step)))
                    << pitch << " " << step;
                for (const ChordRecord& c : chords)
                    for (int threshold : {0, 5, 9, 10}) {
                        ASSERT_TRUE(inMidi(
                            StepPitchToChordWeight(WorkingStyle, c, pitch, step, threshold)));
                        // Part indices include 99 and -5, which are not valid part numbers.
                        for (int part : {int{kPartMelody}, 0, 99, -5})
                            ASSERT_TRUE(inMidi(StepPitchToChordWeightInRange(
                                WorkingStyle, c, pitch, step, threshold, part)));
                    }
            }
            for (auto [low, high] : ranges) {
                WorkingStyle.melody[kPartHarmony].lowerLimit = low;
                WorkingStyle.melody[kPartHarmony].upperLimit = high;
                int p = pitch;
                FoldIntoPartRange(WorkingStyle, kPartHarmony, p);
                // Pitches below 1 come back unchanged from the fold, and all others end up in
                // 0..127.
                ASSERT_TRUE(pitch < 1 ? p == pitch : inMidi(p))
                    << pitch << " " << low << " " << high;
                p = pitch;
                ClampToPartRange(WorkingStyle, p, kPartHarmony);
                ASSERT_TRUE(inMidi(p));
            }
        }
    }
    // Zero weights leave the random pickers bounded.
    int r = RandomChordScalePitch(WorkingStyle, "CMPs");
    EXPECT_TRUE(r >= 73 && r <= 84);
    // Even with every weight 0, the picker returns a non-negative pitch.
    EXPECT_EQ(RandomTopWeightPitch(Weights("xxxx000000000000")) >= 0, true);
}

TEST_F(ChordWeights, PartRangeFolding) {
    WorkingStyle.melody[kPartMelody].lowerLimit = 48;
    WorkingStyle.melody[kPartMelody].upperLimit = 84;
    for (int pitch = 1; pitch <= 127; ++pitch) {
        int p = pitch;
        FoldIntoPartRange(WorkingStyle, kPartMelody, p);
        // A range of three octaves keeps the pitch class of every pitch from 1 to 127.
        ASSERT_TRUE(p >= 48 && p <= 84 && p % 12 == pitch % 12) << pitch;
    }
    int rest = 0;
    // Pitch 0 is left as 0.
    FoldIntoPartRange(WorkingStyle, kPartMelody, rest);
    EXPECT_EQ(rest, 0);

    // A narrow range folds by random steps, so the class is not kept.
    WorkingStyle.melody[kPartMelody].lowerLimit = 60;
    WorkingStyle.melody[kPartMelody].upperLimit = 70;
    std::set<int> classes;
    for (int seed = 0; seed < 40; ++seed) {
        SeedRandomWith(seed);
        int p = 30;
        FoldIntoPartRange(WorkingStyle, kPartMelody, p);
        // From below, the pitch ends at the low edge 60..62, and from above at the high edge
        // 68..70.
        ASSERT_TRUE(p >= 60 && p <= 62) << p;
        classes.insert(p % 12);
        p = 100;
        FoldIntoPartRange(WorkingStyle, kPartMelody, p);
        ASSERT_TRUE(p >= 68 && p <= 70) << p;
    }
    // Over 40 seeds more than one class shows up.
    EXPECT_GT(classes.size(), 1u);
}

TEST_F(ChordWeights, Tension) {
    ChordRecord c7 = Chord("CMPs");
    ChordRecord triad = Chord("CMPd");
    MelodySettings& part = WorkingStyle.melody[kPartMelody];
    part.tension = 0;
    // Tension 0 returns the pitch unchanged.
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 70, 96, kPartMelody), 64);
    part.tension = 2;  // jazz: the ninth, the seventh, the sixth, the first near one
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 63, 96, kPartMelody), 62);
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 71, 96, kPartMelody), 70);
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 66, 96, kPartMelody), 69);
    // 80 is not near enough to any of these tones, so the call returns 64.
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 80, 96, kPartMelody), 64);
    part.tension = 1;  // blue notes, only on short notes
    part.dissonance = 1;
    // At length 192 the note stays 60, and at length 96 it becomes 63.
    EXPECT_EQ(ApplyTension(WorkingStyle, 60, 0, triad, 61, 192, kPartMelody), 60);
    EXPECT_EQ(ApplyTension(WorkingStyle, 60, 0, triad, 61, 96, kPartMelody), 63);
    EXPECT_EQ(ApplyTension(WorkingStyle, 70, 0, c7, 69, 96, kPartMelody),
              70);  // the minor seventh stays
    int lowered = 0;
    SeedRandomWith(3);
    // Over 200 seeded calls the result is 74 in more than 60 and fewer than 140 of them, so the
    // choice is random.
    for (int i = 0; i < 200; ++i)
        lowered += ApplyTension(WorkingStyle, 72, 0, triad, 75, 96, kPartMelody) == 74;
    EXPECT_GT(lowered, 60);
    EXPECT_LT(lowered, 140);
    // Part 42 does not exist, so the pitch is returned unchanged.
    EXPECT_EQ(ApplyTension(WorkingStyle, 64, 0, c7, 70, 96, 42), 64);  // no such part

    // The check goes by pitch class: 63 and 10 are classes 3 and 10, and 64 is class 4.
    EXPECT_TRUE(IsFlatDegree(63));
    EXPECT_TRUE(IsFlatDegree(10));
    EXPECT_FALSE(IsFlatDegree(64));
}

TEST_F(ChordWeights, TempoClasses) {
    // From 30 to 169 bpm each class spans 20 bpm. Below 30, negatives included, the class is 8,
    // and 170 gives class 4.
    const std::vector<std::pair<int, int>> bounds = {
        {0, 8},   {29, 8},  {30, 7},  {49, 7},  {50, 6},  {69, 6},  {70, 5},  {89, 5},  {90, 4},
        {109, 4}, {110, 3}, {129, 3}, {130, 2}, {149, 2}, {150, 1}, {169, 1}, {170, 4}, {-5, 8}};
    for (auto [bpm, cls] : bounds)
        EXPECT_EQ(TempoToClass(bpm), cls) << bpm;
    // Classes 1..8 survive a round trip, and out-of-range classes give 100 bpm.
    for (int cls = 1; cls <= 8; ++cls)
        EXPECT_EQ(TempoToClass(ClassToTempo(cls)), cls);
    EXPECT_EQ(ClassToTempo(0), 100);
    EXPECT_EQ(ClassToTempo(9), 100);
}

TEST_F(ChordWeights, KnowledgeTokens) {
    // '|' ends a token, and spaces, CR and LF are left out: "1 2|" reads as "12" and "3 4\r\n5|"
    // as "345".
    const char text[] = "1 2|\r\n3 4\r\n5|\r\n|abc";
    char token[8];
    int length = -1, position = 0;
    EXPECT_FALSE(ReadKnowledgeToken(text, token, sizeof token, length, position));
    EXPECT_EQ(std::string(token), "12");
    EXPECT_FALSE(ReadKnowledgeToken(text, token, sizeof token, length, position));
    EXPECT_EQ(std::string(token), "345");
    EXPECT_EQ(length, 3);
    // "\r\n|" yields an empty token of length 0.
    EXPECT_FALSE(ReadKnowledgeToken(text, token, sizeof token, length, position));
    EXPECT_EQ(length, 0);
    // At the end the last gathered character is dropped.
    EXPECT_TRUE(ReadKnowledgeToken(text, token, sizeof token, length, position));
    EXPECT_EQ(std::string(token), "ab");
    // Once the text has ended, each further call returns true with length 0.
    EXPECT_TRUE(ReadKnowledgeToken(text, token, sizeof token, length, position));
    EXPECT_EQ(length, 0);

    // A token longer than the buffer is cut, and its rest still consumed.
    const char longText[] = "abcdefghij|k|";
    position = 0;
    // A buffer of 4 holds three characters and the terminator. Position 11 is just past the '|' at
    // index 10.
    EXPECT_FALSE(ReadKnowledgeToken(longText, token, 4, length, position));
    EXPECT_EQ(std::string(token), "abc");
    EXPECT_EQ(position, 11);

    position = 0;
    // Skipping one entry reaches the same position as reading it.
    EXPECT_TRUE(SkipKnowledgeEntries(longText, 1, position));
    EXPECT_EQ(position, 11);
    // The text ends first: the caller is told, and nothing is shown.
    EXPECT_FALSE(SkipKnowledgeEntries(longText, 5, position));
    // Only "k|" remains, so the call returns false and stops at 13, the end of the text.
    EXPECT_EQ(position, 13);
    EXPECT_EQ(Sink().Count(), 0u);
}
