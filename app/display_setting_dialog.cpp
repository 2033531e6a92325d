#include "app/display_setting_dialog.h"

#include "app/device_selection_dialog.h"
#include "core/reporters.h"
#include "core/settings.h"

void PickFontSize(platform::ui::Window* parent) {
    DeviceSelection picker(parent);
    picker.lists.title = "Font Size";
    picker.lists.firstTexts = {"Standard", "Large"};
    picker.lists.firstCount = 2;
    picker.lists.firstIndex = AppSettings.LargeFont;
    picker.mode = 1;
    // Left through Esc or the close box, the size stays and nothing is said.
    if (picker.DoModal() != platform::kIdOk) return;
    const bool anew = AppSettings.LargeFont != 1 && picker.lists.firstIndex == 1;
    AppSettings.LargeFont = picker.lists.firstIndex == 1 ? 1 : 0;
    // The warning goes with a change to the large font, not a keeping of it.
    if (anew) ShowInfoBox("Text may not fit into display area with large font.");
}

DisplaySetting::DisplaySetting(platform::ui::Window* parent)
    : SkinPage(parent, "Display Setting",
               {"Write Chords", "Popup Guide", "Sound Generator", "Font Size"}, true) {}

void DisplaySetting::Load() {
    PlaceButton(4, 155, 301, 85, 126);
    StatesFrom({&AppSettings.WriteChords, &AppSettings.PopupGuide, &AppSettings.SoundGenerator});
}

void DisplaySetting::Store() {
    StatesTo({&AppSettings.WriteChords, &AppSettings.PopupGuide, &AppSettings.SoundGenerator});
}

void DisplaySetting::OnButton(int index) {
    if (index == 4) {
        PickFontSize(&GetWindow());
        return;
    }
    SkinPage::OnButton(index);
}
