/*
 * A modal, skinned mixer shows a grid of knobs, one column per shown track and one row per shown
 * parameter. BuildMixerValueTable gives pointers to bytes in WorkingStyle, and each knob's angle
 * is worked out from its byte. Dragging a knob goes through DragMixerKnob, and clicking a value
 * field opens a single-value entry; both end in Redraw. Redraw draws the background, the knob
 * faces and the text into an offscreen image, face_, which becomes the dialog's background. With
 * no offscreen image, OnPaint draws the face straight onto the window. The Track and Item buttons
 * open the selection dialogs, and afterwards the angles are worked out again for the new lists.
 */
#include "app/styleedit/volume_mixer_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/note_range_dialog.h"
#include "app/number_box.h"
#include "app/styleedit/hub_region_face.h"
#include "app/styleedit/volume_display_dialog.h"
#include "core/settings.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

struct ButtonPlace {
    int x1, x2, y1, y2;
    const char* caption;
};
// Rectangles in dialog pixels; a button's place in this array is its index for Button(i) and
// PressedIndex.
constexpr ButtonPlace kMixerButtons[kMixerButtonCount] = {
    {505, 620, 401, 434, "OK"},
    {33, 148, 403, 435, "Track"},
    {155, 275, 403, 434, "Item"},
};
// Button i gets holder id kFirstStatic + 1 + i, which is 2050 to 2052.
constexpr int kFirstStatic = 2049;
constexpr double kRoughPi = 3.14;
constexpr int kPointerRadius = 6;

// Pads to three digits with zeros: 7 becomes "007" and 127 stays "127".
std::string ThreeDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

}  // namespace

// The mixer lives only for the modal run; its return code is dropped.
void RunVolumeMixer(Window* parent) {
    VolumeMixer mixer(parent);
    mixer.DoModal();
}

VolumeMixer::VolumeMixer(Window* parent) : parent_(parent) {
    // The font size is read once here and used for every later draw.
    largeFont_ = AppSettings.LargeFont != 0;
}

VolumeMixer::~VolumeMixer() = default;

int VolumeMixer::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void VolumeMixer::OnInitDialog() {
    // The built_ flag keeps a second DoModal from adding the buttons and holders again.
    if (built_) return;
    built_ = true;
    Window& window = GetWindow();
    window.SetTitle("Mixer");
    // The track and item lists are reset before any value table is built from them.
    ResetMixerDisplayTracks(WorkingStyle);
    ResetMixerDisplayItems();
    InitSkin(kMixerButtonCount);
    SetCaptionStyle(CaptionStyle::Shadow2);
    const int captions[kMixerButtonCount] = {0, 1, 2};
    SetCaptionButtons(kMixerButtonCount, captions);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    for (int i = 0; i < kMixerButtonCount; ++i) {
        const ButtonPlace& p = kMixerButtons[i];
        SkinButton& b = Button(i);
        b.x1 = p.x1;
        b.x2 = p.x2;
        b.y1 = p.y1;
        b.y2 = p.y2;
        b.caption = p.caption;
        b.control = AddButtonHolder(kFirstStatic + 1 + i);
        // Each button has two faces, normal and pressed, sized to its own rectangle. The buttons
        // point into buttonFaces_, so the member must outlive them.
        buttonFaces_[i][0] = HubRegionFace(p.x2 - p.x1, p.y2 - p.y1, false);
        buttonFaces_[i][1] = HubRegionFace(p.x2 - p.x1, p.y2 - p.y1, true);
        b.normal = &buttonFaces_[i][0];
        b.pressed = &buttonFaces_[i][1];
    }
    PlaceSkinButtons(kMixerButtonCount, &Button(0));
    // Knob places come first, because AnglesFromValues and the drawing both index knobs_.
    LayoutMixerKnobs(knobs_);
    AnglesFromValues();
    grabbed_ = -1;
    offscreen_ = CurrentBackend().CreateOffscreen(Size{kLargeDialogWidth, kLargeDialogHeight});
    // If the offscreen image cannot be made, only an error is shown. The dialog still runs, and
    // OnPaint then draws the face itself.
    if (!offscreen_) ShowErrorMessage(kMixerCanvasError);
    Redraw();
    // The drawn face is the background from now on.
    if (offscreen_) SetBackground(face_, kLargeDialogWidth, kLargeDialogHeight);
    PaintSkin();
}

void VolumeMixer::AnglesFromValues() {
    // The table is built again on every call, because its pointers follow the current track and
    // item lists.
    BuildMixerValueTable(WorkingStyle, values_);
    for (int i = 0; i < kMixerKnobs; ++i)
        knobs_[static_cast<std::size_t>(i)].angle =
            KnobAngleFromValue(*values_[static_cast<std::size_t>(i)]);
}

void VolumeMixer::DrawMixerFace(Canvas& canvas) {
    BuildMixerValueTable(WorkingStyle, values_);
    SelectSkinFont(canvas, largeFont_);
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
    canvas.SetTextColour(kMixerGreen);
    // Column c gets a header from x = 40 + 104c to 100 + 104c; column 2, for example, spans 248 to
    // 308.
    for (int c = 0; c < kMixerColumns; ++c)
        canvas.DrawText(MixerTrackLabel(TheMixerView.tracks[static_cast<std::size_t>(c)]),
                        Rect{40 + 104 * c, 55, 100 + 104 * c, 85}, TextLayout::CentredLine);
    canvas.SetTextColour(kMixerRowLabel);
    for (int i = 0; i < kMixerKnobs; ++i) {
        const MixerKnob& k = knobs_[static_cast<std::size_t>(i)];
        // Knobs run row by row, so knob i uses item row i / kMixerColumns.
        const int item = TheMixerView.items[static_cast<std::size_t>(i / kMixerColumns)];
        canvas.DrawText(MixerItemLabel(item), Rect{k.x1 + 30, k.y1 - 10, k.x1 + 90, k.y1 + 20},
                        TextLayout::CentredLine);
    }
    // Values are drawn on a filled black box, while the labels above are drawn with no fill.
    canvas.SetTextBackground(true, Rgb{0, 0, 0});
    canvas.SetTextColour(kMixerGreen);
    for (int i = 0; i < kMixerKnobs; ++i) {
        const MixerKnob& k = knobs_[static_cast<std::size_t>(i)];
        canvas.DrawText(ThreeDigits(*values_[static_cast<std::size_t>(i)]),
                        Rect{k.x1 + 30, k.y1 + 10, k.x1 + 90, k.y1 + 40}, TextLayout::CentredLine);
    }
    for (const MixerKnob& k : knobs_) {
        // The angle becomes radians measured from 180, with kRoughPi as pi. An angle of 180 gives
        // t = 0: sin is 0 and cos is 1, so the dot sits 6 pixels straight below the centre.
        const double t = (180 - k.angle) * kRoughPi / 180.0;
        const int px = (k.x1 + k.x2) / 2 + static_cast<int>(kPointerRadius * std::sin(t));
        const int py = (k.y1 + k.y2) / 2 + static_cast<int>(kPointerRadius * std::cos(t));
        // A 3×3-pixel dot is filled with the dot brush and then outlined in green.
        const Rect dot{px - 1, py - 1, px + 1, py + 1};
        canvas.Ellipse(dot, kMixerDotBrush, true);
        canvas.Ellipse(dot, kMixerGreen, false);
    }
    // The text fill is turned off again so that later text drawn on this canvas has no black box.
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
}

void VolumeMixer::Redraw() {
    if (offscreen_) {
        Canvas& canvas = offscreen_->Draw();
        // Each redraw starts from a clean background, so the pointer from the last redraw does not
        // remain.
        canvas.Blit(SkinImage(SkinId::LargeBackground),
                    Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
        // The knob faces belong to the background the pointers turn on.
        for (const MixerKnob& k : knobs_) {
            canvas.Ellipse(Rect{k.x1, k.y1, k.x2, k.y2}, kMixerKnobFace, true);
            canvas.Ellipse(Rect{k.x1, k.y1, k.x2, k.y2}, kMixerKnobRim, false);
        }
        DrawMixerFace(canvas);
        // The new face_ is a snapshot of the offscreen image; because it is the dialog's
        // background, the invalidate below shows it.
        face_ = offscreen_->Read();
    }
    // The window is invalidated even with no offscreen image, so that OnPaint draws the face
    // directly.
    GetWindow().Invalidate(false);
}

void VolumeMixer::OnPaint(Window&, Canvas& canvas) {
    // While a skin button is held it keeps its pressed face, so the skin is painted only when no
    // button is held.
    if (!PressedControl()) PaintSkin();
    if (!offscreen_) {
        canvas.Blit(SkinImage(SkinId::LargeBackground),
                    Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
        DrawMixerFace(canvas);
    }
    DrawCaptions(canvas);
}

void VolumeMixer::EnterValue(int knob) {
    BuildMixerValueTable(WorkingStyle, values_);
    // This points into the working style itself; writing through it changes the style.
    std::uint8_t* byte = values_[static_cast<std::size_t>(knob)];
    NoteRangeSelection entry(&GetWindow());
    entry.singleValue = 1;
    entry.value = *byte;
    entry.DoModal();
    // The table follows the lists, so it is built again before the store.
    BuildMixerValueTable(WorkingStyle, values_);
    byte = values_[static_cast<std::size_t>(knob)];
    *byte = static_cast<std::uint8_t>(std::clamp(entry.value, 0, 127));
    knobs_[static_cast<std::size_t>(knob)].angle = KnobAngleFromValue(*byte);
    TheMixerView.scratchValue = 0;
    Redraw();
}

void VolumeMixer::OnLeftDown(Window& window, Point p) {
    // The result is −1 when the press is on no knob.
    grabbed_ = MixerKnobAt(knobs_, p.x, p.y);
    // Capturing the mouse keeps the drag going even if the pointer leaves the window.
    if (grabbed_ >= 0) window.CaptureMouse();
    OnSkinButtonDown(p.x, p.y);
    // A press can also fall on a value field; that opens the number entry right away.
    const int field = MixerValueFieldAt(knobs_, p.x, p.y);
    if (field >= 0) EnterValue(field);
}

void VolumeMixer::OnMouseMove(Window&, Point p) {
    if (grabbed_ < 0) return;
    // Only moves made while a knob is held change values; each move redraws the whole face.
    DragMixerKnob(WorkingStyle, knobs_, grabbed_, p.x, p.y);
    Redraw();
}

void VolumeMixer::OnLeftUp(Window& window, Point) {
    // Capture is released only if it was taken, and the grab always ends on release.
    if (grabbed_ >= 0) window.ReleaseMouse();
    grabbed_ = -1;
    if (!PressedControl()) return;
    // The index is read before the skin button is released.
    const int index = PressedIndex();
    OnSkinButtonUp();
    if (index == kMixerOk) {
        window.EndModal(platform::kIdOk);
        return;
    }
    if (index == kMixerTrackButton) {
        VolumeSelection tracks(&window);
        tracks.DoModal();
    } else if (index == kMixerItemButton) {
        VolumeItem items(&window);
        items.DoModal();
    } else {
        return;
    }
    // Either selection dialog can change the shown lists, so the angles are rebuilt from the new
    // table. The whole window is invalidated with erase before the new face is drawn.
    AnglesFromValues();
    window.Invalidate(true);
    Redraw();
}
