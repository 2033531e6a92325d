/*
 * Shows a read-only text under a skinned caption plate, with an OK button. The caller fills text
 * and caption before DoModal, and OnInitDialog builds the controls once. OK, whether clicked or
 * pressed, copies the whole text to the clipboard, shows a notice and ends the dialog with OK.
 * ShowMelodyMailText reads a file into text and runs the dialog.
 */
#include "app/text_input_dialog.h"

#include <string>
#include <vector>

#include "app/number_box.h"
#include "convert/melody_mail.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "platform/message_sink.h"
#include "platform/ui/ui.h"

using namespace platform::ui;

namespace {

constexpr int kOkStatic = 2067;
constexpr int kCaptionStatic = 2068;
// The plate is treated as a second skin button so that it gets the toggle face and a drawn
// caption.
constexpr Rect kCaptionPlate = MakeRect(22, 45, 320, 83);
constexpr Rect kEditPlace = Rect::FromSize(40, 90, 250, 50);

}  // namespace

TextInput::TextInput(Window* parent) : parent_(parent) {
    largeFont_ = AppSettings.LargeFont != 0;
}

int TextInput::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void TextInput::OnInitDialog() {
    // The built_ flag keeps a second DoModal from adding the holders and the text view again.
    if (built_) return;
    built_ = true;
    InitSkin(2);
    Window& window = GetWindow();
    window.SetTitle(caption);
    SetBackground(SkinImage(SkinId::SmallBackground), kSmallDialogWidth, kSmallDialogHeight);
    SetColumnSkinButton(Button(kTextInputOkButton), "OK", kSmallOkTop, AddButtonHolder(kOkStatic));
    SkinButton& plate = Button(kTextInputCaptionButton);
    plate.x1 = kCaptionPlate.left;
    plate.x2 = kCaptionPlate.right;
    plate.y1 = kCaptionPlate.top;
    plate.y2 = kCaptionPlate.bottom;
    plate.caption = caption;
    plate.control = AddButtonHolder(kCaptionStatic);
    plate.normal = &SkinImage(SkinId::Toggle1);
    plate.pressed = &SkinImage(SkinId::Toggle1Pressed);
    // Both buttons, OK and the plate, draw their captions.
    const int captions[] = {kTextInputOkButton, kTextInputCaptionButton};
    SetCaptionButtons(2, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    PlaceSkinButtons(2, &Button(0));
    // Read-only for the user: the text is shown, never edited.
    edit_ = &window.AddControl(ControlKind::TextView, kEditPlace, kTextInputEdit);
    // Line ends show as breaks; the clipboard gets the text as it is.
    std::string shown = text;
    std::erase(shown, '\r');
    edit_->SetText(shown);
    // The view is disabled so its text cannot be changed.
    edit_->Enable(false);
    PaintSkin();
}

void TextInput::CopyAndClose() {
    // The whole text, whatever part of it is selected.
    SetClipboardText(text);
    // The notice is shown before the dialog ends.
    ShowErrorMessage(kTextCopied);
    GetWindow().EndModal(platform::kIdOk);
}

void TextInput::OnPaint(Window& window, Canvas& canvas) {
    if (!PressedControl()) PaintSkin();
    // The base dialog paints after the skin, on top of it.
    ZAWDialog::OnPaint(window, canvas);
}

void TextInput::OnLeftDown(Window& window, Point p) {
    int index = -1;
    // index stays −1 when the press hits neither button.
    HitTestSkinButtons(p.x, p.y, &index, &Button(0), 2);
    // Only OK shows a pressed face; the plate stays as it is.
    if (index == kTextInputOkButton) ZAWDialog::OnLeftDown(window, p);
}

void TextInput::OnLeftUp(Window& window, Point) {
    // Whether OK was the pressed button is read before the skin button is released.
    const bool okPressed = PressedControl() != nullptr && PressedIndex() == kTextInputOkButton;
    OnSkinButtonUp();
    // The window is invalidated so the released face is drawn.
    window.Invalidate(false);
    if (okPressed) CopyAndClose();
}

void TextInput::OnOk(Window&) {
    CopyAndClose();
}

void ShowMelodyMailText(const std::string& path, Window* owner) {
    // The buffer is sized to the read limit; count receives the number of bytes actually read.
    std::vector<std::uint8_t> bytes(kMelodyMailReadLimit);
    std::size_t count = 0;
    const FileRead read = ReadWholeFile(path, bytes.data(), &count, bytes.size());
    // Every result is reported, and only a full read goes on to show the text.
    TellWholeFileRead(path, read);
    if (read != FileRead::kRead) return;
    TextInput dialog(owner);
    // The bytes are taken as they are, carriage returns included; the view removes them only when
    // it shows the text.
    dialog.text.assign(reinterpret_cast<const char*>(bytes.data()), count);
    dialog.caption = kMelodyMailCaption;
    dialog.DoModal();
}
