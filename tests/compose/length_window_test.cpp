// The window of length fitting: a tune within a bar of "Tune Length", at
// either end of the window, is left as it is; one more bar out and it is
// fitted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/composition.h"
#include "core/utilities.h"
#include "tests/compose/progression_test_util.h"

namespace {

using compose_test::ProgressionFixture;

// Fits its own composition_ instead of TheComposition, so what is measured and compared is only
// what FitToTuneLength changed.
class LengthWindow : public ProgressionFixture {
protected:
    void UseStyle(int metre) {
        WorkingStyle.timeSignature = metre;
        SetFieldText(WorkingStyle.knowledgeBase, "PATTERN.DB");
        SetFieldText(WorkingStyle.resolutionKnowledgeBase, "RESOLUT.DB");
        WorkingStyle.chordGenerationMethod = 0;
        WorkingStyle.chordsInBlock = 0;
        WorkingStyle.blockLength = 0;
        SetupMajorKey();
        ASSERT_EQ(LoadKnowledgeBase(TheComposition.style), 1);
    }
    // Reads composition_ block by block, giving the chord lengths in order for the before and
    // after comparison.
    std::vector<int> Lengths() const {
        std::vector<int> out;
        for (int b = 0; b < composition_.info.blockCount; ++b)
            for (const auto& chord : compose_test::BlockChords(composition_, b))
                out.push_back(chord.length);
        return out;
    }
    // The composition the fitting works on, the test's own.
    Composition composition_{WorkingStyle};
};

// In each metre the chords are one bar long: 384 in 4/4 and 576 in 3/4. The target runs from two
// bars under the measured length to two bars over.
TEST_F(LengthWindow, WithinABarEitherWayIsLeftAloneOneMoreIsFitted) {
    for (int metre : {kMetre44, kMetre34}) {
        UseStyle(metre);
        const int chord = metre == kMetre44 ? 384 : 576;
        for (int offset = -2; offset <= 2; ++offset) {
            const std::string at = "metre " + std::to_string(metre) + " target bars " +
                                   (offset >= 0 ? "+" : "") + std::to_string(offset);
            compose_test::SetBlocks(composition_,
                                    {{"CMPS", "FMPS", "GMPs", "CMPS"}, {"AmPs", "DmPs", "GMPs"}},
                                    {1, 2, 1, 2}, chord);
            // The tune must be longer than ten bars before any offset is applied.
            const int bars = MeasureTuneLength(composition_);
            ASSERT_GT(bars, 10);
            const std::vector<int> before = Lengths();
            WorkingStyle.tuneLength = bars + offset;
            SeedRandomWith(5);
            // Inside the window the return is the measured bar count, state stays 0 and no length
            // changes. At two bars out, a state above 0 shows that fitting ran.
            const int fitted = FitToTuneLength(composition_);
            if (offset >= -1 && offset <= 1) {
                EXPECT_EQ(fitted, bars) << at;
                EXPECT_EQ(composition_.lengthFit.state, 0) << at;
                EXPECT_EQ(Lengths(), before) << at;
            } else {
                EXPECT_GT(composition_.lengthFit.state, 0) << at;
            }
        }
    }
}

}  // namespace
