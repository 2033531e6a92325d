// "Melody Structure" in a real FLTK window on the X display the test gives
// it, read back into <out>/melody_structure_xvfb.png and checked for its
// size, its 31 regions, its rows' value texts and the longest rhythm value
// ending inside its region; then the rhythm row's three lists at both font
// sizes, checked for their layout and an item's "&".
#include <string>

#include "app/list_box_dialog.h"
#include "app/styleedit/melody_definition_dialog.h"
#include "core/settings.h"
#include "style/style_table.h"
#include "styleedit/choice_row.h"
#include "tests/app/dialog_shots.h"

using namespace platform::ui;
using window_shots::Check;
using window_shots::g_failures;
using window_shots::Shoot;
using window_shots::ShootModal;
using namespace melody_rows;

int main(int argc, char** argv) {
    std::string folder;
    if (const int status = window_shots::Start(argc, argv, "melody_structure_xvfb", folder))
        return status;
    LoadSkinBitmaps();
    BuildStyleTable();
    SetWorkingStyle(StyleTable[2 * 24 + 3]);
    MelodySettings& melody = WorkingStyle.melody[kPartMelody];
    // Long values: "Long & Even/Syncopetion Off/Repeat Off" fits with its
    // spacer whole; "Slow Fluctuation/Syncopetion Off/Repeat Middle" and
    // "Long Pipe Effect/Southern Island" give up spaces of theirs.
    const struct {
        int noteLength, repeatRhythm, effect, ornament;
        const char* shot;
    } rows[] = {{2, 0, melody.effect, melody.ornament, "melody_structure_xvfb.png"},
                {7, 2, 9, 20, "melody_structure_long_xvfb.png"}};
    for (const auto& row : rows) {
        melody.noteLength = row.noteLength;
        melody.syncopation = 0;
        melody.repeatRhythm = row.repeatRhythm;
        melody.effect = row.effect;
        melody.ornament = row.ornament;
        MelodyDifinition dialog(nullptr);
        dialog.part = kPartMelody;
        dialog.OnInitDialog();
        const Image shot = Shoot(dialog.GetWindow(), folder + "/" + row.shot);
        Check(shot.Extent() == (Size{644, 464}), "644 x 464");
        Check(dialog.PaintedCount() == kMelodyRegionCount, "31 regions");
        for (int r = 1; r <= kMelodyRowCount; ++r)
            Check(!dialog.ValueText(r).empty(),
                  std::string(MelodyStructure::Caption(r)) + ": " + dialog.ValueText(r));
        // The caption's right border and the left of its "+" show what the
        // "Lowest" row (a short value) shows there: no text.
        for (int r : {kRowRhythm, kRowEffect}) {
            const SkinButton& caption = dialog.Button(r);
            const SkinButton& plus = dialog.Button(kMelodyFirstPlus + r - 1);
            const SkinButton& lowest = dialog.Button(kRowLowest);
            int differing = 0;
            for (int y = 0; y < caption.y2 - caption.y1; ++y)
                for (int x : {caption.x2 - 3, caption.x2 - 2, caption.x2 - 1, plus.x1, plus.x1 + 4,
                              plus.x1 + 8})
                    differing += shot.Pixel(x, caption.y1 + y) != shot.Pixel(x, lowest.y1 + y);
            Check(differing == 0, dialog.ValueText(r) + " ends inside its region (" +
                                      std::to_string(differing) + " pixels past it)");
        }
    }
    // The rhythm lists at both sizes, then "Long & Even" as a lost "&" leaves it.
    Image shots[3];
    for (int k = 0; k < 3; ++k) {
        AppSettings.LargeFont = k == 1;
        ThreeListbox lists;
        lists.title = "Rhythm";
        lists.captions = {"Note Length", "Syncopetion", "Repeat"};
        lists.texts = {ChoiceNames(kNoteLength), ChoiceNames(kSyncopation),
                       ChoiceNames(kRhythmRepeat)};
        lists.selections = {ChoicePosition(kNoteLength, 2), 0, 0};
        if (k == 2) lists.texts[0][lists.selections[0]] = "Long  Even";
        shots[k] = ShootModal(lists, folder + "/rhythm" + std::to_string(k) + "_xvfb.png");
        dialog_shots::CheckLayout(shots[k], lists, SkinImage(SkinId::MediumBackground), "rhythm");
    }
    Check(window_shots::Differing(shots[0], shots[2], {0, 0}, Rect::FromSize(45, 85, 240, 24)) > 0,
          "\"&\" shown");
    InstallBackend(nullptr);
    return g_failures == 0 ? 0 : 1;
}
