/*
 * A dialog panel over a step range of the composition with two buttons. One toggles the melody's
 * octave doubling and the other removes the melody delay; both captions are refreshed after either
 * press.
 */
#include "app/edit_richness_dialog.h"

#include "tuneedit/tune_edits.h"

EditRichness::EditRichness(platform::ui::Window* parent, Composition& composition, int firstStep,
                           int lastStep)
    : EditPanel(parent, composition, "Edit Richness", {kRichnessOctaveStatic, kRichnessDelayStatic},
                {"Set Octave", "Set Delay"}, firstStep, lastStep) {}

void EditRichness::RefreshCaptions() {
    SetCaption(kRichnessOctaveButton, OctaveCaption());
    SetCaption(kRichnessDelayButton, DelayCaption(kEditMelodyDelayChannel));
}

void EditRichness::OnPanelButton(int index) {
    if (index == kRichnessOctaveButton) ToggleOctave();
    if (index == kRichnessDelayButton) RemoveMelodyDelay();
    // This runs for any index, so even an unmatched press redraws both captions.
    RefreshCaptions();
}
