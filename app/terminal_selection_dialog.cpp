/*
 * Lets the user pick a handset row from a TerminalTable and set a byte limit on up-down arrows.
 * The caller passes in the range, value and index through the public fields and reads numberValue
 * and terminalIndex back after OK. DoModal makes the table for the run and drops it afterwards, so
 * BuildControls, ShowTerminal and OnControl work only inside DoModal. Picking a row shows its
 * details and puts a suggested limit into the field.
 */
#include "app/terminal_selection_dialog.h"

#include <algorithm>
#include <optional>

using namespace platform::ui;

// For example, 100000 gives 90000. The long long keeps byteLimit × 9 from overflowing int.
int SuggestedByteLimit(int byteLimit) {
    return static_cast<int>(static_cast<long long>(byteLimit) * 9 / 10);
}

std::string TerminalInfoLines(const TerminalTable& table, int row) {
    std::string text = table.FormatTerminalInfo(row);
    // Removing the carriage returns turns CR LF line ends into plain LF.
    std::erase(text, '\r');
    return text;
}

CTerminalSelectionDlg::CTerminalSelectionDlg(Window* parent)
    : ValueDialog(parent, kSmallDialogHeight) {}

int CTerminalSelectionDlg::DoModal() {
    table_ = std::make_unique<TerminalTable>();
    const int code = ValueDialog::DoModal();
    table_.reset();
    return code;
}

void CTerminalSelectionDlg::BuildControls(Window& window) {
    combo_ =
        &window.AddControl(ControlKind::ComboBox, Rect::FromSize(12, 10, 190, 24), kTerminalCombo);
    for (int row = 0; row < table_->Count(); ++row)
        combo_->AddItem(table_->Row(row).name, row);
    Control& edit =
        window.AddControl(ControlKind::Edit, Rect::FromSize(210, 10, 70, 24), kTerminalLimitEdit);
    edit.SetNumeric(true);
    spin_ = &window.AddControl(ControlKind::UpDown, Rect::FromSize(280, 10, 20, 24),
                               kTerminalLimitSpin);
    // The arrows take only 16-bit signed bounds, so a numberMaximum of 100000 becomes 32767.
    spin_->SetRange(std::clamp(numberMinimum, -32768, 32767),
                    std::clamp(numberMaximum, -32768, 32767));
    spin_->BindBuddy(&edit);
    spin_->SetValue(numberValue);
    HoldFieldToRange(*spin_);
    // The list of models runs long: the pane wraps it and scrolls.
    info_ =
        &window.AddControl(ControlKind::TextPane, Rect::FromSize(12, 40, 285, 96), kTerminalInfo);
    const int row = terminalIndex >= 0 && terminalIndex < table_->Count() ? terminalIndex : 0;
    combo_->SetSelection(row);
    // The suggestion is left off here, so the caller's numberValue stays in the field at the
    // start.
    ShowTerminal(row, false);
}

void CTerminalSelectionDlg::ShowTerminal(int row, bool suggestLimit) {
    info_->SetText(TerminalInfoLines(*table_, row));
    if (suggestLimit) {
        // The limit is worked out from the newly picked row's largest file.
        const int figure = SuggestedByteLimit(table_->GetByteLimit(row));
        spin_->SetValue(figure);
        // The field shows the figure itself, even past the arrows' range.
        spin_->Buddy()->SetText(std::to_string(figure));
    }
}

void CTerminalSelectionDlg::OnControl(Window&, Control& control, ControlEvent event) {
    // A selection of −1 (nothing picked) is ignored.
    if (&control == combo_ && event == ControlEvent::SelectionChanged && combo_->Selection() >= 0)
        ShowTerminal(combo_->Selection(), true);
}

bool CTerminalSelectionDlg::Accept() {
    const std::optional<int> limit = FieldInRange(*spin_, "Terminal limit");
    if (!limit) return false;
    numberValue = *limit;
    // With no row selected, the caller's terminalIndex is kept.
    if (combo_->Selection() >= 0) terminalIndex = combo_->Selection();
    return true;
}
