// "Melody Structure" in a real FLTK window on the X display the test gives
// it, read back into <out>/melody_structure_xvfb.png and checked for its
// size, its 31 regions, its rows' value texts and the longest rhythm value
// ending inside its region.
#include <string>

#include "app/styleedit/melody_definition_dialog.h"
#include "style/style_table.h"
#include "tests/app/window_shots.h"

using namespace platform::ui;
using window_shots::Check;
using window_shots::g_failures;
using window_shots::Shoot;

int main(int argc, char** argv) {
    std::string folder;
    if (const int status = window_shots::Start(argc, argv, "melody_structure_xvfb", folder))
        return status;
    LoadSkinBitmaps();
    BuildStyleTable();
    SetWorkingStyle(StyleTable[2 * 24 + 3]);
    // "Long & Even/Syncopetion Off/Repeat Off": the rhythm row's long value.
    WorkingStyle.melody[kPartMelody].noteLength = 2;
    WorkingStyle.melody[kPartMelody].syncopation = 0;
    WorkingStyle.melody[kPartMelody].repeatRhythm = 0;
    MelodyDifinition dialog(nullptr);
    dialog.part = kPartMelody;
    dialog.OnInitDialog();
    const Image shot = Shoot(dialog.GetWindow(), folder + "/melody_structure_xvfb.png");
    Check(shot.Extent() == (Size{644, 464}), "644 x 464");
    Check(dialog.PaintedCount() == kMelodyRegionCount, "31 regions");
    for (int row = 1; row <= kMelodyRowCount; ++row)
        Check(!dialog.ValueText(row).empty(),
              std::string(MelodyStructure::Caption(row)) + ": " + dialog.ValueText(row));
    // A row's caption's right border and the left of its "+" show what the
    // "Lowest" row (a short value) shows there: no text.
    auto endsInside = [](const MelodyDifinition& dialog, const Image& image, int row) {
        const SkinButton& caption = dialog.Button(row);
        const SkinButton& plus = dialog.Button(kMelodyFirstPlus + row - 1);
        const SkinButton& lowest = dialog.Button(kRowLowest);
        int differing = 0;
        for (int y = 0; y < caption.y2 - caption.y1; ++y)
            for (int x : {caption.x2 - 3, caption.x2 - 2, caption.x2 - 1, plus.x1, plus.x1 + 4,
                          plus.x1 + 8})
                differing += image.Pixel(x, caption.y1 + y) != image.Pixel(x, lowest.y1 + y);
        Check(differing == 0, dialog.ValueText(row) + " ends inside its region (" +
                                  std::to_string(differing) + " pixels past it)");
    };
    endsInside(dialog, shot, kRowRhythm);
    // Longer still: "Slow Fluctuation/Syncopetion Off/Repeat Middle" and
    // "Long Pipe Effect/Southern Island" give up spaces of their spacers.
    WorkingStyle.melody[kPartMelody].noteLength = 7;
    WorkingStyle.melody[kPartMelody].repeatRhythm = 2;
    WorkingStyle.melody[kPartMelody].effect = 9;
    WorkingStyle.melody[kPartMelody].ornament = 20;
    MelodyDifinition longest(nullptr);
    longest.part = kPartMelody;
    longest.OnInitDialog();
    const Image longer = Shoot(longest.GetWindow(), folder + "/melody_structure_long_xvfb.png");
    endsInside(longest, longer, kRowRhythm);
    endsInside(longest, longer, kRowEffect);
    InstallBackend(nullptr);
    return g_failures == 0 ? 0 : 1;
}
