// The composer's acceptance window around "Tune Length": a fitted 4/4 tune
// is taken when its bars plus the two closing bars lie within the tolerance
// of the target, both ends included, so the length fitting's target itself
// is taken and a tune one bar over it is composed again.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/compose_control.h"
#include "compose/compose_info.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/presets.h"
#include "style/style_table.h"
#include "tests/support/test_support.h"

namespace {

class AcceptanceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        savedStyle_ = std::make_unique<MusicStyle>(WorkingStyle);
        savedSettings_ = AppSettings;
        savedOutputType_ = TheComposition.composer.outputType;
        savedPanel_ = PanelMode.load();
        savedTolerance_ = TheComposition.lengthFit.tolerance;
        InstallBackingGenerators();
        const std::string folder = testing_support::ScratchDir() + "/";
        std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", folder.c_str());
        std::snprintf(AppSettings.OutputFolder, sizeof AppSettings.OutputFolder, "%s",
                      folder.c_str());
        AppSettings.ComposeOutputType = 2;
        TheComposition.composer.outputType = 2;
        PanelMode = kPanelModeCompose;
        ComposeStopRequest = 0;
    }
    void TearDown() override {
        WorkingStyle = *savedStyle_;
        AppSettings = savedSettings_;
        TheComposition.composer.outputType = savedOutputType_;
        PanelMode = savedPanel_;
        TheComposition.lengthFit.tolerance = savedTolerance_;
        TheComposeWorker.composingActive = 0;
        TheComposition.info.Reset();
        TheComposition.info.ClearChords();
    }
    // The bar counts "Acoustic" is taken at, seed by seed.
    std::set<int> BarsTaken(int tuneLength, int seeds) {
        std::set<int> bars;
        std::vector<std::uint8_t> buffer(WorkBufferSize);
        for (int seed = 1; seed <= seeds; ++seed) {
            auto style = std::make_unique<MusicStyle>();
            EXPECT_TRUE(BuildPresetStyle(0, 1, *style));
            style->tuneLength = tuneLength;
            SetWorkingStyle(*style);
            TheComposition.random.SeedWith(seed);
            ResetComposerState(TheComposition);
            TheComposeWorker.composingActive = 1;
            std::size_t length = 0;
            EXPECT_EQ(ComposeOneTune(TheComposition, buffer.data(), &length), 1) << seed;
            bars.insert(TheComposition.info.barCount);
        }
        return bars;
    }

private:
    std::unique_ptr<MusicStyle> savedStyle_;
    AppSettingsRecord savedSettings_{};
    int savedOutputType_ = 0;
    int savedPanel_ = 0;
    int savedTolerance_ = 4;
};

// Fitting leaves 23, 24 or 25 bars for a target of 24. With the tolerance
// of 4 the window is 22..26 for bars + 2: 24 (at its top) is taken, 25 is
// not. A tolerance of 6 widens it to take 25 too.
TEST_F(AcceptanceWindow, TheTargetIsTakenAndOneBarOverIsComposedAgain) {
    EXPECT_EQ(BarsTaken(24, 12), (std::set<int>{23, 24}));
    TheComposition.lengthFit.tolerance = 6;
    EXPECT_EQ(BarsTaken(24, 12), (std::set<int>{23, 24, 25}));
}

}  // namespace
