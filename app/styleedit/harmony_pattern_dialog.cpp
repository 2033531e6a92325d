/*
 * Edits one step pattern of WorkingStyle (harmony, sub-harmony, rhythm or bass, picked through the
 * shared PatternSlot) on a grid of toggle cells. The grid has a header row of step numbers and a
 * column of row names. OnInitDialog copies the slot's data into edit_ and rowCaptions_; each grid
 * press edits edit_, is stored back at once by StoreToStyle, and is then redrawn. Each use of
 * WorkingStyle here holds StyleRecordMutex, while controls are read and set outside it. Drawing
 * goes to an offscreen image used as the background when one could be made, and straight onto the
 * window's canvas otherwise.
 */
#include "app/styleedit/harmony_pattern_dialog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/channel_select_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/number_box.h"
#include "app/panel_style_seams.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "platform/file_chooser.h"
#include "platform/paths.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"
#include "styleedit/style_editor_services.h"

using namespace platform::ui;

namespace {

// Set cells are filled with kCellOn; unset cells are inverted instead.
constexpr Rgb kCellOn{0x00, 0x7F, 0x1F};
constexpr Rgb kHeaderBox{0xC8, 0x7F, 0xC8};
constexpr Rgb kRowNameBox{0x7F, 0xC8, 0xC8};
constexpr Rgb kGridText{0x00, 0x40, 0x00};
constexpr char kPatternFilter[] = "Pattern files|*.pat|";

// Tone names of the harmony slots; the bass slot names the first seven after
// the bass.
const char* const kToneStems[7] = {"Root", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh"};

struct Region {
    const char* caption;
    int x1, x2, y1, y2;
};
constexpr Region kLoadRegion{"Load", 27, 173, 392, 432};
constexpr Region kSaveRegion{"Save", 190, 339, 392, 431};

// Any slot other than rhythm and bass, sub-harmony included, gets the harmony title.
const char* Title(int slot) {
    if (slot == kSlotRhythm) return "Rhythm Pattern Setting";
    if (slot == kSlotBass) return "Bass Pattern Setting";
    return "Harmony Pattern Setting";
}

// The slot travels through the global PatternSlot, which OnInitDialog reads and clamps, so it must
// be set before DoModal.
void RunEditor(int slot, Window* parent) {
    PatternSlot = slot;
    ZaHarmonyPattern dialog(parent);
    dialog.DoModal();
}

// Cell index along a grid whose cells share their edges: a press on an edge
// goes to the lower cell. -1 outside 0..count*pitch.
int EdgeCell(int offset, int count) {
    // With pitch P, offsets 1..P give (offset - 1) / P = 0, so the edge between cells 0 and 1
    // counts as cell 0, and offset count * P still gives count - 1.
    if (offset < 0 || offset > count * kCellPitch) return -1;
    return offset == 0 ? 0 : (offset - 1) / kCellPitch;
}

// Step of a header box strictly holding x; -1 when none.
int HeaderStep(int x, int left, int steps) {
    // The inequalities are strict, so a press exactly on the line between two steps returns -1.
    for (int c = 0; c < steps; ++c) {
        if (x > left + kCellPitch * c && x < left + kCellPitch * (c + 1)) return c;
    }
    return -1;
}

platform::FileChooserAnswer AskPatternFile(bool save) {
    platform::FileChooserRequest request;
    request.defaultExtension = "pat";
    request.filter = kPatternFilter;
    request.save = save;
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    // Nothing is reported when no file was chosen and the error code is 0; only a nonzero code is
    // shown.
    if (!answer.chosen && answer.errorCode != 0)
        ShowCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
    return answer;
}

}  // namespace

std::string PatternRowName(int slot, int tone) {
    // Tones outside the slot's range show as their number. Example on the harmony slot, if tone 9
    // is in range: stem 9 % 7 = 2 and octave 9 / 7 + 1 = 2, giving Third(2). On the bass slot,
    // tone 7 gives Bass(2).
    if (tone < 0 || tone >= PatternToneCount(slot)) return std::to_string(tone);
    if (slot == kSlotRhythm) return kDrumNoteNames[tone];
    const int stem = tone % 7;
    const std::string name = slot == kSlotBass && stem == 0 ? "Bass" : kToneStems[stem];
    return name + "(" + std::to_string(tone / 7 + 1) + ")";
}

ZaHarmonyPattern::ZaHarmonyPattern(Window* parent) : parent_(parent) {}

int ZaHarmonyPattern::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void ZaHarmonyPattern::OnInitDialog() {
    if (built_) return;
    built_ = true;
    // The clamp keeps a stray PatternSlot from indexing past the grid parts.
    const int slot = std::clamp(PatternSlot.load(), 0, kGridParts - 1);
    InitSkin(kPatternRegionCount);
    Window& window = GetWindow();
    window.SetTitle(Title(slot));
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    SetOkSkinButton(Button(kPatternOk), "OK", AddButtonHolder());
    // Load and Save take fixed regions with the OK button's faces, while OK is placed by
    // SetOkSkinButton.
    for (auto [index, region] : {std::pair{kPatternLoad, kLoadRegion}, {kPatternSave, kSaveRegion}}) {
        SkinButton& b = Button(index);
        b = SkinButton{region.x1, region.x2, region.y1, region.y2, AddButtonHolder(),
                       region.caption, 0, &SkinImage(SkinId::Ok), &SkinImage(SkinId::OkPressed)};
    }
    const int captions[kPatternRegionCount] = {0, 1, 2};
    SetCaptionButtons(kPatternRegionCount, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    largeFont_ = AppSettings.LargeFont == 1;
    PlaceSkinButtons(kPatternRegionCount, &Button(0));
    // The combo shows its one line; its list drops over the grids.
    layout_ = &window.AddControl(ControlKind::ComboBox, Rect{400, 40, 600, 64}, kPatternLayoutCombo);
    // Entry values 0, 1 and 2 equal their positions; entries 1 and 2 both show grid B.
    int value = 0;
    for (const char* entry : {"1 measure 1 pattern", "2 measure 1 pattern", "1 measure 2 pattern"})
        layout_->AddItem(entry, value++);
    stroke_ = &window.AddControl(ControlKind::CheckBox, Rect{10, 330, 310, 360}, kPatternStrokeCheck);
    stroke_->SetText("Make stroke like guitar stroke?");
    continue_ =
        &window.AddControl(ControlKind::CheckBox, Rect{320, 330, 620, 360}, kPatternContinueCheck);
    continue_->SetText("Continue pattern to next chord?");
    // The layout combo applies only to the harmony slot; stroke and continue apply to harmony and
    // sub-harmony. Hidden check boxes are still read by StoreToStyle.
    layout_->Show(slot == kSlotHarmony);
    stroke_->Show(slot == kSlotHarmony || slot == kSlotSubHarmony);
    continue_->Show(slot == kSlotHarmony || slot == kSlotSubHarmony);
    edit_.slot = slot;
    // edit_ and rowCaptions_ must be loaded before the first Redraw draws them.
    LoadFromStyle();
    offscreen_ = CurrentBackend().CreateOffscreen(Size{kLargeDialogWidth, kLargeDialogHeight});
    Redraw();
    // Without an offscreen image the skin background stays, and OnPaint draws the grids itself.
    if (offscreen_) SetBackground(face_, kLargeDialogWidth, kLargeDialogHeight);
    PaintSkin();
}

std::string ZaHarmonyPattern::RowCaption(int row) const {
    return row >= 0 && row < kGridRows ? rowCaptions_[row] : std::string();
}

// Row captions come from RowTone on WorkingStyle, so they are rebuilt on each load.
void ZaHarmonyPattern::LoadFromStyle() {
    {
        std::lock_guard lock(StyleRecordMutex());
        LoadStepPatternEdit(WorkingStyle, edit_.slot, edit_);
        for (int r = 0; r < kGridRows; ++r)
            rowCaptions_[r] = PatternRowName(edit_.slot, RowTone(WorkingStyle, edit_.slot, r));
    }
    // Only the harmony slot's layout is shown; other slots leave the combo untouched.
    if (edit_.slot == kSlotHarmony) layout_->SetSelection(LayoutEntry(edit_.layout));
    stroke_->SetValue(edit_.strokeChecked ? 1 : 0);
    continue_->SetValue(edit_.continueChecked ? 1 : 0);
}

void ZaHarmonyPattern::StoreToStyle() {
    edit_.strokeChecked = stroke_->Value() != 0;
    edit_.continueChecked = continue_->Value() != 0;
    // A layout the combo cannot show stays until the user picks an entry.
    const int entry = layout_->Selection();
    if (edit_.slot == kSlotHarmony && entry >= 0 && entry != LayoutEntry(edit_.layout))
        edit_.layout = entry;
    {
        std::lock_guard lock(StyleRecordMutex());
        StoreStepPatternEdit(edit_, WorkingStyle);
    }
    // Reloading after the store makes edit_, the captions and the controls show what WorkingStyle
    // now holds.
    LoadFromStyle();
}

void ZaHarmonyPattern::OnLeftDown(Window& window, Point p) {
    int index = -1;
    // Skin buttons are tested before the grid, so a button lying over the grid takes the press.
    if (HitTestSkinButtons(p.x, p.y, &index, &Button(0), kPatternRegionCount)) {
        ZAWDialog::OnLeftDown(window, p);
        return;
    }
    // Only presses that return true are stored and redrawn; a row-name pick stores its own change.
    if (PressGrid(p.x, p.y)) {
        StoreToStyle();
        Redraw();
    }
}

// Grid B's header, the row names, the cells, grid A's header, in that
// order. True when something was edited.
bool ZaHarmonyPattern::PressGrid(int x, int y) {
    const int n = edit_.steps;
    // Grid B lies right of grid A, starting at kGridLeft + kCellPitch * n, and exists only for the
    // harmony slot with layout entry 1 or 2.
    const bool gridB = edit_.slot == kSlotHarmony && layout_->Selection() > 0;
    const bool inHeader = y > kHeaderTop && y < kGridTop;
    if (gridB && inHeader) {
        const int c = HeaderStep(x, kGridLeft + kCellPitch * n, n);
        if (c >= 0) {
            if (ErrorCode code = ToggleStepRepeat(edit_, 1, c)) ShowErrorMessage(code);
            return true;
        }
    }
    if (x > kRowColumnLeft && x < kGridLeft) {
        for (int b = 0; b < kGridRows; ++b) {
            if (y > kGridTop + kCellPitch * b && y < kGridTop + kCellPitch * b + 14) {
                // Bands count from the top while row 0 lies at the bottom, hence the flip. Only
                // the top 14 px of each band, the drawn box, is hit.
                PickRowName(kGridRows - 1 - b);
                return false;
            }
        }
    }
    // u is the distance up from the grid's bottom edge, so EdgeCell counts rows from the bottom,
    // matching DrawGrids.
    const int u = kGridTop + kGridRows * kCellPitch - y;
    const int row = EdgeCell(u, kGridRows);
    if (row >= 0) {
        if (const int c = EdgeCell(x - kGridLeft, n); c >= 0) {
            ToggleStepCell(edit_, 0, c, row);
            return true;
        }
        // Reached only when the press misses grid A; the column is measured from grid B's left
        // edge.
        if (const int c = EdgeCell(x - kGridLeft - kCellPitch * n, n); gridB && c >= 0) {
            ToggleStepCell(edit_, 1, c, row);
            return true;
        }
    }
    if (inHeader) {
        if (const int c = HeaderStep(x, kGridLeft, n); c >= 0) {
            // A refused repeat toggle on grid A returns false, so nothing is stored.
            if (ErrorCode code = ToggleStepRepeat(edit_, 0, c)) {
                ShowErrorMessage(code);
                return false;
            }
            return true;
        }
    }
    return false;
}

void ZaHarmonyPattern::PickRowName(int row) {
    const int slot = edit_.slot;
    DeviceSelection picker(&GetWindow());
    PickerLists& lists = picker.lists;
    // The picker shows one list: every tone name of the slot, starting at the row's current tone.
    lists.title = slot == kSlotRhythm ? "ドラム" : "音高";
    for (int t = 0; t < PatternToneCount(slot); ++t)
        lists.firstTexts.push_back(PatternRowName(slot, t));
    lists.firstCount = PatternToneCount(slot);
    {
        std::lock_guard lock(StyleRecordMutex());
        lists.firstIndex = RowTone(WorkingStyle, slot, row);
    }
    picker.mode = 1;
    picker.DoModal();
    {
        std::lock_guard lock(StyleRecordMutex());
        // Whatever lists.firstIndex holds once the picker closes is written to the row and its
        // caption.
        SetRowTone(WorkingStyle, slot, row, lists.firstIndex);
    }
    rowCaptions_[row] = PatternRowName(slot, lists.firstIndex);
    Redraw();
}

void ZaHarmonyPattern::OnLeftUp(Window& window, Point) {
    // The index is read before OnSkinButtonUp runs; the action then follows the release.
    const int pressed = PressedControl() ? PressedIndex() : -1;
    OnSkinButtonUp();
    switch (pressed) {
        case kPatternOk:
            // Check box and layout changes reach WorkingStyle only through StoreToStyle, so OK
            // stores before closing.
            StoreToStyle();
            window.EndModal(platform::kIdOk);
            break;
        case kPatternLoad:
            LoadFile();
            break;
        case kPatternSave:
            SaveFile();
            break;
        default:
            break;
    }
}

void ZaHarmonyPattern::LoadFile() {
    const platform::FileChooserAnswer answer = AskPatternFile(false);
    if (!answer.chosen) return;
    ErrorCode code = 0;
    PatternFileFault fault;
    {
        std::lock_guard lock(StyleRecordMutex());
        // The returned code and the file fault are checked separately, and each is reported on its
        // own.
        code = LoadPatternFile(answer.path, WorkingStyle, edit_.slot, fault);
    }
    if (code) ShowErrorMessage(code);
    if (fault.kind != PatternFileFault::kNone) {
        ShowErrorBox(
            PatternFileFaultText(std::filesystem::path(answer.path).filename().string(), fault));
    }
    // The dialog reloads from WorkingStyle even after a failed load.
    LoadFromStyle();
    Redraw();
}

void ZaHarmonyPattern::SaveFile() {
    // Stores the current edits first, so the saved file matches what is shown.
    StoreToStyle();
    Redraw();
    const platform::FileChooserAnswer answer = AskPatternFile(true);
    if (!answer.chosen) return;
    ErrorCode code = 0;
    int error = 0;
    {
        std::lock_guard lock(StyleRecordMutex());
        code = SavePatternFile(answer.path, WorkingStyle, edit_.slot, &error);
    }
    if (code) ShowErrorMessage(code, platform::FileErrorText(answer.path, error));
}

void ZaHarmonyPattern::OnControl(Window& window, Control& control, ControlEvent event) {
    // A new layout shows or hides grid B at once; it is stored with the next
    // edit, OK or Save.
    if (&control == layout_ && event == ControlEvent::SelectionChanged) Redraw();
    (void)window;
}

void ZaHarmonyPattern::DrawGrids(Canvas& canvas) {
    const int n = edit_.steps;
    const bool gridB = edit_.slot == kSlotHarmony && layout_->Selection() > 0;
    for (int g = 0; g < (gridB ? 2 : 1); ++g) {
        const int left = kGridLeft + g * kCellPitch * n;
        for (int c = 0; c < n; ++c) {
            const int x = left + kCellPitch * c;
            // Header boxes are 2 px narrower and shorter than the pitch, leaving a gap between
            // steps.
            const Rect box{x, kHeaderTop, x + kCellPitch - 2, kGridTop - 2};
            canvas.FillRect(box, kHeaderBox);
            // A step with repeat set gets no number; instead each of its cells gets a 2 px
            // inverted bar on its left edge.
            if (edit_.repeat[g][c] != 1) {
                char label[12];
                std::snprintf(label, sizeof label, "%02d", c + 1);
                canvas.DrawText(label, box, TextLayout::CentredLine);
            }
            for (int r = 0; r < kGridRows; ++r) {
                // Row 0 is drawn lowest, and each following row sits kCellPitch higher.
                const int y = kGridTop + 208 - kCellPitch * r;
                const Rect cell{x, y, x + 14, y + 14};
                if (edit_.cells[g][c][r] != 0) canvas.FillRect(cell, kCellOn);
                else canvas.InvertRect(cell);
                if (edit_.repeat[g][c] == 1) canvas.InvertRect(Rect{x, y, x + 2, y + 14});
            }
        }
    }
    for (int r = 0; r < kGridRows; ++r) {
        // Row names use the same bottom-up order as the cells.
        const int y = kGridTop + kCellPitch * (kGridRows - 1 - r);
        const Rect box{kRowColumnLeft, y, kRowColumnLeft + 90, y + 14};
        canvas.FillRect(box, kRowNameBox);
        canvas.DrawText(rowCaptions_[r], box, TextLayout::LeftCentred);
    }
}

void ZaHarmonyPattern::Redraw() {
    if (offscreen_) {
        // Each redraw starts from the plain background, then draws the grids, and face_ takes the
        // finished image.
        Canvas& canvas = offscreen_->Draw();
        canvas.Blit(SkinImage(SkinId::LargeBackground), Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
        SelectSkinFont(canvas, false);
        canvas.SetTextBackground(false, Rgb{0, 0, 0});
        canvas.SetTextColour(kGridText);
        DrawGrids(canvas);
        face_ = offscreen_->Read();
    }
    // The window is invalidated in both cases, so OnPaint runs.
    GetWindow().Invalidate(false);
}

void ZaHarmonyPattern::OnPaint(Window&, Canvas& canvas) {
    // The skin is not repainted while a button is held.
    if (!PressedControl()) PaintSkin();
    if (!offscreen_) {
        SelectSkinFont(canvas, false);
        canvas.SetTextBackground(false, Rgb{0, 0, 0});
        canvas.SetTextColour(kGridText);
        DrawGrids(canvas);
    }
    DrawCaptions(canvas);
}

// Each opener only picks the slot; RunEditor does the rest.
void OpenHarmonyPatternSetting(Window* parent) {
    RunEditor(kSlotHarmony, parent);
}
void OpenSubHarmonyPatternSetting(Window* parent) {
    RunEditor(kSlotSubHarmony, parent);
}
void OpenRhythmPatternSetting(Window* parent) {
    RunEditor(kSlotRhythm, parent);
}
void OpenBassPatternSetting(Window* parent) {
    RunEditor(kSlotBass, parent);
}

// The edit panels' custom harmony pattern: the step editor on slot 0.
void RunCustomHarmonyDialog(Window* parent) {
    OpenHarmonyPatternSetting(parent);
}
