/*
 * Runs the skinned structure editor for harmony or rhythm. It has three rows, each with a caption,
 * an instrument region and a pattern region, and minus and plus steppers over the lower part of
 * the value regions. Region indices map to a row and a role by arithmetic, and PlaceRegion turns
 * an index into fixed coordinates. The dialog is built once: the buttons, faces and bar statics
 * are made, and each row's names are read from WorkingStyle under StyleRecordMutex. A release acts
 * on the pressed region: OK ends the dialog, a stepper steps its row, and a value region opens the
 * instrument or pattern chooser. After a chooser, the row's names are read again.
 */
#include "app/styleedit/accomp_structure_dialog.h"

#include <algorithm>
#include <mutex>

#include "app/number_box.h"
#include "app/structure_editor_seams.h"
#include "app/styleedit/create_drum_dialog.h"
#include "app/styleedit/harmony_pattern_dialog.h"
#include "app/styleedit/harmony_pattern_selection_dialog.h"
#include "app/styleedit/hub_region_face.h"
#include "app/styleedit/inst_selection_dialog.h"
#include "core/settings.h"
#include "style/style_table.h"
#include "styleedit/instrument_choice.h"
#include "styleedit/pattern_choice.h"

using namespace platform::ui;

namespace {

struct Span {
    int from, to;  // inclusive
};
// Per row: the caption's, the value regions' and the steppers' heights.
constexpr Span kCaptionY[kStructureRowCount] = {{79, 124}, {186, 230}, {292, 336}};
// A row's value regions run from its caption's top to its steppers' bottom, so the steppers lie
// inside the value regions; row 0 has value 79..159 and steppers 124..154.
constexpr Span kValueY[kStructureRowCount] = {{79, 159}, {186, 261}, {292, 367}};
constexpr Span kStepperY[kStructureRowCount] = {{124, 154}, {230, 260}, {336, 367}};
constexpr Span kCaptionX{17, 190};
constexpr Span kInstrumentX{203, 407};
constexpr Span kPatternX{416, 620};
// The steppers' widths: instrument -, pattern -, instrument +, pattern +.
constexpr Span kInstrumentMinusX{208, 234};
constexpr Span kPatternMinusX{420, 446};
constexpr Span kInstrumentPlusX{380, 407};
constexpr Span kPatternPlusX{589, 620};
// The black value field inside a value region.
constexpr int kValueInsetLeft = 45;
constexpr int kValueInsetTop = 50;
constexpr int kValueInsetRight = 40;
constexpr int kValueInsetBottom = 8;
// One preset per bar static, passed to PlaceBarStatic as it stands.
constexpr int kBarPresets[kStructureBarCount] = {1, 3, 4};

int RowOf(int region) {
    // With the row captions at regions 1, 4 and 7, as BuildRegions lists them, region 5 is row (5
    // - 1) / 3 = 1 and role (5 - 1) % 3 = 1, the second row's instrument.
    return (region - kStructureFirstRow) / kStructureRegionsPerRow;
}
// 0 caption, 1 instrument, 2 pattern.
int RoleOf(int region) {
    return (region - kStructureFirstRow) % kStructureRegionsPerRow;
}
bool IsStepper(int region) {
    return region >= kStructureFirstMinus && region < kStructureRegionCount;
}
// Within each six steppers: instrument and pattern of rows 1..3.
int StepperRow(int region) {
    // Steppers come in pairs per row, instrument then pattern, six to a set, and modulo 6 gives
    // the plus set the same rows. Offset 3 and offset 9 both give row 1 on the pattern side.
    return ((region - kStructureFirstMinus) % 6) / 2;
}
bool StepperOnPattern(int region) {
    return (region - kStructureFirstMinus) % 2 == 1;
}
bool IsValueRegion(int region) {
    // Captions (role 0), OK and the steppers are excluded; only instrument and pattern regions
    // show a value.
    return region >= kStructureFirstRow && region < kStructureFirstMinus && RoleOf(region) != 0;
}

void Place(SkinButton& b, Span x, Span y) {
    b.x1 = x.from;
    b.x2 = x.to;
    b.y1 = y.from;
    b.y2 = y.to;
}

void PlaceRegion(SkinButton& b, int region) {
    if (IsStepper(region)) {
        // The plus steppers follow the minus ones, from kStructureFirstPlus on.
        const bool plus = region >= kStructureFirstPlus;
        const bool pattern = StepperOnPattern(region);
        const Span x = pattern ? (plus ? kPatternPlusX : kPatternMinusX)
                               : (plus ? kInstrumentPlusX : kInstrumentMinusX);
        Place(b, x, kStepperY[StepperRow(region)]);
        return;
    }
    const int row = RowOf(region);
    switch (RoleOf(region)) {
        case 0:
            Place(b, kCaptionX, kCaptionY[row]);
            break;
        case 1:
            Place(b, kInstrumentX, kValueY[row]);
            break;
        default:
            Place(b, kPatternX, kValueY[row]);
            break;
    }
}

// A stepper's face: the region plate with a - or + on it.
Image StepperFace(int width, int height, bool pressed, bool plus) {
    Image face = HubRegionFace(width, height, pressed);
    const Rgb mark = pressed ? Rgb{255, 200, 200} : Rgb{32, 64, 0};
    const int cx = width / 2;
    const int cy = height / 2;
    // The arms reach a third of the shorter side, at least 2 pixels. A 26 x 30 stepper gets arm 8,
    // so the bar fills cx - 8..cx + 8 across and cy - 1..cy + 2 down.
    const int arm = std::max(2, std::min(width, height) / 3);
    face.Fill(Rect{cx - arm, cy - 1, cx + arm, cy + 2}, mark);
    // A plus adds the upright bar over the same centre.
    if (plus) face.Fill(Rect{cx - 1, cy - arm, cx + 2, cy + arm}, mark);
    return face;
}

}  // namespace

AccompStructureDialog::AccompStructureDialog(StructureEditor editor, Window* parent)
    : editor_(editor), parent_(parent) {
    // The font size is read once here and used for every paint.
    largeFont_ = AppSettings.LargeFont != 0;
}

int AccompStructureDialog::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void AccompStructureDialog::OnInitDialog() {
    // A second DoModal reuses the built dialog instead of adding holders again.
    if (built_) return;
    built_ = true;
    Window& window = GetWindow();
    window.SetTitle(editor_ == StructureEditor::kHarmony ? "Harmony Structure"
                                                         : "Rhythm Structure");
    InitSkin(kStructureRegionCount);
    SetCaptionStyle(CaptionStyle::Shadow2);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    BuildRegions();
    for (int i = 0; i < kStructureBarCount; ++i) {
        // The bar statics take the ids after every region's holder.
        Control* bar = AddButtonHolder(kStructureFirstStatic + kStructureRegionCount + i);
        PlaceBarStatic(*bar, kBarPresets[i]);
        const Rect r = bar->Bounds();
        bars_[static_cast<std::size_t>(i)] = bar;
        // Each bar shows the pressed plate at its own size, blitted over the painted skin.
        barImages_[static_cast<std::size_t>(i)] =
            HubRegionFace(r.right - r.left, r.bottom - r.top, true);
    }
    {
        // WorkingStyle is read only under StyleRecordMutex, as in Step and Refresh.
        std::lock_guard lock(StyleRecordMutex());
        const StructureRows& rows = RowsOf(editor_);
        for (int row = 0; row < kStructureRowCount; ++row)
            names_[static_cast<std::size_t>(row)] =
                OpenRow(WorkingStyle, rows[static_cast<std::size_t>(row)]);
    }
    PaintSkin();
    // The bars are blitted after PaintSkin, so the skin does not cover them.
    for (int i = 0; i < kStructureBarCount; ++i)
        SkinBlit(barImages_[static_cast<std::size_t>(i)], bars_[static_cast<std::size_t>(i)]);
}

void AccompStructureDialog::BuildRegions() {
    const StructureRows& rows = RowsOf(editor_);
    for (int i = 0; i < kStructureRegionCount; ++i) {
        SkinButton& b = Button(i);
        Control* holder = AddButtonHolder(kStructureFirstStatic + i);
        if (i == kStructureOk) {
            // OK takes the base's OK button and none of the faces made below.
            SetOkSkinButton(b, "OK", holder);
            continue;
        }
        PlaceRegion(b, i);
        b.control = holder;
        const std::size_t at = static_cast<std::size_t>(i);
        const int w = b.x2 - b.x1;
        const int h = b.y2 - b.y1;
        if (IsStepper(i)) {
            const bool plus = i >= kStructureFirstPlus;
            // The button keeps pointers to these faces (b.normal, b.pressed), so they live in
            // faces_ and pressedFaces_ as long as the dialog does.
            faces_[at] = StepperFace(w, h, false, plus);
            pressedFaces_[at] = StepperFace(w, h, true, plus);
        } else {
            const StructureRow& row = rows[static_cast<std::size_t>(RowOf(i))];
            const int role = RoleOf(i);
            // The caption row gets the row's caption, the instrument region a fixed word, and the
            // pattern region the row's pattern caption.
            b.caption = role == 0 ? row.caption : role == 1 ? "Instrument" : row.patternCaption;
            faces_[at] = HubRegionFace(w, h, false);
            pressedFaces_[at] = HubRegionFace(w, h, true);
        }
        b.normal = &faces_[at];
        b.pressed = &pressedFaces_[at];
        b.state = 0;
    }
    // The OK and the row captions are drawn in one line by the base.
    const int captions[] = {kStructureOk, 1, 4, 7};
    // Four buttons: OK and the three row captions.
    SetCaptionButtons(4, captions);
    PlaceSkinButtons(kStructureRegionCount, &Button(0));
}

void AccompStructureDialog::DrawValueRegion(Canvas& canvas, int region, const std::string& value) {
    const SkinButton& b = Button(region);
    // For row 0's instrument region (203..407 by 79..159), the black field is 248..367 by
    // 129..151.
    const Rect field{b.x1 + kValueInsetLeft, b.y1 + kValueInsetTop, b.x2 - kValueInsetRight,
                     b.y2 - kValueInsetBottom};
    canvas.FillRect(field, Rgb{0, 0, 0});
    // The caption goes in the strip from the region's top down to the field's top, and the name
    // goes in the field.
    DrawCaptionAndName(canvas, CaptionFont(largeFont_), b.caption,
                       Rect{b.x1, b.y1, b.x2, b.y1 + kValueInsetTop}, value, field);
}

void AccompStructureDialog::OnPaint(Window&, Canvas& canvas) {
    if (!PressedControl()) PaintSkin();
    for (int i = 0; i < kStructureBarCount; ++i)
        SkinBlit(barImages_[static_cast<std::size_t>(i)], bars_[static_cast<std::size_t>(i)]);
    DrawCaptions(canvas);
    SelectSkinFont(canvas, largeFont_);
    // Only the instrument and pattern regions of the rows are drawn, each with its row's name.
    for (int region = kStructureFirstRow; region < kStructureFirstMinus; ++region) {
        if (!IsValueRegion(region)) continue;
        const RowNames& names = names_[static_cast<std::size_t>(RowOf(region))];
        DrawValueRegion(canvas, region, RoleOf(region) == 1 ? names.instrument : names.pattern);
    }
}

void AccompStructureDialog::OnLeftDown(Window&, Point p) {
    int index = -1;
    HitTestSkinButtons(p.x, p.y, &index, &Button(0), kStructureRegionCount);
    // The row captions are not active.
    if (index < 0 || (index < kStructureFirstMinus && index != kStructureOk && RoleOf(index) == 0))
        return;
    // Only OK, the value regions and the steppers get here; a miss or a row caption leaves nothing
    // pressed.
    OnSkinButtonDown(p.x, p.y);
}

void AccompStructureDialog::OnLeftUp(Window& window, Point) {
    // A release with nothing pressed, such as after a caption click, does nothing.
    if (!PressedControl()) return;
    // The index is read while the press is still held, before OnSkinButtonUp runs.
    const int region = PressedIndex();
    OnSkinButtonUp();
    Act(window, region);
}

void AccompStructureDialog::Act(Window& window, int region) {
    if (region == kStructureOk) {
        // Changes go into WorkingStyle as they are made, so OK only closes the dialog.
        window.EndModal(platform::kIdOk);
        return;
    }
    if (IsStepper(region)) {
        Step(region);
    } else if (RoleOf(region) == 1) {
        ChooseVoice(window, RowOf(region));
    } else if (RoleOf(region) == 2) {
        ChoosePattern(window, RowOf(region));
    }
    // Every action other than OK repaints, so the changed names show.
    window.Invalidate();
}

void AccompStructureDialog::Step(int region) {
    const int row = StepperRow(region);
    // Regions from kStructureFirstPlus on step up by one; the rest step down by one.
    const int step = region >= kStructureFirstPlus ? 1 : -1;
    std::lock_guard lock(StyleRecordMutex());
    // The step runs under the mutex, and the row's names_ entry is handed over with it.
    PressRowStepper(WorkingStyle, RowsOf(editor_)[static_cast<std::size_t>(row)],
                    StepperOnPattern(region), step, names_[static_cast<std::size_t>(row)]);
}

void AccompStructureDialog::Refresh(int row) {
    std::lock_guard lock(StyleRecordMutex());
    names_[static_cast<std::size_t>(row)] =
        ShownRow(WorkingStyle, RowsOf(editor_)[static_cast<std::size_t>(row)]);
}

void AccompStructureDialog::ChooseVoice(Window& window, int row) {
    const StructureRow& r = RowsOf(editor_)[static_cast<std::size_t>(row)];
    // The chooser works through the InstrumentChoice and InstrumentChoiceMode globals; they are
    // preset here and read back after it closes.
    InstrumentChoice = WorkingStyle.voice[r.part];
    InstrumentChoiceMode = r.chooserMode;
    window.Invalidate();
    InstSelection chooser(&window);
    chooser.DoModal();
    {
        std::lock_guard lock(StyleRecordMutex());
        // The choice is written back whatever DoModal returned, under the mutex.
        WorkingStyle.voice[r.part] = InstrumentChoice;
    }
    Refresh(row);
}

void AccompStructureDialog::ChoosePattern(Window& window, int row) {
    const StructureRow& r = RowsOf(editor_)[static_cast<std::size_t>(row)];
    // A part whose voice is kVoiceNotUsed has no pattern to choose, so its pattern region does
    // nothing.
    if (WorkingStyle.voice[r.part] == kVoiceNotUsed) return;
    PatternPart = r.part;
    window.Invalidate();
    {
        // The chooser lives in its own scope, so it is destroyed before any follow-up editor
        // opens.
        HarmonyPatternSelection chooser(&window);
        chooser.DoModal();
    }
    Refresh(row);
    // The pattern now in WorkingStyle decides which editor opens next; the row is read again after
    // it, since that editor works on the same style.
    switch (FollowUpOf(WorkingStyle, r.part)) {
        case PatternFollowUp::kHarmonyGrid:
            OpenHarmonyPatternSetting(&window);
            break;
        case PatternFollowUp::kSubHarmonyGrid:
            OpenSubHarmonyPatternSetting(&window);
            break;
        case PatternFollowUp::kRhythmGrid:
            OpenRhythmPatternSetting(&window);
            break;
        case PatternFollowUp::kBassGrid:
            OpenBassPatternSetting(&window);
            break;
        case PatternFollowUp::kDrumCreator:
            OpenDrumCreator(&window);
            break;
        case PatternFollowUp::kObbligatoMelody:
            RunMelodyStructureEditor(&window, kPartObbligato);
            break;
        case PatternFollowUp::kNone:
            break;
    }
    Refresh(row);
}

void RunHarmonyStructureEditor(Window* parent) {
    HarmonyDifinition editor(parent);
    editor.DoModal();
}

void RunRhythmStructureEditor(Window* parent) {
    RhythmSelection editor(parent);
    editor.DoModal();
}
