/*
 * The "Edit Chord" panel on the shared edit panel. Button 1 picks a harmony pattern and
 * regenerates the harmony of the located sections under the wait cursor. Button 2 deletes that
 * harmony, and button 3 toggles the harmony delay. RunEditChordPanel opens the panel modally.
 */
#include "app/edit_chord_dialog.h"

#include "app/edit_panel_seams.h"
#include "app/panel_style_seams.h"
#include "style/style_table.h"
#include "tuneedit/tune_edits.h"

EditChord::EditChord(platform::ui::Window* parent, Composition& composition, int firstStep,
                     int lastStep)
    : EditPanel(parent, composition, "Edit Chord",
                {kEditChordChangeStatic, kEditChordDeleteStatic, kEditChordDelayStatic},
                {"Change", "Delete", "Set Delay"}, firstStep, lastStep) {}

void EditChord::RefreshCaptions() {
    // The caption shows the delay on the harmony delay channel; it is set at load and again after
    // each toggle.
    SetCaption(kEditChordDelayButton, DelayCaption(kEditHarmonyDelayChannel));
}

void EditChord::OnPanelButton(int index) {
    switch (index) {
        case kEditChordChangeButton: {
            ChooseHarmonyPattern(&GetWindow());
            const int pattern = WorkingStyle.harmonyPattern;
            // Pattern 40 or 41 only raises an error box; the regeneration below still runs after
            // it.
            if (pattern == kUnusableHarmonyPatternA || pattern == kUnusableHarmonyPatternB)
                ShowErrorMessage(kPatternUnusableError);
            // The custom pattern is edited in its own dialog before the regeneration uses it.
            if (pattern == kCustomHarmonyPattern) RunCustomHarmonyDialog(&GetWindow());
            RunUnderWaitCursor([&] { ChangeHarmony(GetComposition(), Sections()); });
            break;
        }
        case kEditChordDeleteButton:
            DeleteHarmonyRange(Sections());
            break;
        case kEditChordDelayButton:
            ToggleHarmonyDelay();
            // The caption is refreshed so it follows the toggle just made.
            RefreshCaptions();
            break;
        default:
            break;
    }
}

void RunEditChordPanel(platform::ui::Window* parent, Composition& composition, int firstStep,
                       int lastStep) {
    EditChord panel(parent, composition, firstStep, lastStep);
    panel.DoModal();
}
