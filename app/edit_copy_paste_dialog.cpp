/*
 * The "Copy Paste" panel. Each of its three buttons acts on the sections the shared edit panel
 * located just before the call: it copies their melody, pastes it, or pastes it onto the chords.
 */
#include "app/edit_copy_paste_dialog.h"

EditCopyPaste::EditCopyPaste(platform::ui::Window* parent, Composition& composition, int firstStep,
                             int lastStep)
    : EditPanel(parent, composition, "Copy Paste",
                {kCopyPasteCopyStatic, kCopyPastePasteStatic, kCopyPasteOnChordStatic},
                {"Copy", "Paste", "Paste on Chord"}, firstStep, lastStep) {}

void EditCopyPaste::OnPanelButton(int index) {
    switch (index) {
        case kCopyPasteCopyButton:
            CopyMelody(Sections());
            break;
        case kCopyPastePasteButton:
            PasteMelody(Sections());
            break;
        case kCopyPasteOnChordButton:
            PasteMelodyOnChord(Sections());
            break;
        default:
            break;
    }
}
