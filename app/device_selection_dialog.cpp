/*
 * Builds and runs the picker. OnInitDialog lays out the skin, the OK button and two combo boxes
 * filled from lists, and DoModal then centres the dialog over its parent and runs it. A release on
 * the OK skin button, or the OK key, copies the selections back into lists before ending with
 * kIdOk. The second combo is filled only in mode 2 and is hidden otherwise.
 */
#include "app/device_selection_dialog.h"

#include <algorithm>

#include "app/number_box.h"
#include "core/settings.h"
#include "platform/message_sink.h"

using namespace platform::ui;

namespace {

constexpr int kOkStatic = 2067;
constexpr int kComboLeft = 45;
constexpr int kFirstTop = 50;
constexpr int kSecondTop = 90;
constexpr int kComboWidth = 240;
constexpr int kComboHeight = 24;

// The count held to the texts there are.
int ListCount(int count, std::size_t texts) {
    // A negative count gives an empty list, and a count beyond the texts is cut to them, so the
    // fill loops never index past the vectors; for example, count 5 with 2 texts gives 2.
    return std::clamp(count, 0, static_cast<int>(texts));
}

}  // namespace

int PresetIndex(int preset, int count) {
    if (count <= 0) return -1;
    // For example, preset 3 in a list of 2 opens on entry 0, and an empty list gets -1, meaning no
    // selection.
    return preset >= 0 && preset < count ? preset : 0;
}

DeviceSelection::DeviceSelection(Window* parent) : parent_(parent) {
    largeFont_ = AppSettings.LargeFont != 0;
}

int DeviceSelection::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void DeviceSelection::OnInitDialog() {
    InitSkin(1);
    Window& window = GetWindow();
    window.SetTitle(lists.title);
    SetBackground(SkinImage(SkinId::SmallBackground), kSmallDialogWidth, kSmallDialogHeight);
    SetColumnSkinButton(Button(0), "OK", kSmallOkTop, AddButtonHolder(kOkStatic));
    const int captions[] = {0};
    SetCaptionButtons(1, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    PlaceSkinButtons(1, &Button(0));

    first_ = &window.AddControl(ControlKind::ComboBox,
                                Rect::FromSize(kComboLeft, kFirstTop, kComboWidth, kComboHeight),
                                kDeviceFirstCombo);
    const int firstCount = ListCount(lists.firstCount, lists.firstTexts.size());
    for (int i = 0; i < firstCount; ++i)
        first_->AddItem(lists.firstTexts[i], i);
    first_->SetSelection(PresetIndex(lists.firstIndex, firstCount));

    second_ = &window.AddControl(ControlKind::ComboBox,
                                 Rect::FromSize(kComboLeft, kSecondTop, kComboWidth, kComboHeight),
                                 kDeviceSecondCombo);
    if (mode == 2) {
        // The second list is held to the shorter of its texts and values, because each entry added
        // needs both.
        const int count = ListCount(lists.secondCount,
                                    std::min(lists.secondTexts.size(), lists.secondValues.size()));
        for (int i = 0; i < count; ++i)
            second_->AddItem(lists.secondTexts[i], lists.secondValues[i]);
        second_->SetSelection(PresetIndex(lists.secondValue, count));
    } else {
        second_->Show(false);
    }
    PaintSkin();
}

void DeviceSelection::OnPaint(Window& window, Canvas& canvas) {
    // Painting the skin is skipped while a control is pressed; the base class paints either way.
    if (!PressedControl()) PaintSkin();
    ZAWDialog::OnPaint(window, canvas);
}

void DeviceSelection::OnLeftUp(Window& window, Point) {
    if (!PressedControl()) return;
    OnSkinButtonUp();
    // Only the release of skin button 0, the OK button, stores and closes; other releases only end
    // the press.
    if (PressedIndex() == 0) StoreAndClose(window);
}

void DeviceSelection::OnOk(Window& window) {
    StoreAndClose(window);
}

void DeviceSelection::StoreAndClose(Window& window) {
    if (first_->Selection() >= 0) lists.firstIndex = first_->Selection();
    // The second combo hands back the chosen entry's value, not its position in the list.
    if (mode == 2 && second_->Selection() >= 0) lists.secondValue = second_->SelectedValue();
    window.EndModal(platform::kIdOk);
}
