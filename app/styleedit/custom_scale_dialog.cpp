/*
 * Edits the notes of WorkingStyle's custom scale through twelve skin toggles laid out as one
 * octave of a keyboard, plus an OK button. OnInitDialog saves the stored notes and reads them into
 * flags_. Each release on a toggle flips its flag and its button state. Accept writes the flags
 * back and closes only when enough notes are set, and OnCancel puts the saved notes back.
 */
#include "app/styleedit/custom_scale_dialog.h"

#include <cstring>

#include "app/number_box.h"
#include "app/styleedit/hub_region_face.h"
#include "core/settings.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

// The toggles lie as on a keyboard: the seven natural notes in the lower
// row, the five flats above between them.
constexpr int kKeyWidth = 40;
// A 42 px stride with 40 px keys leaves a 2 px gap between neighbouring keys.
constexpr int kKeyStride = 42;
// Clear of the skin's inner frame line (x 5).
constexpr int kKeysLeft = 14;
constexpr int kBlackTop = 60;
// Black keys span y 60..116, so they end above the white row at 130.
constexpr int kWhiteTop = 130;
constexpr int kKeyHeight = 56;
// The position of each pitch class along its row, in key strides (a flat
// sits half a stride right of its natural).
constexpr int kHalfStrides[kPitchClassCount] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};

bool IsFlat(int pitchClass) {
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 ||
           pitchClass == 10;
}

// Example: pitch class 6 has 7 half strides, so x1 = 14 + 7 * 42 / 2 = 161 (integer division) and
// x2 = 201, in the upper row at y 60..116. Pitch class 5 has 6 half strides, giving x1 = 140 in
// the lower row.
void PlaceToggle(SkinButton& b, int pitchClass) {
    const int halfStrides = kHalfStrides[pitchClass];
    b.x1 = kKeysLeft + halfStrides * kKeyStride / 2;
    b.x2 = b.x1 + kKeyWidth;
    b.y1 = IsFlat(pitchClass) ? kBlackTop : kWhiteTop;
    b.y2 = b.y1 + kKeyHeight;
    b.caption = PitchClassCaption(pitchClass);
}

}  // namespace

ZaCustomScale::ZaCustomScale(Window* parent) : parent_(parent) {
    largeFont_ = AppSettings.LargeFont != 0;
}

int ZaCustomScale::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

// The built_ guard lets DoModal call this again without adding a second set of buttons.
void ZaCustomScale::OnInitDialog() {
    if (built_) return;
    built_ = true;
    Window& window = GetWindow();
    window.SetTitle("Scale Customize");
    constexpr int kButtons = kCustomScaleFirstToggle + kPitchClassCount;
    InitSkin(kButtons);
    SetBackground(SkinImage(SkinId::MediumBackground), kSmallDialogWidth, kCustomScaleHeight);
    upFace_ = HubRegionFace(kKeyWidth, kKeyHeight, false);
    downFace_ = HubRegionFace(kKeyWidth, kKeyHeight, true);
    SetColumnSkinButton(Button(kCustomScaleOk), "OK", kCustomScaleOkTop, AddButtonHolder());
    std::memcpy(openedNotes_, WorkingStyle.scaleNotes, sizeof openedNotes_);
    flags_ = ReadScaleFlags(WorkingStyle.scaleNotes);
    int captions[kButtons];
    captions[0] = kCustomScaleOk;
    for (int pc = 0; pc < kPitchClassCount; ++pc) {
        SkinButton& b = Button(kCustomScaleFirstToggle + pc);
        b.control = AddButtonHolder();
        PlaceToggle(b, pc);
        b.normal = &upFace_;
        b.pressed = &downFace_;
        // All twelve toggles share the two face images; a flag of 1 starts the key pressed.
        b.state = flags_[static_cast<std::size_t>(pc)] == 1 ? 1 : 0;
        captions[kCustomScaleFirstToggle + pc] = kCustomScaleFirstToggle + pc;
    }
    SetCaptionButtons(kButtons, captions);
    SetCaptionStyle(CaptionStyle::State);
    PlaceSkinButtons(kButtons, &Button(0));
    PaintSkinByState();
}

void ZaCustomScale::OnPaint(Window& window, Canvas& canvas) {
    if (!PressedControl()) PaintSkinByState();
    ZAWDialog::OnPaint(window, canvas);
}

void ZaCustomScale::OnLeftUp(Window& window, Point) {
    if (!PressedControl()) return;
    const int index = PressedIndex();
    // Button indices 1..12 map to pitch classes 0..11. The button state follows the flipped flag,
    // so a scale note paints pressed.
    if (index >= kCustomScaleFirstToggle) {
        auto& flag = flags_[static_cast<std::size_t>(index - kCustomScaleFirstToggle)];
        flag = FlipScaleFlag(flag);
        Button(index).state = flag;
    }
    OnSkinButtonUpByState();
    if (index == kCustomScaleOk) Accept(window);
}

void ZaCustomScale::OnOk(Window& window) {
    Accept(window);
}

void ZaCustomScale::OnCancel(Window& window) {
    // An OK refused for too few notes has written them already.
    std::memcpy(WorkingStyle.scaleNotes, openedNotes_, sizeof openedNotes_);
    ZAWDialog::OnCancel(window);
}

void ZaCustomScale::Accept(Window& window) {
    // WriteScaleFlags returns how many notes it wrote. Below kFewestScaleNotes the error is shown
    // and the dialog stays open.
    if (WriteScaleFlags(flags_, WorkingStyle.scaleNotes) >= kFewestScaleNotes) {
        window.EndModal(platform::kIdOk);
    } else {
        ShowErrorMessage(kTooFewNotesError);
    }
}

int RunCustomScale(Window* parent) {
    ZaCustomScale dialog(parent);
    return dialog.DoModal();
}
