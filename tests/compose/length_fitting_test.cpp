// Length fitting: which styles are fitted, which lengths a step writes and in
// which direction, how a short 3/4 tune grows, and when fitting stops.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compose/composition.h"
#include "core/utilities.h"
#include "tests/compose/progression_test_util.h"
#include "tests/support/test_support.h"

namespace {

using compose_test::ProgressionFixture;
using compose_test::SetBlocks;

// Collects every chord length of TheComposition in block order, so the effect of one step shows as
// a difference between two vectors of the same size.
std::vector<int> AllLengths() {
    std::vector<int> lengths;
    for (int b = 0; b < TheComposition.info.blockCount; ++b)
        for (const auto& chord : compose_test::BlockChords(TheComposition, b))
            lengths.push_back(chord.length);
    return lengths;
}

// The total of all chord lengths in ticks, compared before and after a step to check which way the
// tune moved.
int TimelineTicks() {
    return TheComposition.info.TotalChordLength();
}

// Shares UseStyle and Step across the tests; each test drives TheComposition, so the knowledge
// base must be loaded before any chords are generated.
class LengthFitting : public ProgressionFixture {
protected:
    // Sets a style that fitting works on: generation method 0, no fixed block length and no fixed
    // chord count. A failed load stops the test here, because the chords are drawn from the loaded
    // files.
    void UseStyle(int metre) {
        WorkingStyle.timeSignature = metre;
        SetFieldText(WorkingStyle.knowledgeBase, "PATTERN.DB");
        SetFieldText(WorkingStyle.resolutionKnowledgeBase, "RESOLUT.DB");
        WorkingStyle.chordGenerationMethod = 0;
        WorkingStyle.chordProgression = 3;
        WorkingStyle.chordsInBlock = 0;
        WorkingStyle.blockLength = 0;
        SetupMajorKey();
        ASSERT_EQ(LoadKnowledgeBase(TheComposition.style), 1);
    }
    // Runs one step with the routine for the style's metre, and any metre other than 4/4 goes to
    // the triple-time routine. True means fitting is over; state carries from call to call and
    // starts at 0.
    static bool Step(int& state) {
        return WorkingStyle.timeSignature == kMetre44 ? FitLengthCommonTime(TheComposition, state)
                                                      : FitLengthTripleTime(TheComposition, state);
    }
};

// Each of the three settings on its own must make the first step report done, leave state at 0 and
// change no chord length, in both metres.
TEST_F(LengthFitting, StylesWithFixedBlocksOrTheirOwnChordsAreNeverFitted) {
    for (int metre : {kMetre44, kMetre34}) {
        for (int which = 0; which < 3; ++which) {
            UseStyle(metre);
            WorkingStyle.tuneLength = 200;
            if (which == 0) WorkingStyle.blockLength = 4;
            if (which == 1) WorkingStyle.chordsInBlock = 1;
            if (which == 2) WorkingStyle.chordGenerationMethod = 8;
            SeedRandomWith(3);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            MeasureTuneLength(TheComposition);
            const std::vector<int> before = AllLengths();
            int state = 0;
            EXPECT_TRUE(Step(state)) << metre << " " << which;
            EXPECT_EQ(state, 0);
            EXPECT_EQ(AllLengths(), before);
        }
    }
}

TEST_F(LengthFitting, StepsWriteOnlyTheMetresLengthsAndMoveTowardTheTarget) {
    // Indexed by the metre constant, so kMetre44 must be 0 and kMetre34 1. The sets hold the
    // lengths a step may write in each metre.
    const std::set<int> allowed[2] = {{96, 192, 384, 768}, {288, 576}};
    for (int metre : {kMetre44, kMetre34}) {
        for (int seed = 1; seed <= 16; ++seed) {
            UseStyle(metre);
            // Odd seeds aim at 9 to 23 bars and even seeds at 62 to 76, so both shrinking and
            // growing are run.
            WorkingStyle.tuneLength = seed % 2 ? 8 + seed : 60 + seed;  // shorter and longer
            SeedRandomWith(seed);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            MeasureTuneLength(TheComposition);
            int state = 0;
            for (bool stop = false; !stop;) {
                const int bars = TheComposition.lengthFit.measuredLength;
                const std::vector<int> before = AllLengths();
                const int ticks = TimelineTicks();
                stop = Step(state);
                const std::vector<int> after = AllLengths();
                ASSERT_EQ(after.size(), before.size());
                int changed = 0;
                for (std::size_t i = 0; i < after.size(); ++i) {
                    if (after[i] == before[i]) continue;
                    ++changed;
                    ASSERT_TRUE(allowed[metre].count(after[i])) << metre << " " << after[i];
                    // A changed chord must get shorter exactly when the measured bars are above
                    // the target, and longer otherwise.
                    ASSERT_EQ(after[i]<before[i], bars> WorkingStyle.tuneLength);
                }
                // At most one chord changes in a step, and the total ticks never move away from
                // the target.
                ASSERT_LE(changed, 1);
                if (bars > WorkingStyle.tuneLength) {
                    ASSERT_LE(TimelineTicks(), ticks);
                }
                if (bars < WorkingStyle.tuneLength) {
                    ASSERT_GE(TimelineTicks(), ticks);
                }
                // The step counter never passes 1001, the limit the last test drives to.
                ASSERT_LE(state, 1001);
            }
        }
    }
}

// Twelve one-bar 3/4 chords measure 14 bars against a target of 20, so fitting must lengthen
// chords until it is within a bar and the bar count agrees.
TEST_F(LengthFitting, ShortThreeFourTuneOfShortChordsGrowsToItsLength) {
    UseStyle(kMetre34);
    WorkingStyle.tuneLength = 20;
    SetBlocks(TheComposition,
              {{"CMPS", "FMPS", "GMPs", "CMPS"},
               {"AmPs", "DmPs", "GMPs", "CMPS"},
               {"FMPS", "GMPs", "CMPS", "CMPS"}},
              {1, 2, 3}, 288);
    SeedRandomWith(21);
    EXPECT_EQ(MeasureTuneLength(TheComposition), 14);  // twelve 288s and the 576 tonic
    compose_test::FitAndCountSteps();
    EXPECT_LE(std::abs(TheComposition.lengthFit.measuredLength - 20), 1);
    EXPECT_EQ(TheComposition.info.barCount, TheComposition.lengthFit.measuredLength);
}

TEST_F(LengthFitting, FittingStopsAfter1000StepsOrSixStepsWithoutEffect) {
    // 4/4 at its length: every step counts until the 1001st.
    UseStyle(kMetre44);
    SetBlocks(TheComposition, {{"CMPS", "GMPs"}}, {1, 1}, 384);
    WorkingStyle.tuneLength = MeasureTuneLength(TheComposition);
    int state = 0, calls = 0;
    // calls counts the steps that return false, and the 5000 guard ends the loop if a routine
    // never stops; calls + 1 is the call that returned true.
    while (!FitLengthCommonTime(TheComposition, state) && calls < 5000)
        ++calls;
    EXPECT_EQ(calls + 1, 1001);

    // 4/4 too long with nothing left to shorten: the seventh step stops.
    SetBlocks(TheComposition, {{"CMPS", "GMPs", "CMPS", "GMPs"}}, {1, 1, 1, 1}, 96);
    // Every chord is already 96, the shortest 4/4 length, and the target is one bar, so no step
    // can shorten anything.
    WorkingStyle.tuneLength = 1;
    MeasureTuneLength(TheComposition);
    state = calls = 0;
    while (!FitLengthCommonTime(TheComposition, state) && calls < 5000)
        ++calls;
    EXPECT_EQ(calls + 1, 7);

    // 3/4 too short with every chord at 576: 1001 steps. The block count
    // stays whatever the fitting's scan leaves out.
    UseStyle(kMetre34);
    // Four one-chord blocks at 576, the longest 3/4 length, with a 1000-bar target: nothing can
    // grow, yet only the step limit ends fitting.
    SetBlocks(TheComposition, {{"CMPS"}, {"FMPS"}, {"GMPs"}, {"CMPS"}}, {1, 2, 3, 4}, 576);
    WorkingStyle.tuneLength = 1000;
    MeasureTuneLength(TheComposition);
    state = calls = 0;
    while (!FitLengthTripleTime(TheComposition, state) && calls < 5000)
        ++calls;
    EXPECT_EQ(calls + 1, 1001);

    // 3/4 too long: past 500 steps the scan leaves out the last blocks, but
    // the tune keeps all four.
    WorkingStyle.tuneLength = 1;
    MeasureTuneLength(TheComposition);
    state = calls = 0;
    while (!FitLengthTripleTime(TheComposition, state) && calls < 5000)
        ++calls;
    EXPECT_EQ(calls + 1, 1001);
    // Both counts still show four blocks after the scan has left out the last ones.
    EXPECT_EQ(TheComposition.info.blockCount, 4);
    EXPECT_EQ(TheComposition.info.blockSequenceLength, 4);
}

}  // namespace
