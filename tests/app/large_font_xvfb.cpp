// Opens the dialogs whose texts are longest for their places at the large
// font in real FLTK windows on the X display the test gives it: "Music Style
// Definition", "Harmony Structure", "Convert Setting", "Music Style
// Selection" and "Adjustment". Each is read back from the screen into
// <out>/<name>_large_xvfb.png and checked: its size kept, its controls whole
// and apart, and every painted button's caption inside it.
#include <cstdio>
#include <functional>
#include <string>

#include "app/adjustment_dialog.h"
#include "app/convert_setting_dialog.h"
#include "app/styleedit/accomp_structure_dialog.h"
#include "app/styleedit/option_selection_dialog.h"
#include "app/styleedit/style_selection_dialog.h"
#include "compose/composition.h"
#include "core/settings.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"

#include "tests/app/dialog_shots.h"

using platform::ui::Image;
using platform::ui::SkinId;
using namespace dialog_shots;

namespace {

template <typename Dialog>
void ShootLarge(Dialog& dialog, const std::string& title, const std::string& path, int width,
                SkinId face) {
    const Image shot = Shoot(dialog, title, path, -1, -1, [&] { dialog.DoModal(); });
    Check(shot.Width() == width, title + ": " + std::to_string(shot.Width()) + " wide");
    CheckLayout(shot, dialog, SkinImage(face), title);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    if (const int status = window_shots::Start(argc, argv, "large_font_xvfb", out)) return status;
    InitDefaultSettings();
    ResetStyleSelections();
    LoadSkinBitmaps();
    BuildStyleTable();
    InitMusicStyle(WorkingStyle);
    AppSettings.LargeFont = 1;
    AppSettings.PopupGuide = 0;
    {
        OptionSelection hub;
        hub.openingMode = kHubStyleDefinition;
        ShootLarge(hub, "Music Style Definition", out + "/style_definition_large_xvfb.png",
                   kLargeDialogWidth, SkinId::LargeBackground);
    }
    {
        HarmonyDifinition harmony;
        ShootLarge(harmony, "Harmony Structure", out + "/harmony_large_xvfb.png", kLargeDialogWidth,
                   SkinId::LargeBackground);
    }
    {
        ConvertSetting setting;
        ShootLarge(setting, "Convert Setting", out + "/convert_setting_large_xvfb.png",
                   kSmallDialogWidth, SkinId::SmallBackground);
    }
    {
        PanelMode = kPanelModeCompose;
        TheStyleSelectionView.page = 0;
        StyleSelection selection;
        ShootLarge(selection, "Music Style Selection", out + "/style_selection_large_xvfb.png",
                   kLargeDialogWidth, SkinId::LargeBackground);
    }
    {
        Adjustment adjustment(nullptr, TheComposition, 0, 3);
        ShootLarge(adjustment, "Adjustment", out + "/adjustment_large_xvfb.png", kSmallDialogWidth,
                   SkinId::SmallBackground);
    }
    platform::ui::BeginShutdown();
    platform::ui::InstallBackend(nullptr);
    std::printf("%d failures\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
