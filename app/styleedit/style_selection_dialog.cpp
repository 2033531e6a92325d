/*
 * Shows one page of the style catalogue as a skinned dialog and writes each click on a style
 * button or its square into the selection table at once. BuildRegions lays out 52 regions once,
 * and ShowPage then fills in the captions, states and tooltips of the current page. The style
 * buttons take their drawn state from Button(k).state, which SyncStates copies from states_ after
 * every change. A mouse-up dispatches on the region where the press began. Every way out goes
 * through Ok, which closes only while at least one style is selected.
 */
#include "app/styleedit/style_selection_dialog.h"

#include "app/number_box.h"
#include "app/style_editor_seams.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

constexpr ErrorCode kNoStylesSelected = 0xFF010046;  // "no styles are selected!"
// Passed as they stand to RunStyleDefinitionHub when no test runner is installed.
constexpr int kStyleCheckFlag = 2;
constexpr int kHubHandOn = 0;

// The top-left corners of the style buttons by column and row. A button and
// its square reach as far as their faces (143 x 41 and 29 x 29): every face
// is drawn whole, frame included, and the last row is as tall as the others,
// which leaves room for a caption of two lines.
constexpr int kButtonX1[4] = {26, 177, 327, 478};
// Four columns by six rows give the 24 buttons of a page. For example, button k = 6 sits in column
// (6-1)%4 = 1 and row (6-1)/4 = 1, so its corner is (177, 159).
constexpr int kButtonY1[6] = {115, 159, 203, 248, 292, 341};
// A square sits 8 px right of and below its button's corner.
constexpr int kSquareInset = 8;

// One region of the bar above the buttons: its index in the region table, its rectangle, and its
// two faces.
struct BarRegion {
    int index;
    int x1, x2, y1, y2;
    SkinId normal;
    SkinId pressed;
};
// The three rectangles adjoin at x = 56 and x = 284. The category bar uses the same face for both
// states, so it never looks pressed.
constexpr BarRegion kBarRegions[3] = {
    {kSelectionLeftArrow, 28, 56, 66, 98, SkinId::ArrowLeft, SkinId::ArrowLeftPressed},
    {kSelectionCategoryBar, 56, 284, 66, 98, SkinId::CategoryBar, SkinId::CategoryBar},
    {kSelectionRightArrow, 284, 313, 66, 98, SkinId::ArrowRight, SkinId::ArrowRightPressed},
};
constexpr Rect kSeparatorRect{23, 105, 629, 115};

// The runner is a function-local static, so it exists before any dialog first reads it. It stays
// empty until a test sets it.
StyleHubRunner& HubRunner() {
    static StyleHubRunner runner;
    return runner;
}

void RunHub(Window* owner) {
    // An empty std::function tests false, so the default hub runs.
    if (HubRunner()) {
        HubRunner()(owner);
    } else {
        RunStyleDefinitionHub(owner, kHubStyleDefinition, kStyleCheckFlag, kHubHandOn);
    }
}

// Maps the corners of a skin button onto a Rect in the order left, top, right, bottom.
Rect RectOf(const SkinButton& b) {
    return Rect{b.x1, b.y1, b.x2, b.y2};
}

}  // namespace

// A null runner empties the function, which restores the default in RunHub.
void SetStyleHubRunner(StyleHubRunner runner) {
    HubRunner() = std::move(runner);
}

StyleSelection::StyleSelection(Window* parent) : parent_(parent) {}

int StyleSelection::DoModal() {
    OnInitDialog();
    // With no parent, the dialog centres over and runs modal on the public owner window.
    CentreOverOwner(GetWindow(), parent_ ? parent_ : owner);
    return RunModal(parent_ ? parent_ : owner);
}

void StyleSelection::OnInitDialog() {
    // Later calls return at once, so the holders and regions are never added twice.
    if (built_) return;
    built_ = true;
    InitSkin(kSelectionRegionCount);
    Window& window = GetWindow();
    window.SetTitle("Music Style Selection");
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    // One holder covers the client: the face the tooltip of the dialog sits on.
    face_ = AddButtonHolder();
    face_->Move(Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
    BuildRegions();
    // Button(0) is passed as the start of all 52 regions, which BuildRegions has already placed.
    PlaceSkinButtons(kSelectionRegionCount, &Button(0));
    separator_ = AddButtonHolder(kSelectionSeparatorStatic);
    PlaceBarStatic(*separator_, 2);
    // The caption list holds regions 0 through 24, that is OK and the 24 style buttons. The
    // squares and bars get no caption from it, and Render draws the category name itself.
    int captions[kStyleButtonsPerPage + 1];
    for (int i = 0; i <= kStyleButtonsPerPage; ++i) captions[i] = i;
    SetCaptionButtons(kStyleButtonsPerPage + 1, captions);
    SetCaptionStyle(CaptionStyle::State);
    largeFont_ = AppSettings.LargeFont == 1;
    ShowPage();
}

void StyleSelection::BuildRegions() {
    SetOkSkinButton(Button(kSelectionOk), "OK", AddButtonHolder());
    for (int k = 1; k <= kStyleButtonsPerPage; ++k) {
        const int column = (k - 1) % 4;
        const int row = (k - 1) / 4;
        // Button k takes region k. For example, k = 24 lands in column 3 and row 5 at (478, 341),
        // and its square is region 48.
        SkinButton& b = Button(kSelectionFirstButton + k - 1);
        const SkinInfo& face = SkinInfoOf(SkinId::StyleButton);
        b.x1 = kButtonX1[column];
        b.x2 = b.x1 + face.width;
        b.y1 = kButtonY1[row];
        b.y2 = b.y1 + face.height;
        // The button and its square each take their own static ids, offset by k - 1 from separate
        // bases.
        b.control = AddButtonHolder(kSelectionButtonStatic + k - 1);
        b.normal = &SkinImage(SkinId::StyleButton);
        b.pressed = &SkinImage(SkinId::StyleButtonPressed);
        const SkinInfo& squareFace = SkinInfoOf(SkinId::StyleSquare);
        SkinButton& s = Button(kSelectionFirstSquare + k - 1);
        // For button 6, the square lies at (185, 167) and reaches as far as the square face's
        // size.
        s.x1 = b.x1 + kSquareInset;
        s.x2 = s.x1 + squareFace.width;
        s.y1 = b.y1 + kSquareInset;
        s.y2 = s.y1 + squareFace.height;
        s.control = AddButtonHolder(kSelectionSquareStatic + k - 1);
        s.normal = &SkinImage(SkinId::StyleSquare);
        s.pressed = &SkinImage(SkinId::StyleSquarePressed);
    }
    for (const BarRegion& bar : kBarRegions) {
        SkinButton& b = Button(bar.index);
        b.x1 = bar.x1;
        b.x2 = bar.x2;
        b.y1 = bar.y1;
        b.y2 = bar.y2;
        b.control = AddButtonHolder();
        b.normal = &SkinImage(bar.normal);
        b.pressed = &SkinImage(bar.pressed);
    }
}

Rect StyleSelection::CaptionArea(int index, int shift) const {
    // A region outside 1..24 keeps the base class's caption area.
    if (index < kSelectionFirstButton || index >= kSelectionFirstSquare)
        return ZAWDialog::CaptionArea(index, shift);
    const SkinButton& b = Button(index);
    const SkinButton& square = Button(index - kSelectionFirstButton + kSelectionFirstSquare);
    // The text runs from the square's right edge to the button's right edge, with a margin at each
    // end.
    return Rect{square.x2 + kCaptionMargin, b.y1, b.x2 - kCaptionMargin, b.y2};
}

// Captions, states and tools of the page TheStyleSelectionView.page.
void StyleSelection::ShowPage() {
    const int page = TheStyleSelectionView.page;
    Button(kSelectionCategoryBar).caption = StyleCategoryName(page);
    for (int k = 1; k <= kStyleButtonsPerPage; ++k) {
        SkinButton& b = Button(kSelectionFirstButton + k - 1);
        b.caption = StyleButtonCaption(page, k);
        // Tooltips are set here only once MakeTooltips has run, so a page turn refreshes tips that
        // already exist.
        if (tooltipsMade_ && AppSettings.PopupGuide) b.control->SetTooltip(StyleButtonTooltip(page, k));
    }
    // The table fills states_ for the page, and SyncStates then mirrors them into regions 1..24.
    LoadStyleButtonStates(page, states_);
    SyncStates();
}

void StyleSelection::SyncStates() {
    for (int k = 1; k <= kStyleButtonsPerPage; ++k) Button(k).state = states_[k - 1];
}

void StyleSelection::TurnPage(int step) {
    TheStyleSelectionView.page = TurnStylePage(TheStyleSelectionView.page, step);
    ShowPage();
    GetWindow().Invalidate(false);
}

void StyleSelection::Square(int j) {
    const int page = TheStyleSelectionView.page;
    // The callback is handed the hub so that ClickStyleSquare decides whether and when the hub
    // runs.
    const SquareOutcome outcome =
        ClickStyleSquare(page, j, states_, [this] { RunHub(owner); });
    // The states are synced both before and after the caption update, so the redraw sees the table
    // as the click left it.
    SyncStates();
    if (outcome == SquareOutcome::Edited) {
        if (tooltipsMade_ && AppSettings.PopupGuide) {
            MusicStyle edited;
            GetWorkingStyle(edited);
            // After an edit, the tooltip is rebuilt from the working style's description rather
            // than from the table.
            Button(j).control->SetTooltip(StyleTextToUtf8(FieldText(edited.description)));
        }
        Button(j).caption = StyleButtonCaption(page, j);
        SyncStates();
        // An edit invalidates with true, while every other outcome invalidates with false.
        GetWindow().Invalidate(true);
    } else {
        GetWindow().Invalidate(false);
    }
}

void StyleSelection::Ok(int code) {
    // Nothing selected keeps the dialog open and shows the error, whatever code was asked for.
    if (UpdateSelectedStyleCount() > 0) {
        GetWindow().EndModal(code);
    } else {
        ShowErrorMessage(kNoStylesSelected);
    }
}

void StyleSelection::MakeTooltips() {
    tooltipsMade_ = true;
    // The buttons first, then the dialog's own tip under them.
    for (int k = 1; k <= kStyleButtonsPerPage; ++k)
        Button(k).control->SetTooltip(StyleButtonTooltip(TheStyleSelectionView.page, k));
    // The face holder covers the whole client, so its tip shows wherever no button's tip does.
    face_->SetTooltip(kSelectionTip);
}

void StyleSelection::Render(Canvas& canvas) {
    const SkinButton& ok = Button(kSelectionOk);
    canvas.Blit(SkinImage(SkinId::LargeBackground), Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
    const bool okDown = PressedControl() && PressedIndex() == kSelectionOk;
    canvas.Blit(okDown ? *ok.pressed : *ok.normal, RectOf(ok));
    for (int k = 1; k <= kStyleButtonsPerPage; ++k) {
        const SkinButton& b = Button(k);
        // State 1 draws the pressed face alone, and that face is drawn over the square's place.
        if (b.state == 1) {
            canvas.Blit(*b.pressed, RectOf(b));  // covers the square
        } else {
            const SkinButton& s = Button(kSelectionFirstSquare + k - 1);
            canvas.Blit(*b.normal, RectOf(b));
            canvas.Blit(*s.normal, RectOf(s));
        }
    }
    // The captions are drawn after the faces so the text lies on top of them, and the bars are
    // drawn after the captions.
    DrawCaptions(canvas);
    for (const BarRegion& bar : kBarRegions) {
        const SkinButton& b = Button(bar.index);
        const bool down = PressedControl() && PressedIndex() == bar.index;
        canvas.Blit(down ? *b.pressed : *b.normal, RectOf(b));
    }
    const SkinButton& category = Button(kSelectionCategoryBar);
    // The shift scales with the dialog's width. For example, a width of 644 gives 644 / 80 = 8 px.
    const int shift = kLargeDialogWidth / 80;
    const Rect face{category.x1 + shift, category.y1, category.x2 + shift, category.y2};
    // The name keeps inside the bar, its shadow too.
    const Font font = SelectSkinFont(canvas, largeFont_);
    // The line is fitted to a box that starts one more shift to the right and ends 1 px inside the
    // bar, which leaves room for the 1-px shadow offset.
    const std::string shown =
        FitLine(canvas, category.caption,
                Rect{face.left + shift, face.top, category.x2 - 1, face.bottom - 1},
                font);
    // The shadow is drawn first at (+1, +1), so the face colour ends up on top.
    canvas.SetTextColour(kCategoryShadow);
    canvas.DrawText(shown, face.Offset(1, 1), TextLayout::CentredLine);
    canvas.SetTextColour(kCategoryFace);
    canvas.DrawText(shown, face, TextLayout::CentredLine);
    canvas.SetFont(font);
    canvas.Blit(SkinImage(SkinId::SeparatorBar), kSeparatorRect);
}

void StyleSelection::OnPaint(Window& window, Canvas& canvas) {
    // Drawn off the screen, then shown in one transfer of the whole client.
    std::unique_ptr<OffscreenCanvas> offscreen =
        HasBackend() ? CurrentBackend().CreateOffscreen(window.ClientSize()) : nullptr;
    // Without a backend, or when no offscreen canvas is made, the failure is reported and nothing
    // is painted.
    if (!offscreen) {
        ReportDisplayDeviceFailure();
        return;
    }
    Render(offscreen->Draw());
    const Image frame = offscreen->Read();
    canvas.Blit(frame, Rect{0, 0, frame.Width(), frame.Height()});
}

void StyleSelection::OnLeftDown(Window&, Point p) {
    OnSkinButtonDown(p.x, p.y);
}

void StyleSelection::OnLeftUp(Window&, Point p) {
    // The pressed index is read before the up handler runs, so the dispatch below uses the region
    // where the press began.
    const int pressed = PressedControl() ? PressedIndex() : -1;
    OnSkinButtonUpByState();
    int released = -1;
    // The released region is needed only for the buttons and squares. OK and the arrows act on the
    // press alone.
    HitTestSkinButtons(p.x, p.y, &released, &Button(0), kSelectionRegionCount);
    if (pressed == kSelectionOk) {
        Ok();
    } else if (pressed == kSelectionLeftArrow || pressed == kSelectionRightArrow) {
        TurnPage(pressed == kSelectionLeftArrow ? -1 : 1);
    } else if (pressed >= kSelectionFirstButton && pressed < kSelectionFirstSquare &&
               released == pressed) {
        // A style button acts as a click on it: pressed and released there.
        ClickStyleButton(TheStyleSelectionView.page, pressed, states_, false);
        SyncStates();
        GetWindow().Invalidate(false);
    } else if (pressed >= kSelectionFirstSquare && pressed < kSelectionLeftArrow &&
               released == pressed) {
        // Square j counts from 1, so region 25 becomes j = 1, which matches style button region 1.
        Square(pressed - kSelectionFirstSquare + 1);
    }
}

// Enter takes the same way as the OK region, count check included.
void StyleSelection::OnOk(Window&) {
    Ok();
}

// Esc and the close box close as OK does: the clicks are already in the
// table, and composing needs at least one style selected.
void StyleSelection::OnCancel(Window&) {
    Ok(platform::kIdCancel);
}

void StyleSelection::OnMouseMove(Window&, Point) {
    // The tooltips are built lazily on the first mouse move while pop-up guides are on, and only
    // once.
    if (!tooltipsMade_ && AppSettings.PopupGuide) MakeTooltips();
}
