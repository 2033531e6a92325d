/*
 * Runs the "Melody Structure" dialog as a skinned modal dialog. Each row has a caption region and
 * a minus and a plus stepper, placed by RegionRect from the row constants, and each region gets
 * its own face. OnInitDialog builds everything once, in this order: a DialogMelodyHost, then a
 * MelodyStructure over WorkingStyle and `part` that talks to that host, then the regions, then
 * RefreshAll. A press shows the region's companions pressed. A release either ends the dialog with
 * OK or passes the region to the model's Press and repaints. Painting writes each row as caption,
 * spacer and value, narrowing the spacer and then the font until the line fits.
 */
#include "app/styleedit/melody_definition_dialog.h"

#include "app/algo_strength_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/list_box_dialog.h"
#include "app/note_range_dialog.h"
#include "app/number_box.h"
#include "app/panel_style_seams.h"
#include "app/structure_editor_seams.h"
#include "app/styleedit/hub_region_face.h"
#include "app/styleedit/inst_selection_dialog.h"
#include "app/styleedit/melody_table_dialog.h"
#include "app/voicing_selection_dialog.h"
#include "core/settings.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

// Region i's button holder gets control id kFirstStatic + i.
constexpr int kFirstStatic = 2049;
// Row 1 starts at y 40 and each row is 34 pixels below the last; rows are 28 high, which leaves 6
// pixels between rows.
constexpr int kRowTop = 40;
constexpr int kRowPitch = 34;
constexpr int kRowHeight = 28;
// The rows span the face with 14 pixels either side, so that a long value
// ("Long & Even/Syncopetion Off/Repeat Off" after "Rhythm" and its spacer)
// stays inside its caption region with the spacer whole.
constexpr int kMinusLeft = 14;
// Caption regions run from x 54 to 590. Minus steppers run from 14 to 46 and plus steppers from
// 598 to 630, since both are kStepperWidth wide.
constexpr int kCaptionLeft = 54;
constexpr int kCaptionRight = 590;
constexpr int kPlusLeft = 598;
constexpr int kStepperWidth = 32;
constexpr int kTextInset = 12;

// The inclusive rectangle of region 1..30.
Rect RegionRect(int region) {
    // Caption regions are rows 1..kMelodyRowCount. A stepper's row is its offset from
    // kMelodyFirstMinus, taken modulo the row count. For example, kMelodyFirstMinus + 2 gives row
    // 3, whose top is 40 + 34 * 2 = 108 and whose bottom is 136.
    const int row =
        region <= kMelodyRowCount ? region : (region - kMelodyFirstMinus) % kMelodyRowCount + 1;
    const int top = kRowTop + kRowPitch * (row - 1);
    int left = kCaptionLeft;
    int right = kCaptionRight;
    // Plus is tested before minus, so this chain only works if plus regions are numbered after
    // minus regions.
    if (region >= kMelodyFirstPlus) {
        left = kPlusLeft;
        right = kPlusLeft + kStepperWidth;
    } else if (region >= kMelodyFirstMinus) {
        left = kMinusLeft;
        right = kMinusLeft + kStepperWidth;
    }
    return Rect{left, top, right, top + kRowHeight};
}

// The choosers of the rows as the style editor's dialogs.
class DialogMelodyHost : public MelodyStructureHost {
public:
    // The parent is not owned; every chooser opens modally over it.
    explicit DialogMelodyHost(Window* parent) : parent_(parent) {}

    // The instrument chooser reads and writes the globals InstrumentChoice and
    // InstrumentChoiceMode. So they are set before it runs, and the choice is read back once it
    // closes.
    int ChooseInstrument(int voice) override {
        InstrumentChoice = voice;
        InstrumentChoiceMode = kChooseMelodic;
        InstSelection chooser(parent_);
        chooser.DoModal();
        return InstrumentChoice;
    }

    void ChooseVoicing(ListChoice& voicing, int& octave) override {
        VoicingSelection chooser(parent_);
        // `positions` must outlive DoModal because chooser.table points into it. The chooser
        // writes the selection and the octave back through the pointers.
        std::vector<int> positions = Positions(voicing.texts.size());
        chooser.title = voicing.caption;
        chooser.checkCaption = "Octave";
        chooser.texts = voicing.texts;
        chooser.table = positions.data();
        chooser.count = static_cast<int>(positions.size());
        chooser.value = &voicing.selection;
        chooser.checkState = &octave;
        chooser.DoModal();
    }

    bool ChooseFromPicker(const std::string& caption, std::span<ListChoice> lists) override {
        // With no lists, nothing opens and the result is false. Any lists after the second are
        // ignored.
        if (lists.empty()) return false;
        const bool two = lists.size() > 1;
        DeviceSelection picker(parent_);
        picker.lists.title = caption;
        picker.lists.firstTexts = lists[0].texts;
        picker.lists.firstCount = static_cast<int>(lists[0].texts.size());
        picker.lists.firstIndex = lists[0].selection;
        if (two) {
            picker.lists.secondTexts = lists[1].texts;
            picker.lists.secondValues = Positions(lists[1].texts.size());
            picker.lists.secondCount = static_cast<int>(lists[1].texts.size());
            picker.lists.secondValue = lists[1].selection;
        }
        // Selections are written back only when the picker closes with OK. A second list's value
        // is its position, so it is also its index.
        picker.mode = two ? 2 : 1;
        if (picker.DoModal() != platform::kIdOk) return false;
        lists[0].selection = picker.lists.firstIndex;
        if (two) lists[1].selection = picker.lists.secondValue;
        return true;
    }

    void ChooseFromListBoxes(const std::string& title, std::span<ListChoice> lists) override {
        // Only the first three lists are shown, and fewer than two opens nothing. The selections
        // are copied back however the chooser is closed.
        const int count = static_cast<int>(std::min<std::size_t>(lists.size(), 3));
        if (count < 2) return;
        ListBoxDialog chooser(parent_, count);
        chooser.title = title;
        for (int i = 0; i < count; ++i) {
            chooser.captions[i] = lists[i].caption;
            chooser.texts[i] = lists[i].texts;
            chooser.selections[i] = lists[i].selection;
        }
        chooser.DoModal();
        for (int i = 0; i < count; ++i)
            lists[i].selection = chooser.selections[i];
    }

    // The range the chooser holds is copied back whichever way it closes.
    void ChooseNoteRange(int part, int& highest, int& lowest) override {
        NoteRangeSelection chooser(parent_);
        chooser.partIndex = part;
        chooser.highestNote = highest;
        chooser.lowestNote = lowest;
        chooser.DoModal();
        highest = chooser.highestNote;
        lowest = chooser.lowestNote;
    }

    int ChooseStrength(int strength) override {
        AlgoStrengthDlg chooser(parent_);
        chooser.value = strength;
        chooser.DoModal();
        return chooser.value;
    }

    void EditMelodyTable() override { RunMelodyTable(parent_); }

private:
    // Builds the identity table that maps each position to itself; for example, a count of 3 gives
    // {0, 1, 2}.
    static std::vector<int> Positions(std::size_t count) {
        std::vector<int> positions(count);
        for (std::size_t i = 0; i < count; ++i)
            positions[i] = static_cast<int>(i);
        return positions;
    }

    Window* parent_;
};

}  // namespace

// `part` has to be set before DoModal, because OnInitDialog builds the model from it.
void RunMelodyStructureEditor(Window* parent, int part) {
    MelodyDifinition editor(parent);
    editor.part = part;
    editor.DoModal();
}

// The host lives on the stack, so it exists only for this call. It always edits the melody part.
void EditMelodyAlgorithm(Window* parent) {
    DialogMelodyHost host(parent);
    ChooseMelodyAlgorithm(WorkingStyle, kPartMelody, host);
}

// The font size setting is read once, here, and kept for every paint.
MelodyDifinition::MelodyDifinition(Window* parent) : parent_(parent) {
    largeFont_ = AppSettings.LargeFont != 0;
}

MelodyDifinition::~MelodyDifinition() = default;

// The window has to be built before it can be centred over its owner.
int MelodyDifinition::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

// Before OnInitDialog there is no model. The empty static string is then returned, so the
// reference stays valid.
const std::string& MelodyDifinition::ValueText(int row) const {
    static const std::string kNone;
    return model_ ? model_->ValueText(row) : kNone;
}

// The region is used directly as the index into both arrays, so it must lie in
// 0..kMelodyRegionCount-1.
const Image& MelodyDifinition::Face(int region, bool pressed) const {
    const auto i = static_cast<std::size_t>(region);
    return pressed ? pressedFaces_[i] : faces_[i];
}

void MelodyDifinition::OnInitDialog() {
    // A second call does nothing. DoModal depends on this when a caller has already initialised
    // the dialog.
    if (built_) return;
    built_ = true;
    Window& window = GetWindow();
    window.SetTitle("Melody Structure");
    InitSkin(kMelodyRegionCount);
    SetCaptionStyle(CaptionStyle::Shadow2);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    // The host is parented to this dialog's window, so the row choosers open over this dialog. It
    // is created before the model, because the model is given a reference to it.
    host_ = std::make_unique<DialogMelodyHost>(&window);
    model_ = std::make_unique<MelodyStructure>(WorkingStyle, part, *host_);
    BuildRegions();
    model_->RefreshAll();
    PlaceSkinButtons(kMelodyRegionCount, &Button(0));
    PaintSkin();
}

// OK is the only caption button. It takes the skin's OK place and face rather than a row
// rectangle. Steppers get an empty caption, and OnPaint draws their signs.
void MelodyDifinition::BuildRegions() {
    const int okCaption[] = {kMelodyOk};
    SetCaptionButtons(1, okCaption);
    for (int i = 0; i < kMelodyRegionCount; ++i) {
        SkinButton& b = Button(i);
        b.control = AddButtonHolder(kFirstStatic + i);
        if (i == kMelodyOk) {
            SetOkSkinButton(b, "OK", b.control);
            continue;
        }
        const Rect r = RegionRect(i);
        b.x1 = r.left;
        b.x2 = r.right;
        b.y1 = r.top;
        b.y2 = r.bottom;
        b.caption = i <= kMelodyRowCount ? MelodyStructure::Caption(i) : "";
        const auto at = static_cast<std::size_t>(i);
        // Each region's up and pressed faces are sized to its rectangle. The button points into
        // the member arrays, so the buttons depend on this dialog staying alive.
        faces_[at] = HubRegionFace(r.right - r.left, r.bottom - r.top, false);
        pressedFaces_[at] = HubRegionFace(r.right - r.left, r.bottom - r.top, true);
        b.normal = &faces_[at];
        b.pressed = &pressedFaces_[at];
    }
}

void MelodyDifinition::DrawRow(Canvas& canvas, int row) {
    const SkinButton& b = Button(row);
    // Text starts kTextInset in from the region's left. For a caption region it starts at x 66.
    const Rect face{b.x1 + kTextInset, b.y1, b.x2, b.y2};
    // The spacer sets the values in a column; a value too long for it takes
    // spaces from the spacer, down to one, so that it ends inside its region.
    auto line = [row, this](int spaces) {
        return MelodyStructure::Caption(row) + std::string(static_cast<std::size_t>(spaces), ' ') +
               ValueText(row);
    };
    int spaces = MelodyStructure::Spacer(row);
    std::string text = line(spaces);
    while (spaces > 1 && canvas.TextWidth(text) > face.Width() - kTextInset)
        text = line(--spaces);
    // Still too wide: drawn smaller, both passes inside the region.
    const Font font = CaptionFont(largeFont_);
    // The fitting rectangle also leaves kTextInset on the right and 2 pixels at the bottom. The 2
    // pixels make room for the shadow pass, which is offset by 2, 2.
    text = FitLine(canvas, text, Rect{face.left, face.top, face.right - kTextInset, face.bottom - 2},
                   font);
    canvas.SetTextColour(kNormalCaption.shadow);
    canvas.DrawText(text, face.Offset(2, 2), TextLayout::LeftCentred);
    canvas.SetTextColour(kNormalCaption.face);
    canvas.DrawText(text, face, TextLayout::LeftCentred);
}

void MelodyDifinition::OnPaint(Window&, Canvas& canvas) {
    // While a region is held down the skin is not repainted, so the pressed faces blitted on
    // button down stay on screen.
    if (!PressedControl()) PaintSkin();
    DrawCaptions(canvas);
    SelectSkinFont(canvas, largeFont_);
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
    for (int row = 1; row <= kMelodyRowCount; ++row) {
        DrawRow(canvas, row);
        // The skin font is selected again after each row, so the signs are drawn in it whatever
        // font DrawRow's fitting left selected.
        SelectSkinFont(canvas, largeFont_);
        // Row r's minus region is kMelodyFirstMinus + r - 1 and its plus region is
        // kMelodyFirstPlus + r - 1.
        for (int region : {kMelodyFirstMinus + row - 1, kMelodyFirstPlus + row - 1}) {
            const SkinButton& b = Button(region);
            canvas.SetTextColour(kNormalCaption.face);
            canvas.DrawText(region < kMelodyFirstPlus ? "-" : "+", Rect{b.x1, b.y1, b.x2, b.y2},
                            TextLayout::CentredLine);
        }
    }
}

void MelodyDifinition::ShowPressedAlong(int region, bool pressed) {
    for (int along : RegionsPressedWith(region)) {
        // The pressed region itself is skipped because the skin button code draws its face. Only
        // its companions are blitted and invalidated, without erasing.
        if (along == region) continue;
        SkinBlit(Face(along, pressed), Button(along).control);
        GetWindow().InvalidateRect(Button(along).control->Bounds(), false);
    }
}

void MelodyDifinition::OnLeftDown(Window&, Point p) {
    OnSkinButtonDown(p.x, p.y);
    // Companions are shown only when the skin code accepted the press.
    if (PressedControl()) ShowPressedAlong(PressedIndex(), true);
}

void MelodyDifinition::OnLeftUp(Window& window, Point) {
    if (!PressedControl()) return;
    // The index is taken before OnSkinButtonUp ends the press. The release point is ignored, so
    // the region pressed on button down is the one that acts.
    const int region = PressedIndex();
    OnSkinButtonUp();
    ShowPressedAlong(region, false);
    if (region == kMelodyOk) {
        window.EndModal(platform::kIdOk);
        return;
    }
    // Any region other than OK goes to the model. The whole window is then invalidated so every
    // row's value is redrawn.
    model_->Press(region);
    window.Invalidate();
}
