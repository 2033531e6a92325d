// The skinned dialog base: a dialog whose face is a background image and
// whose buttons are image holders swapped between a normal and a pressed
// image. Buttons are hit inclusively, the highest index winning; their
// captions are drawn over the images in a two-colour embossed style. Esc and
// the close box end a skinned dialog with kIdCancel, leaving what its OK
// would store unstored; a dialog that must not close so overrides OnCancel.
// Tab and Shift+Tab move the key focus through the toolkit's controls and
// the painted buttons together, in reading order; a focused button wears a
// 1-px frame inside its edges, and Space (or Return, on any button but OK)
// presses it as a click at its centre would.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/skin.h"
#include "platform/ui/window.h"

// ---- The shared skin ----

// Every image the dialogs paint, made once at start-up and kept until exit.
platform::ui::SkinStore& SkinBitmaps();
// Builds the store and lays our own art from the skin folder over it.
void LoadSkinBitmaps();
const platform::ui::Image& SkinImage(platform::ui::SkinId id);

// ---- Buttons ----

constexpr int kMaxSkinButtons = 80;

struct SkinButton {
    // A point hits the button when x1 <= x <= x2 and y1 <= y <= y2.
    int x1 = 0;
    int x2 = 0;
    int y1 = 0;
    int y2 = 0;
    platform::ui::Control* control = nullptr;  // the image holder painted
    std::string caption;
    int state = 0;  // 1 = selected: pressed image and selected colours
    const platform::ui::Image* normal = nullptr;
    const platform::ui::Image* pressed = nullptr;  // doubles as the selected image
};

struct CaptionColours {
    platform::ui::Rgb shadow;
    platform::ui::Rgb face;
};
constexpr CaptionColours kNormalCaption{{95, 191, 48}, {32, 64, 0}};
constexpr CaptionColours kSelectedCaption{{255, 191, 48}, {127, 64, 0}};

// How a dialog draws its captions after the skin. A caption too wide or too
// tall for its place is drawn in a smaller font (FitLine, FitWrapped).
enum class CaptionStyle {
    None,
    Shadow2,  // in each listed button: shadow 2 px right and down, face in place
    Shadow1,  // the first n buttons (n = listed count): shadow 1 px down
    State,    // listed buttons, shifted by width / 80, colours by their state;
              // a caption too wide for its button wraps
};
// The gap a state caption keeps from its button's edges.
constexpr int kCaptionMargin = 4;

// ---- Free helpers ----

// The OK place of the large 644 x 464 skin with the OK image pair.
void SetOkSkinButton(SkinButton& record, const std::string& caption,
                     platform::ui::Control* control);
// A column button x 302..343, y top..top + 42 with the column image pair; the
// small dialogs put OK here at top 96.
void SetColumnSkinButton(SkinButton& record, const std::string& caption, int top,
                         platform::ui::Control* control);
// Toggle 1..4 of the small-dialog grid with its image pair.
void SetGridSkinButton(SkinButton& record, int toggle, const std::string& caption,
                       platform::ui::Control* control);
constexpr int kSmallDialogWidth = 346;
constexpr int kSmallDialogHeight = 144;
constexpr int kLargeDialogWidth = 644;
constexpr int kLargeDialogHeight = 464;
constexpr int kSmallOkTop = 96;

// The control of the last (highest) record whose rectangle holds the point,
// with its index; null and -1 when none.
platform::ui::Control* HitTestSkinButtons(int x, int y, int* index, const SkinButton* records,
                                          int n);
// Moves each of the first n controls to its record's rectangle.
void PlaceSkinButtons(int n, SkinButton* records);
// Bars of the large skin: presets 1..4; any other value collapses the
// static to 0 x 0 at (value, value).
void PlaceBarStatic(platform::ui::Control& bar, int preset);
void ResizeToClient(platform::ui::Window& window, int width, int height);
// Shows the image in the holder; repaints only when the image changed, so a
// paint may call it freely. A missing holder or image shows "Error occuered
// in Display Device!" once per run (a paint that failed again would repeat
// the box forever otherwise). True when the image is shown.
bool SkinBlit(const platform::ui::Image& image, platform::ui::Control* control);
// The caption font: 20 px when large, else 13 px below a vertical base unit
// of 19 and 12 px from it on. Returns the font set.
platform::ui::Font SelectSkinFont(platform::ui::Canvas& canvas, bool large,
                                  int baseUnitY = platform::ui::kDialogBaseUnitY);
// The smallest height a caption too long for its place shrinks to; a text
// still too wide there is cut to what fits.
constexpr int kSmallestCaptionHeight = 8;
// The part of the one-line text drawn in the area: the font is set, from
// `font` down to kSmallestCaptionHeight, to the largest whose line is no
// wider than the area and no taller than it; a text too wide even then comes
// back cut, whole characters kept. Measured by the canvas itself.
std::string FitLine(platform::ui::Canvas& canvas, const std::string& text,
                    const platform::ui::Rect& area, platform::ui::Font font);
// How many lines the words take wrapped to the width in the canvas's font
// (a word wider than the width takes a line of its own).
int WrappedLineCount(const platform::ui::Canvas& canvas, const std::string& text, int width);
// The height wrapped lines of the font take: a line is a pixel taller than
// the font, as the Gothic face's ascent and descent, each rounded up, are.
constexpr int WrappedHeight(int lines, int fontHeight) {
    return lines * (fontHeight + 1);
}
// The border at top and bottom that wrapped captions keep clear.
constexpr int kWrappedBorder = 2;
// Sets the font, from `font` down to kSmallestCaptionHeight, at which the
// words wrapped to the area's width are each no wider than it and their
// lines no taller than it; returns the font set.
platform::ui::Font FitWrapped(platform::ui::Canvas& canvas, const std::string& text,
                              const platform::ui::Rect& area, platform::ui::Font font);
constexpr platform::ui::Rect MakeRect(int left, int top, int right, int bottom) {
    return platform::ui::Rect{left, top, right, bottom};
}
// "Error occuered in Display Device!", shown once per run (shared with
// SkinBlit): a display that failed once would fail on every paint.
void ReportDisplayDeviceFailure();
// Lets the display failure box show again (tests).
void ResetSkinBlitFailure();

// ---- The key focus ----

// The key focus over a window's toolkit controls and painted buttons,
// shared by the skinned dialogs and the panel. A focused button wears a
// 1-px frame inside its edges; a button shows no frame while hidden, and
// Tab passes it by.
class SkinFocus {
public:
    // Moves the focus one stop forwards (+1) or back (-1), wrapping; false
    // when the window has nothing to focus. The stops go in reading order,
    // or, unsorted, in the order of the buttons (a window whose rows are
    // not aligned).
    bool Move(platform::ui::Window& window, const SkinButton* buttons, int count, int step,
              bool readingOrder = true);
    // The painted button holding the focus, or -1 (none, a hidden one, or a
    // toolkit control holds it).
    int Button(const platform::ui::Window& window, const SkinButton* buttons, int count) const;
    void Paint(const platform::ui::Window& window, platform::ui::Canvas& canvas,
               const SkinButton* buttons, int count) const;
    // Where pressing a button by key clicks: its centre.
    static platform::ui::Point Centre(const SkinButton& b) {
        return platform::ui::Point{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
    }

private:
    int index_ = -1;
};

// ---- The dialog ----

class ZAWDialog : public platform::ui::WindowHandler {
public:
    ZAWDialog();
    ~ZAWDialog() override;

    // The dialog's window (made on first use).
    platform::ui::Window& GetWindow();
    // Runs the dialog modally; the code it ended with.
    int RunModal(platform::ui::Window* owner = nullptr);

    void InitSkin(int paintedCount);
    void SetCaptionButtons(int count, const int* indices);
    void SetCaptionStyle(CaptionStyle style) { captionStyle_ = style; }
    // The background holder (made here) at (0,0,w,h) and the client size.
    void SetBackground(const platform::ui::Image& image, int width, int height);
    // A holder for a button at its rectangle (placed by PlaceSkinButtons).
    platform::ui::Control* AddButtonHolder(int id = 0);

    void PaintSkin();
    void PaintSkinByState();

    void OnSkinButtonDown(int x, int y);
    void OnSkinButtonUp();
    // As OnSkinButtonUp, but the released button shows its state's image.
    void OnSkinButtonUpByState();

    SkinButton& Button(int index) { return buttons_[index]; }
    const SkinButton& Button(int index) const { return buttons_[index]; }
    int PressedIndex() const { return pressedIndex_; }
    platform::ui::Control* PressedControl() const { return pressedControl_; }
    int PaintedCount() const { return paintedCount_; }

    // The handlers derived dialogs build on.
    void OnPaint(platform::ui::Window& window, platform::ui::Canvas& canvas) override;
    void OnLeftDown(platform::ui::Window& window, platform::ui::Point p) override;
    // Esc and the close box: the run ends with kIdCancel.
    void OnCancel(platform::ui::Window& window) override;
    bool OnKey(platform::ui::Window& window, platform::ui::Key key) override;
    void OnPaintOver(platform::ui::Window& window, platform::ui::Canvas& canvas) override;

    // The painted button holding the key focus, or -1 (none, or a toolkit
    // control holds it).
    int FocusedButton();

protected:
    // Draws the captions in the chosen style (called by OnPaint).
    void DrawCaptions(platform::ui::Canvas& canvas);
    // Where a state caption is wrapped and centred: width / 80 (the shift)
    // right of its button's centre, kCaptionMargin inside its button's right
    // edge and as wide to the left of that centre; OK's (button 0) is its
    // button's rectangle.
    virtual platform::ui::Rect CaptionArea(int index, int shift) const;
    bool largeFont_ = false;

private:
    void DrawTwoPass(platform::ui::Canvas& canvas, const std::string& text,
                     const platform::ui::Rect& shadow, const platform::ui::Rect& face,
                     const CaptionColours& colours,
                     platform::ui::TextLayout layout = platform::ui::TextLayout::CentredLine);

    std::unique_ptr<platform::ui::Window> window_;
    platform::ui::Control* pressedControl_ = nullptr;
    int pressedIndex_ = -1;
    SkinFocus focus_;
    std::array<SkinButton, kMaxSkinButtons> buttons_;
    std::vector<int> captionList_;
    int paintedCount_ = 0;
    CaptionStyle captionStyle_ = CaptionStyle::None;
    const platform::ui::Image* backgroundImage_ = nullptr;
    platform::ui::Control* background_ = nullptr;
};
