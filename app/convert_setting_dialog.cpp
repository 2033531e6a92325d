/*
 * The "Convert Setting" page, built on the settings-page skin. Its four on-off buttons mirror four
 * AppSettings fields: Load reads them and Store writes them back. Switching the watermark button
 * on asks for the watermark text at once.
 */
#include "app/convert_setting_dialog.h"

#include <cstring>

#include "app/tune_name_dialog.h"
#include "core/settings.h"

ConvertSetting::ConvertSetting(platform::ui::Window* parent, int owner)
    : SkinPage(parent, "Convert Setting",
               {"Use Original Melody", "Save to output folder", "Adjust Voice", "WaterMark"}, true),
      owner_(owner) {}

void ConvertSetting::Load() {
    // This page's lower row sits at its own height.
    PlaceButton(3, 6, 152, 85, 126);
    PlaceButton(4, 155, 301, 85, 126);
    StatesFrom({&AppSettings.UseOriginalMelody, &AppSettings.SaveToOutputFolder,
                &AppSettings.AdjustVoice, &AppSettings.WatermarkEnabled});
}

void ConvertSetting::Store() {
    StatesTo({&AppSettings.UseOriginalMelody, &AppSettings.SaveToOutputFolder,
              &AppSettings.AdjustVoice, &AppSettings.WatermarkEnabled});
}

void ConvertSetting::OnButton(int index) {
    SkinPage::OnButton(index);
    // Only the watermark button (4) opens the text dialog, and only when its release left it on;
    // switching it off keeps the stored text.
    if (index != 4 || Button(4).state != 1) return;
    TuneName name(&GetWindow());
    const char* stored = AppSettings.WatermarkText;
    // The stored text need not be terminated, because strnlen stops at the field's size.
    name.text.assign(stored, strnlen(stored, sizeof AppSettings.WatermarkText));
    name.DoModal();
    // Nineteen characters always fit the field with its terminator.
    std::memset(AppSettings.WatermarkText, 0, sizeof AppSettings.WatermarkText);
    // Longer entries are cut to one byte short of the field, so the zeroed last byte stays the
    // terminator.
    std::memcpy(AppSettings.WatermarkText, name.text.data(),
                std::min(name.text.size(), sizeof AppSettings.WatermarkText - 1));
}
