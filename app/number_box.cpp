/*
 * Builds and runs a skinned box with one or two numeric fields and an OK button. DoModal builds
 * the controls, centres the box over its owner and runs it modally. OK, by a click or by Enter,
 * goes through ReadBackAndClose. That method stores mainValue and secondValue only when each shown
 * field lies in its range, then ends the run with the OK id. The second row is always built and
 * stays hidden unless secondShown is 1; while hidden, its stored value passes through unchanged.
 */
#include "app/number_box.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/value_dialog.h"
#include "platform/message_sink.h"

using namespace platform::ui;

namespace {

constexpr int kOkCaptionStatic = 2067;
constexpr int kEditLeft = 120;
constexpr int kSpinLeft = 220;
constexpr int kMainTop = 40;
constexpr int kSecondTop = 80;
constexpr int kFieldWidth = 100;
constexpr int kSpinWidth = 20;
constexpr int kRowHeight = 30;

// Up-down positions are held to the signed 16-bit range. ToPosition clamps the range and the value
// into it, so 40000 becomes 32767.
constexpr int kPositionLow = std::numeric_limits<std::int16_t>::min();
constexpr int kPositionHigh = std::numeric_limits<std::int16_t>::max();

int ToPosition(int value) {
    return std::clamp(value, kPositionLow, kPositionHigh);
}

// An edit field with its arrows on one row; the arrows hold the value to the
// range and show it in the field.
Control* AddValueRow(Window& window, int editId, int spinId, int top, int lo, int hi, int value) {
    Control& edit = window.AddControl(
        ControlKind::Edit, Rect::FromSize(kEditLeft, top, kFieldWidth, kRowHeight), editId);
    edit.SetNumeric(true);
    Control& spin = window.AddControl(
        ControlKind::UpDown, Rect::FromSize(kSpinLeft, top, kSpinWidth, kRowHeight), spinId);
    spin.SetRange(ToPosition(lo), ToPosition(hi));
    spin.SetValue(ToPosition(value));
    spin.BindBuddy(&edit);
    HoldFieldToRange(spin);
    // The spin is returned, not the edit; callers reach the edit through Buddy().
    return &spin;
}

}  // namespace

void CentreOverOwner(Window& dialog, const Window* owner) {
    // Without an owner the box is not moved.
    if (!owner) return;
    const Size outer = owner->ClientSize();
    const Size inner = dialog.ClientSize();
    // The owner's position is offset by half the difference in client sizes. For example, an owner
    // 400 wide and a box 300 wide put the box 50 to the right of the owner's position.
    dialog.Move(Point{owner->Position().x + (outer.width - inner.width) / 2,
                      owner->Position().y + (outer.height - inner.height) / 2});
}

int NumberBox::DoModal(Window* owner) {
    OnInitDialog();
    CentreOverOwner(GetWindow(), owner);
    return RunModal(owner);
}

void NumberBox::OnInitDialog() {
    InitSkin(1);
    Window& window = GetWindow();
    window.SetTitle(title);
    SetBackground(SkinImage(SkinId::SmallBackground), kSmallDialogWidth, kSmallDialogHeight);
    SetColumnSkinButton(Button(0), "OK", kSmallOkTop, AddButtonHolder(kOkCaptionStatic));
    const int captions[] = {0};
    SetCaptionButtons(1, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    PlaceSkinButtons(1, &Button(0));

    mainSpin_ = AddValueRow(window, kNumberBoxMainEdit, kNumberBoxMainSpin, kMainTop, mainMinimum,
                            mainMaximum, mainValue);
    secondSpin_ = AddValueRow(window, kNumberBoxSecondEdit, kNumberBoxSecondSpin, kSecondTop,
                              secondMinimum, secondMaximum, secondValue);
    if (secondShown != 1) {
        secondSpin_->Show(false);
        secondSpin_->Buddy()->Show(false);
    }
    PaintSkin();
}

void NumberBox::OnPaint(Window& window, Canvas& canvas) {
    // A held OK keeps its pressed face until it is released.
    if (!PressedControl()) PaintSkin();
    ZAWDialog::OnPaint(window, canvas);
}

void NumberBox::OnLeftUp(Window& window, Point) {
    const bool wasPressed = PressedControl() != nullptr;
    OnSkinButtonUp();
    // The press is read before OnSkinButtonUp runs. The box closes only when the release ends a
    // press, and PressedIndex() is 0 (OK).
    if (wasPressed && PressedIndex() == 0) ReadBackAndClose(window);
}

void NumberBox::OnOk(Window& window) {
    ReadBackAndClose(window);
}

void NumberBox::ReadBackAndClose(Window& window) {
    // When mainField is empty, the title names the main field in the refusal.
    const std::optional<int> main = FieldInRange(*mainSpin_, mainField.empty() ? title : mainField);
    if (!main) return;
    // With the second row hidden, secondValue is kept as it was and is not read from the field.
    std::optional<int> second = secondValue;
    if (secondShown == 1) second = FieldInRange(*secondSpin_, secondField);
    // Any field out of range leaves the box open and both values unchanged.
    if (!second) return;
    mainValue = *main;
    secondValue = *second;
    window.EndModal(platform::kIdOk);
}
