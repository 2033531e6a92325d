/*
 * Supplies the value dialog's title, controls and OK check for both modes. In single-value mode
 * the lowest row carries the value with the range 0..127. The highest row and its caption are
 * still built but hidden, so Accept reads only the first field.
 */
#include "app/note_range_dialog.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/reporters.h"

using namespace platform::ui;

namespace {

constexpr ErrorCode kNoteRangeError = 0xFF010152u;

}  // namespace

NoteRangeSelection::NoteRangeSelection(Window* parent) : ValueDialog(parent, kSmallDialogHeight) {}

std::string NoteRangeSelection::Title() const {
    return singleValue == 1 ? "Value Setting" : "Note Range";
}

void NoteRangeSelection::BuildControls(Window& window) {
    const bool single = singleValue == 1;
    window.AddControl(ControlKind::TextView, Rect::FromSize(10, 40, 100, 30), kNoteLowCaption)
        .SetText(single ? "Value" : "Lowest");
    // The low row's range and starting value depend on the mode: 0..127 from value, or 25..100
    // from lowestNote.
    low_ = single
               ? AddSpinRow(window, kNoteLowEdit, kNoteLowSpin, 120, 220, 40, 0, 127, value)
               : AddSpinRow(window, kNoteLowEdit, kNoteLowSpin, 120, 220, 40, 25, 100, lowestNote);
    Control& caption =
        window.AddControl(ControlKind::TextView, Rect::FromSize(10, 80, 100, 30), kNoteHighCaption);
    caption.SetText("Highest");
    high_ = AddSpinRow(window, kNoteHighEdit, kNoteHighSpin, 120, 220, 80, 32, 127, highestNote);
    HoldFieldToRange(*low_);
    HoldFieldToRange(*high_);
    if (single) {
        caption.Show(false);
        high_->Show(false);
        high_->Buddy()->Show(false);
    }
}

bool NoteRangeSelection::Accept() {
    if (singleValue == 1) {
        const std::optional<int> typed = FieldInRange(*low_, "Value");
        if (typed) value = *typed;
        return typed.has_value();
    }
    // The highest note is checked before the lowest, so when both are out of range the first
    // refusal names the highest.
    const std::optional<int> high = FieldInRange(*high_, "Highest note");
    if (!high) return false;
    const std::optional<int> low = FieldInRange(*low_, "Lowest note");
    if (!low) return false;
    // For example, highest 40 and lowest 35 differ by 5, which is less than 7, so OK is refused.
    // Then top = min(100, 33) = 33 and the box reads "[Lowest note: 25 to 33]".
    if (*high - *low < kSmallestNoteRange) {
        // The lowest note the highest leaves room for, within its own range.
        const int top = std::min(low_->RangeHigh(), *high - kSmallestNoteRange);
        ShowErrorMessage(kNoteRangeError, "[Lowest note: " + std::to_string(low_->RangeLow()) +
                                              " to " + std::to_string(top) + "]");
        return false;
    }
    // Both notes are stored only after every check has passed.
    highestNote = *high;
    lowestNote = *low;
    return true;
}
