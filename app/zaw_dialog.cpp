/*
 * Supplies the skinned dialog base and its helpers. A shared store holds the skin images, helpers
 * place painted buttons at fixed rectangles and show their faces through image-holder controls,
 * and text-fitting routines size the captions. Key focus moves over both controls and painted
 * buttons. A ZAWDialog keeps its records in buttons_, and only the first paintedCount_ are
 * painted, hit-tested and given focus. Mouse down shows the pressed face of the button under the
 * pointer and mouse up restores it; OnPaint draws the listed captions over the faces in the chosen
 * style. Display failures are reported once until ResetSkinBlitFailure.
 */
#include "app/zaw_dialog.h"

#include <algorithm>
#include <atomic>

#include "core/reporters.h"
#include "platform/ui/ui.h"

using namespace platform::ui;

namespace {

constexpr ErrorCode kDisplayDeviceError = 0xFF010136;

// Set by the first display failure, so only one error box appears until ResetSkinBlitFailure
// clears it.
std::atomic<bool> g_blitFailureShown{false};

// The small-dialog grid of toggles 1..4 (x1, x2, y1, y2). The lower row
// keeps left of the OK column (x 302..343 from y 96) with a pixel between:
// toggle 4 ends at x 300, toggle 3 three pixels before toggle 4 begins.
constexpr int kGrid[4][4] = {
    {12, 157, 35, 76},
    {161, 306, 36, 77},
    {6, 152, 85, 126},
    {155, 301, 87, 127},
};
// Row i holds the normal and pressed faces of toggle i+1, matching the same row of kGrid.
constexpr SkinId kToggleImages[4][2] = {
    {SkinId::Toggle1, SkinId::Toggle1Pressed},
    {SkinId::Toggle2, SkinId::Toggle2Pressed},
    {SkinId::Toggle3, SkinId::Toggle3Pressed},
    {SkinId::Toggle4, SkinId::Toggle4Pressed},
};

// The record's corners become the rect's left, top, right and bottom.
Rect RectOf(const SkinButton& b) {
    return Rect{b.x1, b.y1, b.x2, b.y2};
}

// The focus mark's colour: dark on the light faces, clear of the captions.
constexpr Rgb kFocusMark{0, 0, 0};

// A place the key focus can rest: a toolkit control or a painted button.
struct FocusStop {
    // top and left are the sort keys for reading order.
    int top = 0;
    int left = 0;
    // A stop is marked either by control, for a toolkit control, or by button, a record index; the
    // unused one stays null or -1.
    Control* control = nullptr;
    int button = -1;
};

bool Focusable(const SkinButton& b) {
    // A button without a control, a hidden one, or one with an empty or inverted rectangle gets no
    // focus stop.
    return b.control && b.control->IsVisible() && b.x2 > b.x1 && b.y2 > b.y1;
}

// Every stop of the window, in reading order (top to bottom, then left to
// right) or in the buttons' order after the controls.
std::vector<FocusStop> FocusStops(const Window& window, const SkinButton* buttons, int count,
                                  bool readingOrder) {
    std::vector<FocusStop> stops;
    for (const auto& control : window.Controls()) {
        // Controls are listed first and painted buttons after them in record order; stable_sort
        // keeps that order among stops at the same top and left.
        if (control->TakesFocus())
            stops.push_back(FocusStop{control->Bounds().top, control->Bounds().left,
                                      control.get(), -1});
    }
    for (int i = 0; i < count; ++i) {
        const SkinButton& b = buttons[i];
        if (Focusable(b)) stops.push_back(FocusStop{b.y1, b.x1, nullptr, i});
    }
    if (readingOrder)
        std::stable_sort(stops.begin(), stops.end(), [](const FocusStop& a, const FocusStop& b) {
            // Example: a stop at top 36, left 161 sorts before one at top 50, left 40, because top
            // decides before left.
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
    return stops;
}

}  // namespace

// ---- The shared skin ----

SkinStore& SkinBitmaps() {
    // A function-local static, created on first use and shared by every dialog.
    static SkinStore store;
    return store;
}

void LoadSkinBitmaps() {
    // A refused or unreadable PNG keeps the drawn image; nothing is reported.
    SkinBitmaps().LoadArt(SkinArtFolder());
}

const Image& SkinImage(SkinId id) {
    return SkinBitmaps().Get(id);
}

// ---- Free helpers ----

void SetOkSkinButton(SkinButton& record, const std::string& caption, Control* control) {
    // The OK rectangle is fixed at x 475..620 and y 393..430, whatever the dialog's size.
    record.x1 = 475;
    record.x2 = 620;
    record.y1 = 393;
    record.y2 = 430;
    record.caption = caption;
    record.control = control;
    record.normal = &SkinImage(SkinId::Ok);
    record.pressed = &SkinImage(SkinId::OkPressed);
}

void SetColumnSkinButton(SkinButton& record, const std::string& caption, int top,
                         Control* control) {
    // The column button always spans x 302..343 and is 42 pixels tall from top; ValueDialog puts
    // its OK here.
    record.x1 = 302;
    record.x2 = 343;
    record.y1 = top;
    record.y2 = top + 42;
    record.caption = caption;
    record.control = control;
    record.normal = &SkinImage(SkinId::Column);
    record.pressed = &SkinImage(SkinId::ColumnPressed);
}

void SetGridSkinButton(SkinButton& record, int toggle, const std::string& caption,
                       Control* control) {
    // Toggle numbers outside 1..4 are clamped, so 0 lands on toggle 1 and 9 on toggle 4.
    const int i = std::clamp(toggle, 1, 4) - 1;
    record.x1 = kGrid[i][0];
    record.x2 = kGrid[i][1];
    record.y1 = kGrid[i][2];
    record.y2 = kGrid[i][3];
    record.caption = caption;
    record.control = control;
    record.normal = &SkinImage(kToggleImages[i][0]);
    record.pressed = &SkinImage(kToggleImages[i][1]);
}

Control* HitTestSkinButtons(int x, int y, int* index, const SkinButton* records, int n) {
    // The search runs from the last record down, so where rectangles overlap the later button
    // wins. Edges count as inside, and at most kMaxSkinButtons records are checked.
    for (int i = std::min(n, kMaxSkinButtons) - 1; i >= 0; --i) {
        const SkinButton& b = records[i];
        if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) {
            if (index) *index = i;
            return b.control;
        }
    }
    // A miss sets the index to -1 and returns null, which OnSkinButtonDown keeps as nothing
    // pressed.
    if (index) *index = -1;
    return nullptr;
}

void PlaceSkinButtons(int n, SkinButton* records) {
    for (int i = 0; i < std::min(n, kMaxSkinButtons); ++i) {
        // Controls follow the record rectangles, so the records must be filled before this runs;
        // records without a control are skipped.
        if (records[i].control) records[i].control->Move(RectOf(records[i]));
    }
}

void PlaceBarStatic(Control& bar, int preset) {
    switch (preset) {
        case 1:
            bar.Move(Rect::FromSize(19, 57, 610, 14));
            break;
        case 2:
            bar.Move(Rect::FromSize(23, 105, 606, 10));
            break;
        case 3:
            bar.Move(Rect::FromSize(25, 163, 592, 19));
            break;
        case 4:
            bar.Move(Rect::FromSize(26, 272, 592, 14));
            break;
        default:
            // Presets 1..4 are fixed bars. Any other value is used as both x and y with zero size,
            // so 7 places an empty bar at (7, 7).
            bar.Move(Rect::FromSize(preset, preset, 0, 0));
            break;
    }
}

void ResizeToClient(Window& window, int width, int height) {
    // The frame belongs to the window manager here: the client size is set.
    window.SetClientSize(Size{width, height});
}

bool SkinBlit(const Image& image, Control* control) {
    // A missing control or an empty image counts as a display failure: it is reported once and
    // false is returned without changing anything.
    if (!control || image.Empty()) {
        ReportDisplayDeviceFailure();
        return false;
    }
    // The image is set and its area invalidated only when it differs from the one shown. This
    // keeps PaintSkin, which ValueDialog runs from OnPaint, from invalidating again on every
    // paint.
    if (control->ShownImage() != &image) {
        control->SetImage(&image);
        control->Owner().InvalidateRect(control->Bounds(), false);
    }
    return true;
}

Font SelectSkinFont(Canvas& canvas, bool large, int baseUnitY) {
    Font font = CaptionFont(large, baseUnitY);
    canvas.SetFont(font);
    return font;
}

namespace {

// The words of the text, split at blanks.
std::vector<std::string> Words(const std::string& text) {
    // Runs of blanks give no empty words, and only the space character separates words.
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Whether every word is no wider than the width in the canvas's font.
bool WordsFit(const Canvas& canvas, const std::vector<std::string>& words, int width) {
    for (const std::string& word : words)
        if (canvas.TextWidth(word) > width) return false;
    return true;
}

}  // namespace

std::string FitLine(Canvas& canvas, const std::string& text, const Rect& area, Font font) {
    const int width = area.Width();
    // The height shrinks one step at a time from font.height, with the width held to at most half
    // the height rounded up (0 keeps the default). It stops when the text fits the area's width
    // and height or kSmallestCaptionHeight is reached; height 15 allows a width of at most 8.
    for (int height = font.height;; --height) {
        canvas.SetFont(Font{height, font.width > 0 ? std::min(font.width, (height + 1) / 2) : 0});
        const bool fits = canvas.TextWidth(text) <= width && height <= area.Height();
        if (fits || height <= kSmallestCaptionHeight) break;
    }
    // Still too wide at the smallest size: characters go from the end, a
    // whole UTF-8 sequence at a time, a bounded number of times.
    std::string shown = text;
    // The loop runs at most text.size() times. Each pass steps cut back over continuation bytes
    // (top bits 10), so a multi-byte last character is erased whole in one pass.
    for (std::size_t i = 0; i < text.size() && !shown.empty() && canvas.TextWidth(shown) > width;
         ++i) {
        std::size_t cut = shown.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown.erase(cut);
    }
    return shown;
}

int WrappedLineCount(const Canvas& canvas, const std::string& text, int width) {
    // Words are added to the line while it stays within the width, and a word wider than the width
    // still takes a line alone. For example, three words of which only the first two fit together
    // give 2 lines; an empty or all-blank text gives 0.
    int lines = 0;
    std::string line;
    for (const std::string& word : Words(text)) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && canvas.TextWidth(longer) > width) {
            ++lines;
            line = word;
        } else {
            line = longer;
        }
    }
    return lines + (line.empty() ? 0 : 1);
}

Font FitWrapped(Canvas& canvas, const std::string& text, const Rect& area, Font font) {
    const std::vector<std::string> words = Words(text);
    Font set = font;
    for (int height = font.height;; --height) {
        // Each try sets only the height, with width 0. The last font tried stays set in the canvas
        // and is returned, which is the smallest size when nothing fit.
        set = Font{height, 0};
        canvas.SetFont(set);
        const bool fits =
            WordsFit(canvas, words, area.Width()) &&
            WrappedHeight(WrappedLineCount(canvas, text, area.Width()), height) <= area.Height();
        if (fits || height <= kSmallestCaptionHeight) break;
    }
    return set;
}

void ReportDisplayDeviceFailure() {
    // exchange returns the old value, so only the first caller after a reset shows the error, even
    // when calls race.
    if (!g_blitFailureShown.exchange(true)) ShowErrorMessage(kDisplayDeviceError);
}

void ResetSkinBlitFailure() {
    g_blitFailureShown = false;
}

// ---- The dialog ----

ZAWDialog::ZAWDialog() = default;
ZAWDialog::~ZAWDialog() = default;

Window& ZAWDialog::GetWindow() {
    // The window is created on first request, given the dialog, and owned by it; every skin call
    // goes through here.
    if (!window_) window_ = std::make_unique<Window>(this);
    return *window_;
}

int ZAWDialog::RunModal(Window* owner) {
    // The focus state is reset, so a dialog run again starts with no painted button focused.
    focus_ = SkinFocus{};
    return GetWindow().RunModal(owner);
}

void ZAWDialog::InitSkin(int paintedCount) {
    GetWindow();
    // A count above kMaxSkinButtons is cut to it and a negative count becomes 0, which keeps the
    // loops over buttons_ within its records.
    paintedCount_ = std::clamp(paintedCount, 0, kMaxSkinButtons);
}

void ZAWDialog::SetCaptionButtons(int count, const int* indices) {
    captionList_.clear();
    for (int i = 0; i < std::min(count, kMaxSkinButtons); ++i) {
        // Only indices inside buttons_ are kept, and at most kMaxSkinButtons entries of indices
        // are read.
        if (indices[i] >= 0 && indices[i] < kMaxSkinButtons) captionList_.push_back(indices[i]);
    }
}

void ZAWDialog::SetBackground(const Image& image, int width, int height) {
    Window& window = GetWindow();
    backgroundImage_ = &image;
    // The client area is sized before the holder is placed, and the holder covers 0,0 to
    // width,height. A second call moves the existing holder instead of adding another.
    ResizeToClient(window, width, height);
    const Rect area{0, 0, width, height};
    if (!background_) {
        background_ = &window.AddControl(ControlKind::ImageHolder, area);
    } else {
        background_->Move(area);
    }
}

Control* ZAWDialog::AddButtonHolder(int id) {
    // The holder starts with an empty rectangle; PlaceSkinButtons later moves it onto its record.
    return &GetWindow().AddControl(ControlKind::ImageHolder, Rect{}, id);
}

void ZAWDialog::PaintSkin() {
    if (backgroundImage_) SkinBlit(*backgroundImage_, background_);
    for (int i = 0; i < paintedCount_; ++i) {
        if (buttons_[i].normal) SkinBlit(*buttons_[i].normal, buttons_[i].control);
    }
}

// Works like PaintSkin, except that a button whose state is 1 shows its pressed face and any other
// state shows the normal one.
void ZAWDialog::PaintSkinByState() {
    if (backgroundImage_) SkinBlit(*backgroundImage_, background_);
    for (int i = 0; i < paintedCount_; ++i) {
        const SkinButton& b = buttons_[i];
        const Image* image = b.state == 1 ? b.pressed : b.normal;
        if (image) SkinBlit(*image, b.control);
    }
}

void ZAWDialog::OnSkinButtonDown(int x, int y) {
    pressedControl_ = HitTestSkinButtons(x, y, &pressedIndex_, buttons_.data(), paintedCount_);
    // A hit on a button without a pressed image records the press but leaves its face as it is.
    if (pressedControl_ && buttons_[pressedIndex_].pressed) {
        SkinBlit(*buttons_[pressedIndex_].pressed, pressedControl_);
        // The captions are drawn again over the new face.
        GetWindow().InvalidateRect(pressedControl_->Bounds(), false);
    }
}

void ZAWDialog::OnSkinButtonUp() {
    // A release without a recorded press does nothing. After the face is restored, pressedControl_
    // is cleared but pressedIndex_ keeps the last index, which ValueDialog::OnLeftUp reads.
    if (!pressedControl_ || pressedIndex_ < 0) return;
    const SkinButton& b = buttons_[pressedIndex_];
    if (b.normal) SkinBlit(*b.normal, pressedControl_);
    GetWindow().InvalidateRect(pressedControl_->Bounds(), false);
    pressedControl_ = nullptr;
}

void ZAWDialog::OnSkinButtonUpByState() {
    if (!pressedControl_ || pressedIndex_ < 0) return;
    const SkinButton& b = buttons_[pressedIndex_];
    // A toggle whose state is 1 keeps its pressed face after release.
    const Image* image = b.state == 1 ? b.pressed : b.normal;
    if (image) SkinBlit(*image, pressedControl_);
    GetWindow().InvalidateRect(pressedControl_->Bounds(), false);
    pressedControl_ = nullptr;
}

void ZAWDialog::OnPaint(Window&, Canvas& canvas) {
    DrawCaptions(canvas);
}

void ZAWDialog::OnLeftDown(Window&, Point p) {
    OnSkinButtonDown(p.x, p.y);
}

void ZAWDialog::OnCancel(Window& window) {
    // A user who opened a dialog by mistake leaves it without applying it.
    WindowHandler::OnCancel(window);
}

// ---- The key focus ----

bool SkinFocus::Move(Window& window, const SkinButton* buttons, int count, int step,
                     bool readingOrder) {
    const std::vector<FocusStop> stops = FocusStops(window, buttons, count, readingOrder);
    if (stops.empty()) return false;
    const int n = static_cast<int>(stops.size());
    // The current stop is the focused toolkit control when there is one; otherwise it is the
    // painted button in index_.
    Control* held = window.FocusedControl();
    int at = -1;
    for (int i = 0; i < n; ++i) {
        const FocusStop& stop = stops[static_cast<std::size_t>(i)];
        if (held ? stop.control == held : (index_ >= 0 && stop.button == index_)) at = i;
    }
    // With 5 stops and the current one at 0, Shift+Tab gives (0 - 1 + 5) % 5 = 4, the last stop.
    // With no current stop, Tab goes to the first stop and Shift+Tab to the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    const FocusStop& target = stops[static_cast<std::size_t>(next)];
    // The old button's rectangle is invalidated so its focus mark is erased.
    if (index_ >= 0 && index_ < count) window.InvalidateRect(RectOf(buttons[index_]), false);
    // index_ becomes -1 when the target is a control, so no painted button counts as focused.
    index_ = target.button;
    if (target.control) {
        target.control->TakeFocus();
    } else {
        // Keys now come to the window, which presses the focused button.
        window.DropFocus();
        window.InvalidateRect(RectOf(buttons[index_]), false);
    }
    return true;
}

int SkinFocus::Button(const Window& window, const SkinButton* buttons, int count) const {
    // A button counts as focused only while it is still focusable and no toolkit control holds the
    // key focus; otherwise the result is -1.
    if (index_ < 0 || index_ >= count || !Focusable(buttons[index_])) return -1;
    return window.FocusedControl() ? -1 : index_;
}

void SkinFocus::Paint(const Window& window, Canvas& canvas, const SkinButton* buttons,
                      int count) const {
    const int index = Button(window, buttons, count);
    if (index < 0) return;
    const SkinButton& b = buttons[index];
    // The mark is framed 2 pixels inside the top-left corner and 1 pixel inside the bottom-right.
    canvas.FrameRect(Rect{b.x1 + 2, b.y1 + 2, b.x2 - 1, b.y2 - 1}, kFocusMark);
}

int ZAWDialog::FocusedButton() {
    return focus_.Button(GetWindow(), buttons_.data(), paintedCount_);
}

bool ZAWDialog::OnKey(Window& window, Key key) {
    switch (key) {
        case Key::Tab:
        case Key::ShiftTab:
            return focus_.Move(window, buttons_.data(), paintedCount_, key == Key::Tab ? 1 : -1);
        case Key::Space:
        case Key::Enter: {
            // Return on OK keeps ending the dialog through OnOk.
            const int index = FocusedButton();
            // With no painted button focused the key is left unhandled; Space works on any focused
            // button.
            if (index < 0 || (key == Key::Enter && index == 0)) return false;
            const Point centre = SkinFocus::Centre(buttons_[index]);
            // The very handlers a click runs: the dialog cannot tell the two apart.
            OnLeftDown(window, centre);
            OnLeftUp(window, centre);
            return true;
        }
        default:
            return false;
    }
}

void ZAWDialog::OnPaintOver(Window& window, Canvas& canvas) {
    focus_.Paint(window, canvas, buttons_.data(), paintedCount_);
}

void ZAWDialog::DrawTwoPass(Canvas& canvas, const std::string& text, const Rect& shadow,
                            const Rect& face, const CaptionColours& colours, TextLayout layout) {
    // Both passes in one font, the one that fits the narrower of the two.
    const Font font = CaptionFont(largeFont_);
    const Rect narrower = shadow.Width() < face.Width() ? shadow : face;
    std::string shown = text;
    if (layout == TextLayout::WrappedLines) {
        // Wrapped lines keep off the button's 2-px border, the shadow too.
        FitWrapped(canvas, text,
                   Rect{narrower.left, narrower.top + kWrappedBorder, narrower.right,
                        narrower.bottom - kWrappedBorder - 1},
                   font);
    } else {
        shown = FitLine(canvas, text, narrower, font);
    }
    canvas.SetTextColour(colours.shadow);
    canvas.DrawText(shown, shadow, layout);
    canvas.SetTextColour(colours.face);
    canvas.DrawText(shown, face, layout);
    // The caption font is put back because fitting left a smaller one in the canvas.
    canvas.SetFont(font);
}

Rect ZAWDialog::CaptionArea(int index, int shift) const {
    const SkinButton& b = buttons_[index];
    // Button 0 uses its full rectangle. The others start after an inset of twice shift plus
    // kCaptionMargin and end kCaptionMargin before the right edge; a client width of 640 gives
    // shift 8, so the inset is 16 plus kCaptionMargin.
    if (index == 0) return RectOf(b);
    return Rect{b.x1 + 2 * shift + kCaptionMargin, b.y1, b.x2 - kCaptionMargin, b.y2};
}

void ZAWDialog::DrawCaptions(Canvas& canvas) {
    if (captionStyle_ == CaptionStyle::None) return;
    SelectSkinFont(canvas, largeFont_);
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
    // Integer division: a client 640 pixels wide gives 8, and one 344 wide gives 4.
    const int shift = GetWindow().ClientSize().width / 80;
    switch (captionStyle_) {
        case CaptionStyle::Shadow2:
            for (int index : captionList_) {
                const SkinButton& b = buttons_[index];
                Rect face = RectOf(b);
                // Each listed caption gets a shadow 2 pixels right of and below its face.
                Rect shadow{face.left + 2, face.top + 2, face.right, face.bottom};
                DrawTwoPass(canvas, b.caption, shadow, face, kNormalCaption);
            }
            break;
        case CaptionStyle::Shadow1:
            // Shadow1 takes the first captionList_.size() records in order, not the listed
            // indices, and drops the shadow one pixel below the face.
            for (int i = 0; i < static_cast<int>(captionList_.size()); ++i) {
                const SkinButton& b = buttons_[i];
                Rect face = RectOf(b);
                DrawTwoPass(canvas, b.caption, face.Offset(0, 1), face, kNormalCaption);
            }
            break;
        case CaptionStyle::State:
            for (int index : captionList_) {
                const SkinButton& b = buttons_[index];
                const Rect face = CaptionArea(index, shift);
                // State captions wrap, with the shadow one pixel down and right; a record whose
                // state is 1 uses the selected colours.
                Rect shadow{face.left + 1, face.top + 1, face.right + 1, face.bottom + 1};
                DrawTwoPass(canvas, b.caption, shadow, face,
                            b.state == 1 ? kSelectedCaption : kNormalCaption,
                            TextLayout::WrappedLines);
            }
            break;
        case CaptionStyle::None:
            break;
    }
}
