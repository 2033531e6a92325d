/*
 * Runs the small "Style Operation" dialog: an OK region in the skin's column and nine operation
 * regions in a three-by-three grid. Every region shares the same pair of operation button faces
 * and is captioned from kOperationRegions. The dialog is built once. A release runs whichever
 * region was pressed through Run, which closes the dialog for OK and otherwise calls one style
 * operation and leaves the dialog open.
 */
#include "app/styleedit/style_operation_dialog.h"

#include "app/number_box.h"
#include "app/style_editor_seams.h"
#include "compose/composition.h"
#include "core/settings.h"
#include "platform/ui/ui.h"
#include "style/style_mix.h"
#include "styleedit/style_operations.h"

using namespace platform::ui;

namespace {

// Holds a caption and the inclusive corners of an operation region, in skin pixels.
struct OperationRegion {
    const char* caption;
    int x1, x2, y1, y2;
};
// Regions 1..9 in three rows of three. The right column keeps left of the
// OK column (x 302..343) with a pixel between: it ends at x 300. The bottom
// row ends at y 142, inside the 144-pixel face.
constexpr OperationRegion kOperationRegions[kOperationRegionCount - 1] = {
    {"Copy", 4, 103, 23, 63},     {"Mix", 103, 202, 23, 63},      {"Paste", 202, 301, 23, 63},
    {"Extract", 4, 103, 63, 103}, {"Wizard", 103, 202, 63, 103},  {"Save", 202, 301, 63, 103},
    {"Load", 4, 103, 103, 143},   {"Common", 103, 202, 103, 143}, {"Variance", 202, 301, 103, 143},
};

}  // namespace

StyleOperation::StyleOperation(Window* parent) : parent_(parent) {}

int StyleOperation::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void StyleOperation::OnInitDialog() {
    if (built_) return;
    built_ = true;
    InitSkin(kOperationRegionCount);
    Window& window = GetWindow();
    window.SetTitle("Style Operation");
    SetBackground(SkinImage(SkinId::SmallBackground), kSmallDialogWidth, kSmallDialogHeight);
    // OK has its own holder id. Operation region i takes kOperationFirstStatic + i - 1, because
    // table entry i - 1 describes region i.
    SetColumnSkinButton(Button(kOperationOk), "OK", kSmallOkTop, AddButtonHolder(kOperationOkStatic));
    for (int i = 1; i < kOperationRegionCount; ++i) {
        const OperationRegion& r = kOperationRegions[i - 1];
        SkinButton& b = Button(i);
        b.x1 = r.x1;
        b.x2 = r.x2;
        b.y1 = r.y1;
        b.y2 = r.y2;
        b.caption = r.caption;
        b.control = AddButtonHolder(kOperationFirstStatic + i - 1);
        b.normal = &SkinImage(SkinId::OperationButton);
        b.pressed = &SkinImage(SkinId::OperationButtonPressed);
    }
    // Every region, OK included, is drawn as a caption button.
    int captions[kOperationRegionCount];
    for (int i = 0; i < kOperationRegionCount; ++i) captions[i] = i;
    SetCaptionButtons(kOperationRegionCount, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    largeFont_ = AppSettings.LargeFont == 1;
    PlaceSkinButtons(kOperationRegionCount, &Button(0));
    PaintSkin();
}

void StyleOperation::OnPaint(Window& window, Canvas& canvas) {
    // While a region is held, the skin is not repainted, so its pressed face stays on screen until
    // the release.
    if (!PressedControl()) PaintSkin();
    ZAWDialog::OnPaint(window, canvas);
}

void StyleOperation::OnLeftUp(Window& window, Point) {
    // The region pressed on button down runs, wherever the button goes up.
    const int pressed = PressedControl() ? PressedIndex() : -1;
    OnSkinButtonUp();
    if (pressed < 0) return;
    Run(pressed);
    // After OK the window is ending, so only the other operations repaint, with erasing, to show
    // the changed style.
    if (pressed != kOperationOk) window.Invalidate(true);
}

void StyleOperation::Run(int region) {
    switch (region) {
        case kOperationOk:
            GetWindow().EndModal(platform::kIdOk);
            break;
        case kOperationCopy:
            CopyWorkingStyle();
            break;
        case kOperationMix:
            MixWithStyleClipboard();
            break;
        case kOperationPaste:
            PasteStyleClipboard();
            break;
        case kOperationExtract: {
            // The wait cursor lasts for this block only, which covers the extraction.
            WaitCursor wait;
            // The extraction loads its material into the program's composition.
            ExtractWorkingStyle(TheComposition, &GetWindow());
            break;
        }
        case kOperationWizard:
            RunStyleWizard(&GetWindow());
            // The wizard's result is named once the wizard closes.
            NameWizardStyle();
            break;
        case kOperationSave: {
            WaitCursor wait;
            SaveWorkingStyle();
            break;
        }
        case kOperationLoad: {
            WaitCursor wait;
            LoadWorkingStyle();
            break;
        }
        case kOperationCommon:
            CompoundCommon();
            break;
        case kOperationVariance:
            CompoundVariance();
            break;
        // An unknown region does nothing.
        default:
            break;
    }
}
