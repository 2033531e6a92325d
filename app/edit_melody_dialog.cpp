/*
 * The "Edit Melody" panel. Two buttons open the copy-paste and octave panels as child panels over
 * the same steps, one deletes the melody of the selected beats, and one recomposes every section.
 * RunEditMelodyPanel opens the panel modally.
 */
#include "app/edit_melody_dialog.h"

#include "app/edit_copy_paste_dialog.h"
#include "app/edit_panel_seams.h"
#include "app/edit_richness_dialog.h"
#include "app/panel_style_seams.h"

EditMelody::EditMelody(platform::ui::Window* parent, Composition& composition, int firstStep,
                       int lastStep)
    : EditPanel(parent, composition, "Edit Melody",
                {kEditMelodyCopyPasteStatic, kEditMelodyDeleteStatic, kEditMelodyComposeStatic,
                 kEditMelodyOctaveStatic},
                {"Copy Paste", "Delete", "Compose", "Octave"}, firstStep, lastStep) {}

void EditMelody::OnPanelButton(int index) {
    switch (index) {
        case kEditMelodyCopyPasteButton: {
            // The child panel gets the step range, not the located sections, and locates again on
            // its own button releases.
            EditCopyPaste panel(&GetWindow(), GetComposition(), FirstStep(), LastStep());
            panel.DoModal();
            break;
        }
        case kEditMelodyDeleteButton:
            DeleteMelodyBeats(FirstStep(), LastStep());
            // After a delete, the steps become -1, so later buttons no longer work on the old
            // beats.
            ClearSelection();
            break;
        case kEditMelodyComposeButton:
            ShowInfoBox(kRecomposeNotice);
            EditMelodyAlgorithm(&GetWindow());
            // The recomposition covers all sections of the composition, not only the located ones;
            // it runs after the notice and the algorithm dialog.
            RunUnderWaitCursor([&] { RecomposeAllSections(GetComposition()); });
            ClearSelection();
            break;
        case kEditMelodyOctaveButton: {
            EditRichness panel(&GetWindow(), GetComposition(), FirstStep(), LastStep());
            panel.DoModal();
            break;
        }
        default:
            break;
    }
}

void RunEditMelodyPanel(platform::ui::Window* parent, Composition& composition, int firstStep,
                        int lastStep) {
    EditMelody panel(parent, composition, firstStep, lastStep);
    panel.DoModal();
}
