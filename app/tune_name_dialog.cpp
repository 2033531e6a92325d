/*
 * Runs the Tune Name field on the ValueDialog frame: the field is capped at kTuneNameLength, a cut
 * is reported in a box, and Accept stores the text only when it passes.
 */
#include "app/tune_name_dialog.h"

#include "core/cp932_text.h"
#include "core/reporters.h"

using namespace platform::ui;

TuneName::TuneName(Window* parent) : ValueDialog(parent, kSmallDialogHeight) {}

void TuneName::BuildControls(Window& window) {
    edit_ = &window.AddControl(ControlKind::Edit, Rect::FromSize(40, 50, 240, 28), kTuneNameEdit);
    edit_->SetMaxLength(static_cast<int>(kTuneNameLength));
    edit_->SetText(text);
}

void TuneName::OnControl(Window&, Control& control, ControlEvent event) {
    if (&control == edit_ && event == ControlEvent::TextCut)
        ShowErrorBox("Tune Name keeps at most " + std::to_string(kTuneNameLength) +
                     " characters; the rest was cut.");
}

bool TuneName::Accept() {
    const std::string typed = FirstCharacters(edit_->Text(), kTuneNameLength);
    // With codePage932 set, the letters the code page cannot keep are named in a box, and false
    // keeps the dialog open with text left unchanged.
    if (codePage932) {
        const std::string refused = LettersWithoutCp932Text(typed);
        if (!refused.empty()) {
            ShowErrorBox(refused);
            return false;
        }
    }
    text = typed;
    return true;
}
