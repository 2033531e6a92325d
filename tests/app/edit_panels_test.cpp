// The five edit panels driven as a user would: toggle captions that follow
// the tune, OK alone splitting chords at the selection's edges, copy and
// paste through "Melody", the refused paste, and the recomposition's notice
// and refusal.
#include <gtest/gtest.h>

#include "app/edit_chord_dialog.h"
#include "app/edit_copy_paste_dialog.h"
#include "app/edit_melody_dialog.h"
#include "app/edit_richness_dialog.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"
#include "tests/support/test_support.h"
#include "tests/tuneedit/tuneedit_test_util.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/tune_edits.h"

using namespace platform::ui;

namespace {

// Clicks the middle of skin button `button`, moved 10 pixels down for button 0 and 20 pixels left
// for any other; for a button spanning x 100..200 and y 50..80 that is (150, 75) for button 0 and
// (130, 65) otherwise.
void Press(HeadlessBackend& d, const EditPanel& panel, int button) {
    const SkinButton& b = panel.Button(button);
    // Inside the button and off the neighbours' overlaps.
    d.Click((b.x1 + b.x2) / 2 - (button == 0 ? 0 : 20), (b.y1 + b.y2) / 2 + (button == 0 ? 10 : 0));
}

// Lists the keys of the notes that have a length, on the track that carries channel 1 of the
// current tune, in the track's event order, so a test can see which notes a panel added or
// replaced.
std::vector<int> MelodyKeys() {
    std::vector<int> keys;
    const EditedTune& tune = CurrentEditObject()->Tune();
    for (const MidiEvent* e : tune.Track(tune.FindTrackByChannel(1))->Events())
        if (e->IsNoteWithLength()) keys.push_back(e->note);
    return keys;
}

class EditPanelsTest : public ::testing::Test {
protected:
    // Each test gets a fresh headless backend and an empty message sink; the working style is
    // saved because tests change it, and TearDown puts it back.
    void SetUp() override {
        saved_ = WorkingStyle;
        InitMusicStyle(WorkingStyle);
        backend_ = std::make_shared<HeadlessBackend>();
        InstallBackend(backend_);
        ResetSkinBlitFailure();
        testing_support::Sink().Clear();
    }
    // The backend, the edit object and the composition's chords are dropped before the style is
    // restored, so nothing of this test's tune reaches the next one.
    void TearDown() override {
        InstallBackend(nullptr);
        SetCurrentEditObject(nullptr);
        TheComposition.info.ClearChords();
        WorkingStyle = saved_;
    }
    // Saves the markers and notes as "edit_temp.mid" with 96 as the tune's timing and `delayed`
    // passed along, then opens that file as the current edit object.
    void OpenTune(const std::vector<tuneedit_test::Marker>& markers,
                  const std::vector<tuneedit_test::Note>& notes,
                  const std::vector<int>& delayed = {}) {
        OpenCurrentEditObject(
            tuneedit_test::SaveTune("edit_temp.mid", markers, notes, 96, delayed));
    }
    // True when any message in the sink contains `text`; SetUp clears the sink, so only this
    // test's messages count.
    bool Shown(const std::string& text) {
        for (const std::string& t : testing_support::Sink().Texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<HeadlessBackend> backend_;
    MusicStyle saved_{};
};

// The queued steps run in turn: the first presses Octave on the melody panel, the second runs
// while the richness panel it opened is on top, and the third presses OK on the melody panel once
// the richness panel has closed.
TEST_F(EditPanelsTest, MelodyOctaveSetAndRemovedThroughThePanels) {
    OpenTune({{0, "C"}}, {{1, 0, 60, 96}, {1, 96, 64, 96}, {10, 10, 60, 96}},
             {kEditMelodyDelayChannel});
    EditMelody melody(nullptr, TheComposition, 0, 3);
    EditRichness* richness = nullptr;
    std::vector<std::string> captions;
    backend_->Then([&](HeadlessBackend& d) { Press(d, melody, kEditMelodyOctaveButton); });
    backend_->Then([&](HeadlessBackend& d) {
        // The richness panel is the top window now.
        auto* top = dynamic_cast<EditRichness*>(d.TopWindow()->Handler());
        // ASSERT leaves only the lambda, not the test, so the checks after DoModal still report.
        ASSERT_NE(top, nullptr);
        richness = top;
        captions.push_back(richness->Caption(kRichnessOctaveButton));
        captions.push_back(richness->Caption(kRichnessDelayButton));
        Press(d, *richness, kRichnessOctaveButton);
        captions.push_back(richness->Caption(kRichnessOctaveButton));
        Press(d, *richness, kRichnessDelayButton);
        captions.push_back(richness->Caption(kRichnessDelayButton));
        // The delay notes were removed by the press before, so this press finds no delay track and
        // shows "No Delay Track!", as checked below.
        Press(d, *richness, kRichnessDelayButton);  // none left
        Press(d, *richness, kEditPanelOkButton);
    });
    backend_->Then([&](HeadlessBackend& d) { Press(d, melody, kEditPanelOkButton); });
    EXPECT_EQ(melody.DoModal(), platform::kIdOk);
    EXPECT_EQ(captions, (std::vector<std::string>{"Set Octave", "Remove Delay", "Remove Octave",
                                                  "Set Delay"}));
    // Setting the octave put a copy twelve keys higher after each melody note: 60 gains 72 and 64
    // gains 76.
    EXPECT_EQ(MelodyKeys(), (std::vector<int>{60, 72, 64, 76}));
    EXPECT_TRUE(Shown("No Delay Track!"));
    EXPECT_FALSE(CurrentEditObject()->Tune().HasNotesOnChannel(kEditMelodyDelayChannel));
}

TEST_F(EditPanelsTest, ChordDelayFollowsTheStyleAndOkAloneSplits) {
    OpenTune({{0, "C"}}, {{1, 0, 60, 1536}, {3, 0, 48, 1536}});
    WorkingStyle.mix[kPartHarmony].delay = 0;
    EditChord chord(nullptr, TheComposition, 4, 7);
    std::vector<std::string> captions;
    backend_->Then([&](HeadlessBackend& d) {
        captions.push_back(chord.Caption(kEditChordDelayButton));
        Press(d, chord, kEditChordDelayButton);  // no style delay: nothing
        captions.push_back(chord.Caption(kEditChordDelayButton));
        // With the harmony delay at 0 the press before changed nothing and the caption stayed "Set
        // Delay"; after this is set to 10, each press toggles the caption.
        WorkingStyle.mix[kPartHarmony].delay = 10;
        Press(d, chord, kEditChordDelayButton);
        captions.push_back(chord.Caption(kEditChordDelayButton));
        Press(d, chord, kEditChordDelayButton);
        captions.push_back(chord.Caption(kEditChordDelayButton));
        // Only OK is pressed, yet the tune is split at the selection's edges: at 96 ticks a step,
        // steps 4..7 start at 4 * 96 = 384 and end at 8 * 96 = 768, which gives three sections.
        Press(d, chord, kEditPanelOkButton);
    });
    EXPECT_EQ(chord.DoModal(), platform::kIdOk);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Set Delay", "Set Delay", "Remove Delay", "Set Delay"}));
    // The selection's edges became sections.
    const EditedTune& tune = CurrentEditObject()->Tune();
    ASSERT_EQ(tune.SectionCount(), 3);
    EXPECT_EQ(tune.SectionStart(1), 4 * 96);
    EXPECT_EQ(tune.SectionStart(2), 8 * 96);
    // The panel's section range, first 1 and end 2, names section 1, the one from 384 to 768.
    EXPECT_EQ(chord.Sections().first, 1);
    EXPECT_EQ(chord.Sections().end, 2);
}

TEST_F(EditPanelsTest, CopyPasteThroughTheMelodyPanel) {
    OpenTune(
        {{0, "C"}, {384, "C"}, {768, "C"}},
        {{1, 0, 60, 96}, {1, 96, 62, 96}, {1, 192, 64, 96}, {1, 384, 50, 96}, {1, 800, 51, 64}});
    EditMelody melody(nullptr, TheComposition, 0, 3);
    backend_->Then([&](HeadlessBackend& d) { Press(d, melody, kEditMelodyCopyPasteButton); });
    backend_->Then([&](HeadlessBackend& d) {
        auto* panel = dynamic_cast<EditCopyPaste*>(d.TopWindow()->Handler());
        ASSERT_NE(panel, nullptr);
        Press(d, *panel, kCopyPasteCopyButton);
        Press(d, *panel, kEditPanelOkButton);
    });
    backend_->Then([&](HeadlessBackend& d) { Press(d, melody, kEditPanelOkButton); });
    melody.DoModal();
    EXPECT_EQ(CurrentEditObject()->ClipboardLength(), 192);
    // Pasted onto the second bar; the last bar (fewer ticks) refuses.
    EditCopyPaste second(nullptr, TheComposition, 4, 7);
    backend_->Then([&](HeadlessBackend& d) {
        Press(d, second, kCopyPastePasteButton);
        Press(d, second, kEditPanelOkButton);
    });
    second.DoModal();
    // In the second bar the three copied notes replace key 50 at tick 384, while key 51 at tick
    // 800 stays.
    EXPECT_EQ(MelodyKeys(), (std::vector<int>{60, 62, 64, 60, 62, 64, 51}));
    // The last chord is one beat long, shorter than the clipboard.
    EditCopyPaste third(nullptr, TheComposition, 8, 8);
    backend_->Then([&](HeadlessBackend& d) {
        Press(d, third, kCopyPastePasteButton);
        Press(d, third, kEditPanelOkButton);
    });
    third.DoModal();
    EXPECT_TRUE(Shown("Paste Data is too long."));
}

TEST_F(EditPanelsTest, ComposeGivesItsNoticeAndWaitsForNoDelay) {
    OpenTune({{0, "C"}, {384, "G"}}, {{1, 0, 60, 96}, {1, 384, 62, 96}, {10, 5, 60, 10}},
             {kEditMelodyDelayChannel});
    // Kept so the test can check that the refused recomposition left the same edit object current.
    const EditObject* before = CurrentEditObject();
    EditMelody melody(nullptr, TheComposition, 0, 7);
    backend_->Then([&](HeadlessBackend& d) {
        Press(d, melody, kEditMelodyComposeButton);  // refused: the melody is delayed
        Press(d, melody, kEditPanelOkButton);
    });
    melody.DoModal();
    EXPECT_TRUE(Shown("All part of the same melody will be composed again."));
    EXPECT_TRUE(Shown("Can not edit if delay is set!"));
    EXPECT_EQ(CurrentEditObject(), before);
    EXPECT_EQ(melody.FirstStep(), -1);  // the selection was cleared
}

}  // namespace
