/*
 * DoModal lays out the shared small-dialog frame in a fixed order: skin, title, a background sized
 * by height_, the column OK button, captions, then the subclass's BuildControls. It then paints,
 * centres over the owner and runs modally. Releasing OK, or Enter through OnOk, reaches TryClose,
 * which ends the dialog only when the subclass's Accept agrees. The free helpers build and read
 * up-down rows, numeric fields and lists for those subclasses.
 */
#include "app/value_dialog.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/device_selection_dialog.h"
#include "app/number_box.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "platform/message_sink.h"

using namespace platform::ui;

ValueDialog::ValueDialog(Window* parent, int height) : parent_(parent), height_(height) {
    largeFont_ = AppSettings.LargeFont != 0;
}

int ValueDialog::DoModal() {
    InitSkin(1);
    Window& window = GetWindow();
    window.SetTitle(Title());
    // A height above kSmallDialogHeight takes the medium background. OK's top moves down by the
    // extra height so it keeps its distance from the bottom edge; at height_ equal to
    // kSmallDialogHeight it sits at kSmallOkTop.
    const SkinId face =
        height_ > kSmallDialogHeight ? SkinId::MediumBackground : SkinId::SmallBackground;
    SetBackground(SkinImage(face), kSmallDialogWidth, height_);
    SetColumnSkinButton(Button(0), "OK", height_ - (kSmallDialogHeight - kSmallOkTop),
                        AddButtonHolder(2067));
    const int captions[] = {0};
    SetCaptionButtons(1, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    PlaceSkinButtons(1, &Button(0));
    BuildControls(window);
    PaintSkin();
    CentreOverOwner(window, parent_);
    return RunModal(parent_);
}

void ValueDialog::OnPaint(Window& window, Canvas& canvas) {
    // While a button is held its pressed face stays, because repainting the normal skin would
    // cover it.
    if (!PressedControl()) PaintSkin();
    ZAWDialog::OnPaint(window, canvas);
}

void ValueDialog::OnLeftUp(Window& window, Point) {
    if (!PressedControl()) return;
    OnSkinButtonUp();
    // The caption is drawn again over the released face.
    window.InvalidateRect(Button(0).control->Bounds(), false);
    // Only a release over button 0, the OK button, tries to close; OnSkinButtonUp clears the
    // pressed control but leaves the index to read here.
    if (PressedIndex() == 0) TryClose(window);
}

void ValueDialog::OnOk(Window& window) {
    TryClose(window);
}

void ValueDialog::TryClose(Window& window) {
    if (Accept()) window.EndModal(platform::kIdOk);
}

Control* AddSpinRow(Window& window, int editId, int spinId, int editLeft, int spinLeft, int top,
                    int low, int high, int value) {
    Control& edit =
        window.AddControl(ControlKind::Edit, Rect::FromSize(editLeft, top, 100, 30), editId);
    edit.SetNumeric(true);
    Control& spin =
        window.AddControl(ControlKind::UpDown, Rect::FromSize(spinLeft, top, 20, 30), spinId);
    // The range is held to the signed 16-bit span -32768..32767, so a larger low or high is
    // clamped before it is set.
    spin.SetRange(std::clamp(low, -32768, 32767), std::clamp(high, -32768, 32767));
    spin.BindBuddy(&edit);
    spin.SetValue(value);
    return &spin;
}

int SpinPosition(const Control* spin) {
    int value = spin->Value();
    // A number typed in the field wins over the arrows' position, and a field without a number
    // falls back to that position. The result is clamped to the range, then cut to 16 bits.
    if (const Control* edit = spin->Buddy()) value = edit->NumberOr(value);
    return static_cast<std::int16_t>(std::clamp(value, spin->RangeLow(), spin->RangeHigh()));
}

void HoldFieldToRange(Control& spin) {
    Control* edit = spin.Buddy();
    if (!edit) return;
    const auto width = [](int end) { return static_cast<int>(std::to_string(end).size()); };
    edit->SetNumeric(true);
    // Example: a range of -5..100 gives widths 2 and 3, so the field takes at most 3 characters.
    edit->SetMaxLength(std::max(width(spin.RangeLow()), width(spin.RangeHigh())));
}

std::optional<int> FieldInRange(const Control& spin, const std::string& field) {
    // A field without a number is as far out of range as one past its end.
    const int typed = spin.Buddy() ? spin.Buddy()->NumberOr(spin.RangeLow() - 1) : spin.Value();
    if (typed >= spin.RangeLow() && typed <= spin.RangeHigh()) return typed;
    ShowErrorBox(field + " must be a number from " + std::to_string(spin.RangeLow()) + " to " +
                 std::to_string(spin.RangeHigh()) + ".");
    return std::nullopt;
}

Control* AddTextCombo(Window& window, int id, const Rect& bounds,
                      const std::vector<std::string>& texts, int selection) {
    Control& combo = window.AddControl(ControlKind::ComboBox, bounds, id);
    for (std::size_t i = 0; i < texts.size(); ++i)
        combo.AddItem(texts[i], static_cast<int>(i));
    // Each item carries its own index as its value, so a selection maps directly to the value read
    // back.
    combo.SetSelection(PresetIndex(selection, static_cast<int>(texts.size())));
    return &combo;
}
