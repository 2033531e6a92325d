// Worked examples of the chord-progression generator and the chord timeline:
// the short fixed form, one chord per bar, refused block lengths and counts,
// pattern searches that find nothing, the closing tonic, the replay of a
// layout and the key-change points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/composition.h"
#include "core/utilities.h"
#include "tests/compose/progression_test_util.h"
#include "tests/support/test_support.h"

namespace {

using compose_test::BlockChords;
using compose_test::PlacedChord;
using compose_test::ProgressionFixture;

// Each Sink text counts once, however often it contains the fragment.
int CountBoxes(const std::string& text) {
    int n = 0;
    for (const std::string& box : testing_support::Sink().Texts())
        n += box.find(text) != std::string::npos;
    return n;
}

// UseStyle sets a working style on the shipped knowledge-base files, as a tune would be set up.
class ChordProgression : public ProgressionFixture {
protected:
    // A style on the shipped files in a metre, set up as a tune would be.
    void UseStyle(int metre, bool minor = false) {
        WorkingStyle.timeSignature = metre;
        SetFieldText(WorkingStyle.knowledgeBase, "PATTERN.DB");
        SetFieldText(WorkingStyle.resolutionKnowledgeBase, "RESOLUT.DB");
        WorkingStyle.chordGenerationMethod = 0;
        WorkingStyle.chordProgression = 3;
        WorkingStyle.chordsInBlock = 0;
        WorkingStyle.blockLength = 0;
        WorkingStyle.onChord = 0;
        if (minor)
            SetupMinorKey();
        else
            SetupMajorKey();
        // A fatal assertion in this helper returns only from the helper, so callers continue even
        // if loading fails.
        ASSERT_EQ(LoadKnowledgeBase(TheComposition.style), 1);
        // Clearing after the load means each test counts only the reports its own steps make.
        testing_support::Sink().Clear();
    }
};

TEST_F(ChordProgression, ShortFixedFormPlaysThreeBlocksTwiceWithTonicBlocksInEveryMetre) {
    // Indexed by metre value. 768 and 576 are two bars of 4/4 and 3/4 at 96 ticks a quarter; 336
    // is one bar of 7/8.
    const int expected[3] = {768, 576, 336};
    for (int metre : {kMetre44, kMetre34, kMetre78}) {
        for (int seed = 1; seed <= 10; ++seed) {
            UseStyle(metre);
            // Progression 7 is the short fixed form: three blocks, each played twice.
            WorkingStyle.chordProgression = 7;
            SeedRandomWith(seed);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            ASSERT_EQ(TheComposition.info.blockCount, 3);
            EXPECT_EQ(compose_test::Snapshot().sequence, (std::vector<int>{1, 1, 2, 2, 3, 3}));
            for (int b = 0; b < 2; ++b) {
                const int* chart = TheComposition.info.TimeChart(b);
                int slots = 0;
                // The time chart ends at its first zero; each slot holds one chord of the block.
                while (chart[slots] != 0)
                    ++slots;
                const std::vector<PlacedChord> chords = BlockChords(TheComposition, b);
                ASSERT_EQ(static_cast<int>(chords.size()), slots) << metre << " " << seed;
                for (const PlacedChord& c : chords) {
                    EXPECT_EQ(c.code, "CMPS");
                    EXPECT_EQ(c.length, expected[metre]);
                }
            }
            EXPECT_FALSE(BlockChords(TheComposition, 2).empty());
            EXPECT_EQ(testing_support::Sink().Count(), 0u);
        }
    }
}

TEST_F(ChordProgression, OneChordPerBarWithGeneratedChartsGivesFourOneBarChordsPerBlock) {
    for (int metre : {kMetre44, kMetre34, kMetre78}) {
        UseStyle(metre);
        WorkingStyle.chordsInBlock = 1;
        WorkingStyle.blockLength = 4;
        WorkingStyle.tuneLength = 40;
        SeedRandomWith(metre + 3);
        TheComposition.info.Reset();
        GenerateChordProgression(TheComposition);
        // The tune length of 40 gives 38 bars, 9 blocks of 4, halved because each block plays
        // twice: 4.
        ASSERT_EQ(TheComposition.info.blockCount, 4);  // (38 / 4) / 2
        EXPECT_EQ(compose_test::Snapshot().sequence, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
        for (int b = 0; b < 4; ++b) {
            const std::vector<PlacedChord> chords = BlockChords(TheComposition, b);
            ASSERT_EQ(chords.size(), 4u) << metre << " block " << b;
            for (const PlacedChord& c : chords)
                EXPECT_EQ(c.length, TicksPerBar(metre));
        }
        // Four-chord cadences exist in the shipped file: the last block is one.
        EXPECT_NE(BlockChords(TheComposition, 3)[0].code + BlockChords(TheComposition, 3)[3].code,
                  "CMPSCMPS");
        EXPECT_EQ(testing_support::Sink().Count(), 0u);
    }
}

TEST_F(ChordProgression, RefusedBlockLengthIsReportedAndBlocksStillGetChartsFromTheFiles) {
    UseStyle(kMetre44);
    WorkingStyle.blockLength = 2;
    WorkingStyle.chordsInBlock = 2;
    WorkingStyle.tuneLength = 32;
    SeedRandomWith(5);
    TheComposition.info.Reset();
    GenerateChordProgression(TheComposition);
    // The refused length is reported, yet generation goes on and every block still gets chords.
    EXPECT_GE(CountBoxes("Invalid chord block length!"), 1);
    ASSERT_GE(TheComposition.info.blockCount, 1);
    for (int b = 0; b < TheComposition.info.blockCount; ++b)
        EXPECT_FALSE(BlockChords(TheComposition, b).empty()) << b;
    EXPECT_GT(BuildChordTimeline(TheComposition), 0);
}

TEST_F(ChordProgression, BlockCountsOutsideOneTo200AreReportedAndKeptInRange) {
    // Too short: one block, a cadence only, then the tonic.
    UseStyle(kMetre34);
    WorkingStyle.chordsInBlock = 1;
    // Five bars in 3/4 with one chord per block is too short, so one cadence block is played
    // twice.
    WorkingStyle.tuneLength = 5;
    SeedRandomWith(9);
    TheComposition.info.Reset();
    GenerateChordProgression(TheComposition);
    EXPECT_EQ(CountBoxes("Invalid chord pattern!"), 1);
    ASSERT_EQ(TheComposition.info.blockCount, 1);
    EXPECT_EQ(compose_test::Snapshot().sequence, (std::vector<int>{1, 1}));
    const std::vector<PlacedChord> cadence = BlockChords(TheComposition, 0);
    ASSERT_FALSE(cadence.empty());
    BuildChordTimeline(TheComposition);
    // Each play of the cadence block adds its chords, and the closing tonic adds one.
    EXPECT_EQ(TheComposition.info.chordCount, 2 * static_cast<int>(cadence.size()) + 1);

    // Too long: 200 blocks; the chord list stops at 999 with one report and
    // still ends on the tonic.
    testing_support::Sink().Clear();
    // 2000 bars would exceed kMaxBlocks; the block count is capped and the chord list stops at
    // kMaxChords with one report.
    WorkingStyle.tuneLength = 2000;
    TheComposition.info.Reset();
    GenerateChordProgression(TheComposition);
    EXPECT_EQ(TheComposition.info.blockCount, kMaxBlocks);
    EXPECT_LE(TheComposition.info.blockSequenceLength, kMaxBlockSequence);
    BuildChordTimeline(TheComposition);
    ASSERT_EQ(TheComposition.info.chordCount, kMaxChords);
    EXPECT_EQ(CountBoxes(kComposeInfoErrorText), 1);
    EXPECT_EQ(std::string(TheComposition.info.chords[kMaxChords - 1]->code.text, 4), "CMPS");
    // The last slot still holds the closing tonic, two bars of 3/4.
    EXPECT_EQ(TheComposition.info.chords[kMaxChords - 1]->length, 576);
}

TEST_F(ChordProgression, PatternSearchWithoutEntriesFromTheChordGivesTheTonicAfter4000Tries) {
    WorkingStyle.chordProgression = 1;
    WorkingKeySetup.tonicChord.Set("CMPS");
    ReadLog unheard;
    // Pattern text only: one entry from DmPs and one from GMPs, none from EmPs.
    LoadKnowledgeTexts("DmPsGMPs120|\r\nGMPsCMPS120|\r\n", "", "", "", unheard);
    char out[4];
    SeedRandomWith(77);
    NextChordFromPatterns(WorkingStyle, "DmPs", out);
    EXPECT_EQ(std::string(out, 4), "GMPs");

    // Nothing from EmPs: 4000 tries of two draws each, then the tonic.
    SeedRandomWith(77);
    NextChordFromPatterns(WorkingStyle, "EmPs", out);
    EXPECT_EQ(std::string(out, 4), "CMPS");
    const int after = RandomInRange(0, 1 << 30);
    SeedRandomWith(77);
    // Replaying 2 × kKnowledgeSearchTries draws from the same seed must leave the generator where
    // the failed search left it. That holds only if the search made exactly that many draws.
    for (int i = 0; i < 2 * kKnowledgeSearchTries; ++i)
        RandomInRange(0, 9);
    EXPECT_EQ(RandomInRange(0, 1 << 30), after);

    // An unknown "Chord Progression" is reported and becomes 3.
    WorkingStyle.chordProgression = 8;
    // Progression 8 is reported and replaced by 3 before the search.
    NextChordFromPatterns(WorkingStyle, "DmPs", out);
    EXPECT_EQ(CountBoxes("error in chord progression!"), 1);
    EXPECT_EQ(WorkingStyle.chordProgression, 3);
}

TEST_F(ChordProgression, OnlyTheFirst30EntriesFromAChordTakePart) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "CMPSDmPs001|";
    // A 31st entry from CMPS, with a larger trailing number than any of the first 30.
    text += "CMPSGMPs999|";
    WorkingStyle.chordProgression = 1;
    WorkingKeySetup.tonicChord.Set("CMPS");
    ReadLog unheard;
    LoadKnowledgeTexts(text, "", "", "", unheard);
    char out[4];
    for (int seed = 1; seed <= 200; ++seed) {
        SeedRandomWith(seed);
        NextChordFromPatterns(WorkingStyle, "CMPS", out);
        // Across 200 seeds the 31st entry is never picked.
        ASSERT_EQ(std::string(out, 4), "DmPs") << seed;
    }
}

// The cadence pick as the plain loop over PickCountedEntry: each try picks
// an entry afresh from the start of the text.
std::string ReferenceCadence(const char previous[4], int count) {
    // One byte beyond the text size leaves room for a terminating zero.
    std::vector<char> entry(kKnowledgeTextSize + 1);
    for (int tries = 1; tries <= 4000; ++tries) {
        int length = 0;
        PickCountedEntry(TheKnowledgeBase.cadenceText, entry.data(), entry.size(), length);
        // The entry length is in characters, four per chord; entries of another chord count are
        // skipped.
        if (length / 4 != count) continue;
        // For the first 1999 tries, an entry starting on the previous chord is rejected; from try
        // 2000 it is taken.
        if (count > 0 && std::string(entry.data(), 4) == std::string(previous, 4) && tries < 2000)
            continue;
        return std::string(entry.data(), 4 * count);
    }
    // After 4000 tries without a match, the result is count copies of the tonic code.
    std::string tonic;
    for (int k = 0; k < count; ++k)
        tonic += std::string(WorkingKeySetup.tonicChord.text, 4);
    return tonic;
}

TEST_F(ChordProgression, CadencePickMatchesPickingEachTryAfreshDrawForDraw) {
    WorkingKeySetup.tonicChord.Set("CMPS");
    // Malformed texts too: a missing end mark, a count larger than the entries, a zero count, an
    // empty text and a count that is not a number.
    const char* texts[] = {"4|DmPsGMPs|\r\nFMPSGMPs|\r\nGMPsCMPSCMPS|\r\nCMPS|",
                           "3|GMPsCMPS|GMPsCMPs|  FMPSG4PsGMPs",  // the last entry has no end mark
                           "9|GMPsCMPS|",                         // claims more than it holds
                           "2|GMPs|GMPs|",  // every entry starts on the previous chord
                           "0|CMPS|",
                           "",
                           "x|"};
    for (const char* text : texts) {
        ReadLog unheard;
        LoadKnowledgeTexts("", text, "", "", unheard);
        for (int count = 0; count <= 3; ++count)
            for (int seed = 1; seed <= 20; ++seed) {
                SeedRandomWith(seed);
                const std::string expected = ReferenceCadence("GMPs", count);
                // Compares both the picked run and the next draw, so PickCadenceEntry must use
                // exactly the reference's draws.
                const int next = RandomInRange(0, 1 << 30);
                SeedRandomWith(seed);
                std::vector<char> run(4 * count + 1);
                PickCadenceEntry("GMPs", count, run.data());
                ASSERT_EQ(std::string(run.data(), 4 * count), expected) << text << " " << count;
                ASSERT_EQ(RandomInRange(0, 1 << 30), next) << text << " " << count;
            }
    }
}

TEST_F(ChordProgression, ClosingTonicIsTwoBarsUnlessChordsAreTheStylesOwn) {
    // Two bars in each metre: 384, 288 and 336 ticks per bar, each doubled.
    const int expected[3] = {768, 576, 672};
    for (int metre : {kMetre44, kMetre34, kMetre78}) {
        for (int method : {0, 8}) {
            UseStyle(metre);
            WorkingStyle.chordGenerationMethod = method;
            SeedRandomWith(11);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            int played = 0, ticks = 0;
            for (int p = 0; p < TheComposition.info.blockSequenceLength; ++p)
                for (const PlacedChord& c :
                     BlockChords(TheComposition, TheComposition.info.blockSequence[p] - 1)) {
                    ++played;
                    ticks += c.length;
                }
            const int quarters = BuildChordTimeline(TheComposition);
            if (method == 8) {
                // Method 8 adds no closing tonic, so the timeline has exactly the played chords.
                EXPECT_EQ(TheComposition.info.chordCount, played);
                EXPECT_EQ(quarters, ticks / 96);
            } else {
                ASSERT_EQ(TheComposition.info.chordCount, played + 1);
                EXPECT_EQ(TheComposition.info.chords[played]->length, expected[metre]);
                EXPECT_EQ(quarters, (ticks + expected[metre]) / 96);
                // The closing tonic is whole bars long, so the ending keeps its position within
                // the bar.
                EXPECT_EQ((ticks + expected[metre]) % TicksPerBar(metre),
                          ticks % TicksPerBar(metre));
            }
        }
    }
}

TEST_F(ChordProgression, TimelineReplaysTheLayoutInSequenceOrder) {
    UseStyle(kMetre44);
    WorkingStyle.chordGenerationMethod = 8;
    // Every chord lasts 192 ticks; the sequence plays block 1 twice, block 2 once and block 3
    // three times.
    compose_test::SetBlocks(TheComposition, {{"CMPS", "FMPS"}, {"DmPs"}, {"GMPs", "EmPs", "AmPs"}},
                            {1, 1, 2, 3, 3, 3}, 192);
    // Block 2's only chord is made 768 ticks long.
    TheComposition.info.blockChords[1]->Event(0)->length = 768;
    const int quarters = BuildChordTimeline(TheComposition);
    std::vector<std::string> codes;
    for (int c = 0; c < TheComposition.info.chordCount; ++c)
        codes.push_back(std::string(TheComposition.info.chords[c]->code.text, 4));
    const std::vector<std::string> expected = {"CMPS", "FMPS", "CMPS", "FMPS", "DmPs",
                                               "GMPs", "EmPs", "AmPs", "GMPs", "EmPs",
                                               "AmPs", "GMPs", "EmPs", "AmPs"};
    EXPECT_EQ(codes, expected);
    // (4 × 192 + 768 + 9 × 192) / 96 = 3264 / 96 = 34 quarters.
    EXPECT_EQ(quarters, (4 * 192 + 768 + 9 * 192) / 96);

    // A block number below 1 is reported and skipped.
    TheComposition.info.blockSequence[2] = 0;
    BuildChordTimeline(TheComposition);
    EXPECT_EQ(CountBoxes("Invalid chord progression!"), 1);
    EXPECT_EQ(TheComposition.info.chordCount, 13);
}

TEST_F(ChordProgression, KeyChangeShiftsAFourthAboveADominantAndStartsAtItsBlock) {
    UseStyle(kMetre44);
    WorkingStyle.chordGenerationMethod = 8;
    std::vector<std::vector<std::string>> blocks;
    std::vector<int> sequence;
    for (int b = 1; b <= 10; ++b) {
        // Ten identical three-chord blocks, so chord indices are three times block numbers.
        blocks.push_back({"CMPS", "AmPs", "DMPs"});  // ends on the dominant of G
        sequence.push_back(b);
    }
    for (int seed = 1; seed <= 40; ++seed) {
        compose_test::SetBlocks(TheComposition, blocks, sequence);
        SeedRandomWith(seed);
        BuildChordTimeline(TheComposition);
        // The early point comes first in time.
        ASSERT_GE(TheComposition.keyChanges.blocks[0], 2);
        ASSERT_LE(TheComposition.keyChanges.blocks[0], 4);
        ASSERT_GE(TheComposition.keyChanges.blocks[1], 5);
        ASSERT_LE(TheComposition.keyChanges.blocks[1], 8);
        for (int point = 0; point < 2; ++point) {
            // The shift is the last chord's root (D, 2) plus 5, mod 12, which gives 7.
            EXPECT_EQ(TheComposition.keyChanges.shift[point], 7);  // (D + 5) mod 12
            EXPECT_EQ(TheComposition.keyChanges.chordIndex[point],
                      3 * TheComposition.keyChanges.blocks[point]);
        }
        // Transposing from the point moves the key-change block's first chord
        // and everything after it, nothing before.
        const int from = KeyChangeFirstChordNumber(TheComposition, 0);
        TransposeChordsUpFrom(TheComposition.info, from);
        for (int c = 0; c < TheComposition.info.chordCount; ++c) {
            const char root = TheComposition.info.chords[c]->code.text[0];
            const char plain = "CAD"[c % 3];
            // "CAD" gives each block chord's root letter in order; RootUpSemitone gives the letter
            // after transposition.
            EXPECT_EQ(root, c + 1 >= from ? RootUpSemitone(plain) : plain) << seed << " " << c;
        }
    }
    // A sequence shorter than the points leaves them unreached.
    compose_test::SetBlocks(TheComposition, {{"CMPS"}}, {1, 1});
    BuildChordTimeline(TheComposition);
    EXPECT_EQ(TheComposition.keyChanges.chordIndex[0], -1);
    EXPECT_EQ(KeyChangeFirstChordNumber(TheComposition, 1), 0);
}

TEST_F(ChordProgression, FitnessWeighsScaleDegreesByKey) {
    struct Case {
        const char* code;
        int major, minor;
    } cases[] = {{"CMPS", 8, 8}, {"CMPs", 6, 6}, {"DMPS", 5, 6},
                 {"EMPs", 7, 8}, {"dMPS", 5, 6}, {"gmds", 7, 8}};
    for (const Case& c : cases) {
        const ChordRecord chord = compose_test::Chord(c.code);
        WorkingStyle.key = 1;
        // Key 1 and key 2 are the major and minor columns of the cases. Scores can differ by key,
        // as DMPS scores 5 in key 1 and 6 in key 2.
        EXPECT_EQ(ChordFitness(WorkingStyle, chord), c.major) << c.code;
        WorkingStyle.key = 2;
        EXPECT_EQ(ChordFitness(WorkingStyle, chord), c.minor) << c.code;
    }
}

TEST_F(ChordProgression, RuleBasedNextChordsAreTableCodes) {
    UseStyle(kMetre44);
    char out[4];
    for (int seed = 1; seed <= 300; ++seed) {
        SeedRandomWith(seed);
        // Every rule-based generator must return a code found in the chord table, here for
        // progression values 1 to 4.
        RandomChordCode(out);
        ASSERT_GE(ChordTableIndex(out), 0);
        ASSERT_TRUE(out[2] != 'd' || out[1] == 'm') << std::string(out, 4);
        for (int cp : {1, 2, 3, 4}) {
            WorkingStyle.chordProgression = cp;
            NextChordByVoiceLeading(WorkingStyle, "GMPs", out, TheComposition.fixedBassPitch);
            ASSERT_GE(ChordTableIndex(out), 0) << std::string(out, 4);
            NextCadenceChord(WorkingStyle, "GMPs", out, TheComposition.fixedBassPitch);
            ASSERT_GE(ChordTableIndex(out), 0) << std::string(out, 4);
        }
        NextChordFifthsWalk("DMPs", out);
        // From DMPs the fifths walk keeps "MP" as the code's middle two characters.
        ASSERT_EQ(std::string(out + 1, 2), "MP");
        NextChordDescending(WorkingStyle, "AmPs", out);
        ASSERT_GE(ChordTableIndex(out), 0);
    }
    EXPECT_EQ(testing_support::Sink().Count(), 0u);
}

TEST_F(ChordProgression, SameSeedGivesTheSameProgressionAndFitting) {
    for (int metre : {kMetre44, kMetre34, kMetre78}) {
        // Covers three set-ups: a minor key in 3/4 only, and method 1 in 4/4 only.
        UseStyle(metre, metre == kMetre34);
        WorkingStyle.onChord = 1;
        WorkingStyle.chordGenerationMethod = metre == kMetre44 ? 1 : 0;
        WorkingStyle.tuneLength = 24;
        compose_test::ProgressionSnapshot runs[2];
        for (auto& run : runs) {
            // Reset before each run so the second does not start from the code the first run left.
            std::memcpy(TheComposition.chordBuffer.currentChordCode, "CMPS", 5);
            SeedRandomWith(1234);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            compose_test::FitAndCountSteps();
            run = compose_test::Snapshot();
        }
        EXPECT_FALSE(runs[0].timeline.empty());
        // Both runs use seed 1234, so their progressions, fittings and timelines must match.
        EXPECT_TRUE(runs[0] == runs[1]) << metre;
    }
}

}  // namespace
