// The custom scale and the chord progression chooser reached as a user
// from the hub through "Tune Structure": "Custom" opens the scale's notes,
// which want three; "Flamenco" / "Custom" / "4 Chord" / "1 Measure" are
// stored and open the chord input, which 7/8 refuses.
#include <cstring>

#include "app/chord_input_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/styleedit/chord_progression_dialog.h"
#include "app/styleedit/custom_scale_dialog.h"
#include "app/styleedit/option_selection_dialog.h"
#include "app/styleedit/tune_definition_dialog.h"
#include "compose/chord_buffer.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "tests/app/style_hub_fixture.h"

using namespace platform::ui;
using namespace style_hub;

namespace {

// The OK of the small chooser on top.
void AnswerChooser(HeadlessBackend& b) {
    // The click's y is measured up from the chooser's client bottom by the small dialog's OK
    // offset, then moved 21 down, so it reaches the OK whatever height the chooser was built at.
    const int height = b.TopWindow()->ClientSize().height;
    b.Click(322, height - (kSmallDialogHeight - kSmallOkTop) + 21);
}

class TuneSettingsFromHub : public StyleHubTest {
protected:
    void TearDown() override {
        // Chords this test stores in TheComposition.info are cleared before the hub fixture's own
        // tear-down, so the next test starts without them.
        TheComposition.info.ClearChords();
        StyleHubTest::TearDown();
    }
};

TEST_F(TuneSettingsFromHub, ScaleAndChordProgressionAsAUser) {
    // Starting style: scale 1, a 16-byte note pattern whose first four bytes are kept through the
    // edit, the first time signature and basic beat, and generation method 1.
    WorkingStyle.scale = 1;
    std::memcpy(WorkingStyle.scaleNotes, "xxxx000000000000", 16);
    WorkingStyle.timeSignature = 0;
    WorkingStyle.basicBeat = 0;
    WorkingStyle.chordGenerationMethod = 1;
    FillHarmonyStructure(32, WorkingStyle.harmonyStructure, 0);
    OptionSelection hub;
    // Steps queued with Then run inside the next modal run that opens, in queue order; each one
    // must be queued before the Press that opens its dialog.
    B().Then([&](HeadlessBackend& b) {
        b.Then([&](HeadlessBackend& c) {
            auto* editor = dynamic_cast<TuneDifinition*>(c.TopWindow()->Handler());
            ASSERT_NE(editor, nullptr);
            // The first step answers the "Scale" chooser with Custom, and the second handles the
            // custom scale dialog that this opens.
            c.Then([](HeadlessBackend& n) {
                EXPECT_EQ(TopTitle(n), "Scale");
                n.Select(kDeviceFirstCombo, ChoicePosition(kTuneScaleChoices, kScaleCustom));
                AnswerChooser(n);
            });
            c.Then([](HeadlessBackend& n) {
                auto* scale = dynamic_cast<ZaCustomScale*>(n.TopWindow()->Handler());
                ASSERT_NE(scale, nullptr);
                // Pitch classes 0 and 4 toggled: two notes, so OK is refused with a box and the
                // dialog stays open until 7 makes three.
                for (int pc : {0, 4})
                    Press(n, *scale, kCustomScaleFirstToggle + pc);
                Press(n, *scale, kCustomScaleOk);  // two notes: refused
                EXPECT_EQ(TopTitle(n), "Scale Customize");
                Press(n, *scale, kCustomScaleFirstToggle + 7);
                Press(n, *scale, kCustomScaleOk);
            });
            Press(c, *editor, TuneCaptionRegion(kTuneRowScale));
            EXPECT_EQ(WorkingStyle.scale, kScaleCustom);
            // Toggle pc lands at index 4 + pc: 0, 4 and 7 mark indexes 4, 8 and 11 with '9', and
            // the four leading bytes stay as set.
            EXPECT_STREQ(WorkingStyle.scaleNotes, "xxxx900090090000");
            EXPECT_EQ(BoxesWith("Select more than three notes!"), 1);

            c.Then([](HeadlessBackend& n) {
                EXPECT_EQ(TopTitle(n), "Chord Progression");
                // Stored values are not the combo positions: type position 8 stores progression
                // 10, method 2 stores kMethodCustom, and block position 1 stores length 4.
                n.Select(kProgressionTypeCombo, 8);
                n.Select(kProgressionMethodCombo, 2);
                n.Select(kProgressionBlockCombo, 1);
                n.Select(kProgressionChordsCombo, 1);
                PressSmallOk(n);
            });
            c.Then([](HeadlessBackend& n) {
                EXPECT_EQ(TopTitle(n), "Chord Input");
                // A fixed click that ends the chord input dialog opened after the chooser's OK.
                n.Click(547, 419);
            });
            Press(c, *editor, TuneCaptionRegion(kTuneRowChordProgression));
            EXPECT_EQ(c.DeepestModal(), 3);
            EXPECT_EQ(WorkingStyle.chordProgression, 10);
            EXPECT_EQ(WorkingStyle.chordGenerationMethod, kMethodCustom);
            EXPECT_EQ(WorkingStyle.blockLength, 4);
            EXPECT_EQ(WorkingStyle.chordsInBlock, 1);

            // 4/4 on to 7/8: the chooser stores, the chord input is refused.
            Press(c, *editor, TunePlusRegion(kTuneRowTimeSignature));
            ASSERT_EQ(WorkingStyle.timeSignature, kTimeSignature78);
            // Only the chooser's OK is queued: the chord input is refused under 7/8 and never
            // opens, so no step is left for it.
            c.Then([](HeadlessBackend& n) { PressSmallOk(n); });
            Press(c, *editor, TuneCaptionRegion(kTuneRowChordProgression));
            EXPECT_EQ(BoxesWith("You can not use this function with 7/8!"), 1);
            EXPECT_EQ(TopTitle(c), "Tune Structure");
            Press(c, *editor, kTuneOk);
        });
        // The Then above runs inside the tune editor this press opens; the hub's OK then ends the
        // hub's own run.
        Press(b, hub, kHubTune);
        Press(b, hub, kHubOk);
    });
    hub.DoModal();
    // Every queued step was used, and no modal run waited without a step to drive it.
    EXPECT_EQ(B().PendingSteps(), 0u);
    EXPECT_EQ(B().ModalStarvations(), 0);
}

}  // namespace
