/*
 * Runs the "Chord Input" dialog in one of two modes. Mode 1 edits the working style's chord lists
 * (load, save, reset, edit, delete, add); mode 2 edits the current edit object's tune (play,
 * delete or insert beats, chords, and the melody, chord, tone, adjustment and wizard tools). A
 * grid of steps is drawn into an offscreen image that becomes the background. A mouse drag on it
 * sets the selection, which the free functions and the button actions use as an inclusive step
 * range. Playing merges the tune into its own song; the play thread's end callback posts back with
 * a play number so that stale ends are dropped. A digest taken at open lets Cancel in mode 2 ask
 * before dropping edits.
 */
#include "app/chord_input_dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/chord_edit_dialog.h"
#include "app/edit_panel_seams.h"
#include "app/number_box.h"
#include "app/style_editor_seams.h"
#include "compose/chord_buffer.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/tune_header.h"
#include "core/shell_services.h"
#include "core/style_edit_guard.h"
#include "midi/f0_data.h"
#include "platform/message_sink.h"
#include "platform/ui/ui.h"
#include "play/music_player.h"
#include "style/style_table.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/instrument_apply.h"
#include "tuneedit/panel_edits.h"

using namespace platform::ui;

namespace {

// One holder control id per skin button; index 0 is OK.
constexpr int kButtonStatics[kChordInputButtonCount] = {2049, 2050, 2054, 2055, 2056, 2057,
                                                        2058, 2059, 2060, 2061, 2062};
// Button i (1 to 10) sits in column (i - 1) % 5 and row (i - 1) / 5. For example, i = 7 lands at x
// 95, y 427.
constexpr int kColumnLeft[5] = {0, 95, 190, 285, 380};
constexpr int kRowTop[2] = {392, 427};
// The buttons tile their columns and rows edge to edge: the last column ends
// where OK begins and the lower row inside the window.
constexpr int kGridButtonWidth = 95;
constexpr int kGridButtonHeight = 35;
// Indexed by button number minus 1; the caption set depends on the mode.
constexpr const char* kModeOneCaptions[10] = {"Load", "Save", "Reset", "Edit", "Del",
                                              "Add",  "--",   "--",    "--",   "--"};
constexpr const char* kModeTwoCaptions[10] = {"PLAY",   "Del",   "Ins",  "Edit",   "All",
                                              "Melody", "Chord", "Tone", "Adjust", "Wizard"};
// Cell colours cycle by step % 3, so neighbouring steps differ.
constexpr Rgb kGreys[3] = {{200, 200, 200}, {210, 210, 210}, {220, 220, 220}};
// A selected cell is drawn this many pixels higher than the others.
constexpr int kSelectionRaise = 5;
// In mode 2, button 1 is PLAY, and its caption toggles with STOP.
constexpr int kPlayButton = 1;

// The dialog open now, for the end of a play; UI thread only.
EdCdCust* g_openChordInput = nullptr;
// The number of the play started last, read by its end callback on the
// play thread.
std::atomic<unsigned> g_playNumber{0};

// On the play thread: only posts, so that the caption, the flag and the
// song are touched on the UI thread alone.
int OnChordPlayEnd() {
    // The number is read when the callback runs. PlayOrStop stores it before the play starts, and
    // OnPlayEnded compares it with the dialog's own count.
    const unsigned generation = g_playNumber.load();
    PostToUi([generation] {
        if (g_openChordInput) g_openChordInput->OnPlayEnded(generation);
    });
    return 0;
}

// The first step of every chord and its display name, as the display
// table holds them (at most 512 chords).
std::vector<std::pair<int, std::string>> ChordStarts(const Composition& composition) {
    // Steps accumulate by length / kStepTicks. For example, chords of 2, 4 and 4 steps start at
    // steps 0, 2 and 6.
    std::vector<std::pair<int, std::string>> starts;
    int step = 0;
    for (const NoteEvent& c : ChordProgression(composition)) {
        if (static_cast<int>(starts.size()) >= kChordDisplayRecords) break;
        starts.emplace_back(step, ChordCodeToName(c.chordCode));
        step += c.length / kStepTicks;
    }
    return starts;
}

// A digest of what closing with OK saves: the edited tune's events and the
// chords shown. An edit changes it; selecting and playing do not.
std::uint64_t EditDigest(const Composition& composition) {
    // 64-bit FNV-1a: each value is mixed in as 8 bytes, low byte first, each xored in and then
    // multiplied by the FNV prime.
    std::uint64_t digest = 14695981039346656037ull;
    auto mix = [&digest](long long value) {
        for (int i = 0; i < 8; ++i) {
            digest ^= static_cast<std::uint8_t>(value >> (8 * i));
            digest *= 1099511628211ull;
        }
    };
    // With no edit object, only the chords feed the digest.
    if (const EditObject* edit = CurrentEditObject()) {
        const EditedTune& tune = edit->Tune();
        mix(tune.division);
        mix(tune.TrackCount());
        for (int t = 0; t < tune.TrackCount(); ++t) {
            for (const MidiEvent* e : tune.Track(t)->Events()) {
                for (int value : {e->kind, e->delta, e->note, e->length, e->velocity, e->subtype,
                                  e->value, e->channel, e->DataLength()})
                    mix(value);
                const std::uint8_t* data = e->GetData();
                for (int i = 0; data && i < e->DataLength(); ++i)
                    mix(data[i]);
            }
        }
    }
    for (const NoteEvent& chord : ChordProgression(composition)) {
        mix(chord.length);
        for (char c : std::string_view(chord.chordCode, 4))
            mix(c);
    }
    return digest;
}

}  // namespace

// Integer division truncates toward zero, so a point just left of or above the grid would give
// column or row 0; the explicit coordinate tests reject it. The scroll row shifts the result by
// whole grid rows.
int ChordGridStep(int x, int y, int scrollRow) {
    const int column = (x - kChordCellLeft) / kChordCellWidth;
    const int row = (y - kChordCellTop) / kChordCellHeight;
    if (x < kChordCellLeft || y < kChordCellTop || column >= kChordGridColumns ||
        row >= kChordGridRows)
        return -1;
    return (row + scrollRow) * kChordGridColumns + column;
}

// Each chord whose steps overlap the inclusive selection gets the new code, at most 4 bytes
// copied, and its number text is cleared. For example, with chords of 4 steps, selection 5 to 6
// touches only the second chord, and selection 3 to 4 touches the first two.
int SetSelectedListChords(Composition& composition, const StepSelection& selection,
                          const std::string& code) {
    if (selection.Empty()) return 0;
    std::vector<NoteEvent> chords = ChordProgression(composition);
    int step = 0;
    for (NoteEvent& c : chords) {
        const int steps = c.length / kStepTicks;
        if (step <= selection.end && step + steps > selection.start) {
            std::memcpy(c.chordCode, code.data(), std::min<std::size_t>(code.size(), 4));
            c.numberText[0] = c.numberText[1] = '\0';
        }
        step += steps;
    }
    return SetChordProgression(composition, chords);
}

// Keeps the chords that do not overlap the selection, then writes the lists back to the working
// style and returns that write's result.
int DeleteSelectedListChords(Composition& composition, const StepSelection& selection) {
    if (selection.Empty()) return 0;
    std::vector<NoteEvent> kept;
    int step = 0;
    for (const NoteEvent& c : ChordProgression(composition)) {
        const int steps = c.length / kStepTicks;
        if (!(step <= selection.end && step + steps > selection.start)) kept.push_back(c);
        step += steps;
    }
    SetChordProgression(composition, kept);
    return WriteChordListsToStyle(composition, WorkingStyle, BeatsPerBar());
}

// Clears the chords, sizes the buffer as beats per bar times the style's tune length, refills the
// harmony structure, then rebuilds the lists and the buffer from the style.
void ResetStyleChords(Composition& composition) {
    composition.info.ClearChords();
    const int beats = BeatsPerBar();
    composition.chordBuffer.stepCount = beats * WorkingStyle.tuneLength;
    WorkingStyle.tuneLength = composition.chordBuffer.stepCount / beats;
    FillHarmonyStructure(WorkingStyle.tuneLength, WorkingStyle.harmonyStructure,
                         WorkingStyle.timeSignature);
    BuildChordListsFromStyle(composition);
    LoadChordBufferFromStyle(composition);
}

// The harmony structure holds 6-byte entries ended by one whose first two bytes are zero. The last
// entry is copied after itself and a new terminator follows. For example, with count 3, entry 2 is
// copied to bytes 18 to 23, and bytes 24 and 25 are zeroed. An empty structure returns 0 and adds
// nothing.
int AddLastStyleChord(Composition& composition) {
    std::uint8_t* s = WorkingStyle.harmonyStructure;
    int count = 0;
    while (count < kMaxChordEntries && (s[count * 6] != 0 || s[count * 6 + 1] != 0))
        ++count;
    if (count == 0) return 0;
    if (count >= kMaxChordEntries) {
        ShowErrorMessage(kChordsTooManyError);
        return 0;
    }
    std::memcpy(s + count * 6, s + (count - 1) * 6, 6);
    s[(count + 1) * 6] = 0;
    s[(count + 1) * 6 + 1] = 0;
    LoadChordBufferFromStyle(composition);
    return 1;
}

EdCdCust::EdCdCust(Window* parent, Composition& composition, int mode)
    : parent_(parent), composition_(composition), mode_(mode) {
    // The grid starts with no steps until OnInitDialog loads the chords.
    composition_.chordBuffer.stepCount = 0;
}

EdCdCust::~EdCdCust() {
    // The play is stopped before the end callbacks lose their target.
    StopPlaying();
    if (g_openChordInput == this) g_openChordInput = nullptr;
}

int EdCdCust::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void EdCdCust::OnInitDialog() {
    if (built_) return;
    built_ = true;
    // Registered here rather than in the constructor, so only a dialog that has been built
    // receives play ends.
    g_openChordInput = this;
    InitSkin(kChordInputButtonCount);
    Window& window = GetWindow();
    window.SetTitle("Chord Input");
    int captions[kChordInputButtonCount];
    for (int i = 0; i < kChordInputButtonCount; ++i)
        captions[i] = i;
    SetCaptionButtons(kChordInputButtonCount, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    SetOkSkinButton(Button(kChordInputOkButton), "OK", AddButtonHolder(kButtonStatics[0]));
    for (int i = 1; i < kChordInputButtonCount; ++i) {
        SkinButton& b = Button(i);
        b.x1 = kColumnLeft[(i - 1) % 5];
        b.x2 = b.x1 + kGridButtonWidth;
        b.y1 = kRowTop[(i - 1) / 5];
        b.y2 = b.y1 + kGridButtonHeight;
        b.caption = (mode_ == 1 ? kModeOneCaptions : kModeTwoCaptions)[i - 1];
        b.control = AddButtonHolder(kButtonStatics[i]);
        b.normal = &SkinImage(SkinId::GridButton);
        b.pressed = &SkinImage(SkinId::GridButtonPressed);
    }
    PlaceSkinButtons(kChordInputButtonCount, &Button(0));
    // Mode 1 reads the chords from the working style; mode 2 builds them from the edited tune, if
    // there is one.
    if (mode_ == 1) {
        LoadChordBufferFromStyle(composition_);
    } else if (CurrentEditObject()) {
        BuildChordListsFromEditTune(composition_, CurrentEditObject()->Tune());
    }
    FillDisplayTable();
    Control& bar =
        window.AddControl(ControlKind::HScrollBar, Rect{280, 33, 580, 53}, kChordInputScrollBar);
    bar.SetRange(0, ChordGridScrollMaximum(composition_.chordBuffer.stepCount));
    // If this fails, the error is shown and OnPaint draws the grid straight onto the window
    // instead.
    offscreen_ = CurrentBackend().CreateOffscreen(Size{kLargeDialogWidth, kLargeDialogHeight});
    if (!offscreen_) ShowErrorMessage(kGridCanvasError);
    RedrawGrid();
    // The grid is the face from now on.
    if (offscreen_) SetBackground(gridImage_, kLargeDialogWidth, kLargeDialogHeight);
    PaintSkin();
    // Taken after the chords are loaded, so the loading itself does not count as an edit.
    openedDigest_ = EditDigest(composition_);
}

void EdCdCust::OnCancel(Window& window) {
    // An edited tune is not dropped unasked: Yes saves as OK does, No drops
    // the edit, Cancel keeps the dialog open.
    if (mode_ == 2 && EditDigest(composition_) != openedDigest_) {
        const int answer = platform::ShowBox(platform::BoxKind::YesNoCancel, kSaveChangesQuestion);
        if (answer == platform::kIdCancel) return;
        if (answer != platform::kIdNo) {
            // If CloseOk refuses, for example because the tune could not be saved, the dialog
            // stays open.
            if (CloseOk()) window.EndModal(platform::kIdOk);
            return;
        }
    }
    ZAWDialog::OnCancel(window);
}

void EdCdCust::FillDisplayTable() {
    // The table names the first 512 chords; more are still edited.
    if (ChordProgression(composition_).size() > static_cast<std::size_t>(kChordDisplayRecords))
        ShowErrorMessage(kChordInfoTooMuchError);
}

// Each cell is labelled with its beat; the first beat of a bar also shows the bar. For example,
// with 4 beats, step 8 reads "3:1" and step 9 reads "2". A chord's name appears only at its first
// step, and only inside the buffer's steps.
void EdCdCust::DrawGrid(Canvas& canvas) {
    const int beats = std::max(1, BeatsPerBar());
    const auto starts = ChordStarts(composition_);
    for (int row = 0; row < kChordGridRows; ++row) {
        for (int column = 0; column < kChordGridColumns; ++column) {
            const int step = (row + scrollRow_) * kChordGridColumns + column;
            const bool selected =
                !selection_.Empty() && step >= selection_.start && step <= selection_.end;
            const int x = kChordCellLeft + column * kChordCellWidth;
            const int y = kChordCellTop + row * kChordCellHeight - (selected ? kSelectionRaise : 0);
            const Rect cell{x, y, x + kChordCellWidth - 2, y + kChordCellHeight - 2};
            canvas.FillRect(cell, selected ? kChordSelectionColour : kGreys[step % 3]);
            std::string label = std::to_string(step % beats + 1);
            if (step % beats == 0) label = std::to_string(step / beats + 1) + ":" + label;
            canvas.DrawText(label, Rect{x + 2, y, cell.right, y + 16}, TextLayout::LeftCentred);
            for (const auto& [first, name] : starts)
                if (first == step && step < composition_.chordBuffer.stepCount)
                    canvas.DrawText(name, Rect{x + 2, y + 20, cell.right, y + 40},
                                    TextLayout::LeftCentred);
        }
    }
}

void EdCdCust::RedrawGrid() {
    Window& window = GetWindow();
    if (offscreen_) {
        // The background is copied first, so the previous grid and the raised selected cells leave
        // no trace.
        Canvas& canvas = offscreen_->Draw();
        canvas.Blit(SkinImage(SkinId::LargeBackground),
                    Rect{0, 0, kLargeDialogWidth, kLargeDialogHeight});
        SelectSkinFont(canvas, false);
        canvas.SetTextBackground(false, Rgb{0, 0, 0});
        canvas.SetTextColour(Rgb{32, 64, 0});
        DrawGrid(canvas);
        // The same image object is kept as the face, so the window is told
        // of its new pixels here.
        gridImage_ = offscreen_->Read();
    }
    window.Invalidate(false);
}

void EdCdCust::OnPaint(Window&, Canvas& canvas) {
    if (!PressedControl()) PaintSkin();
    SelectSkinFont(canvas, false);
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
    // This path is used only when the offscreen image could not be made.
    if (!offscreen_) {
        canvas.SetTextColour(Rgb{32, 64, 0});
        DrawGrid(canvas);
    }
    DrawCaptions(canvas);
}

void EdCdCust::OnLeftDown(Window& window, Point p) {
    int index = -1;
    // Skin buttons take the click before the grid does.
    if (HitTestSkinButtons(p.x, p.y, &index, &Button(0), kChordInputButtonCount)) {
        ZAWDialog::OnLeftDown(window, p);
        return;
    }
    first_ = ChordGridStep(p.x, p.y, scrollRow_);
    last_ = -1;
    // A press off the grid starts no drag and captures nothing.
    dragging_ = first_ >= 0;
    if (dragging_) window.CaptureMouse();
}

void EdCdCust::OnMouseMove(Window&, Point p) {
    if (!dragging_) return;
    const int step = ChordGridStep(p.x, p.y, scrollRow_);
    // Redraws only when the pointer enters a new step.
    if (step >= 0 && step != last_) {
        last_ = step;
        selection_ = OrderedSelection(first_, last_);
        RedrawGrid();
    }
}

void EdCdCust::OnLeftUp(Window& window, Point p) {
    // Releasing over a skin button also ends any grid drag.
    if (PressedControl()) {
        OnSkinButtonUp();
        ButtonAction(window, PressedIndex());
        dragging_ = false;
        window.ReleaseMouse();
        RedrawGrid();
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    window.ReleaseMouse();
    const int step = ChordGridStep(p.x, p.y, scrollRow_);
    // A release off the grid keeps the last step seen; with no move at all, the selection is the
    // single pressed step.
    last_ = step >= 0 ? step : last_;
    selection_ = OrderedSelection(first_, last_ >= 0 ? last_ : first_);
    // For example, with chords of 4 steps, selection 5 to 9 widens to 4 to 11.
    if (mode_ == 1 && !selection_.Empty()) {
        // Widened to whole chords.
        int at = 0;
        for (const NoteEvent& c : ChordProgression(composition_)) {
            const int steps = c.length / kStepTicks;
            if (selection_.start >= at && selection_.start < at + steps) selection_.start = at;
            if (selection_.end >= at && selection_.end < at + steps)
                selection_.end = at + steps - 1;
            at += steps;
        }
    }
    RedrawGrid();
}

void EdCdCust::OnControl(Window&, Control& control, ControlEvent event) {
    if (control.Id() != kChordInputScrollBar || event != ControlEvent::ValueChanged) return;
    // The value is clamped to the scroll range computed from the buffer's step count.
    scrollRow_ =
        std::clamp(control.Value(), 0, ChordGridScrollMaximum(composition_.chordBuffer.stepCount));
    RedrawGrid();
}

void EdCdCust::ButtonAction(Window& window, int index) {
    if (index == kChordInputOkButton) {
        if (CloseOk()) window.EndModal(platform::kIdOk);
        return;
    }
    if (mode_ == 1)
        ModeOneAction(index);
    else
        ModeTwoAction(index);
}

// Mode 1 refuses a bar count outside the allowed range. Both modes write the lists to the style.
// An empty buffer shows an error but still closes. In mode 2 the tune is saved and reloaded, and
// only a result of 1 lets the dialog close.
bool EdCdCust::CloseOk() {
    if (mode_ == 1 && !ChordBarsInRange(composition_.chordBuffer.stepCount, BeatsPerBar())) {
        ShowErrorMessage(kMeasureRangeError);
        return false;
    }
    WriteChordListsToStyle(composition_, WorkingStyle, BeatsPerBar());
    // The play thread is done with the song before the tune is saved.
    StopPlaying();
    if (composition_.chordBuffer.stepCount == 0) {
        ShowErrorMessage(kEmptyNotSavedError);
        return true;
    }
    if (mode_ == 2 && CurrentEditObject()) {
        // A tune that could not be written keeps the dialog open.
        return CurrentEditObject()->Tune().SaveAndReload(CurrentEditObject()->Path()) == 1;
    }
    return true;
}

// The code offered first is the one of the chord holding the selection start, or "CMPd" when no
// chord holds it. The selection is cleared only after an OK in the chord editor.
void EdCdCust::EditChords() {
    if (selection_.Empty()) {
        ShowErrorMessage(mode_ == 1 ? kSelectAreaError : kSelectEditError);
        return;
    }
    if (mode_ == 2) {
        // A chord is set on the tune's own beats only: beats past its end
        // are cut off, a selection wholly past it is refused.
        const StepSelection within =
            SelectionWithinTune(selection_, composition_.chordBuffer.stepCount);
        if (within.Empty()) {
            ShowErrorMessage(kBeginEndError,
                             PastTheEndDetail(selection_, composition_.chordBuffer.stepCount));
            selection_ = {};
            return;
        }
        selection_ = within;
    }
    std::string code = "CMPd";
    int step = 0;
    for (const NoteEvent& c : ChordProgression(composition_)) {
        if (selection_.start >= step && selection_.start < step + c.length / kStepTicks)
            code.assign(c.chordCode, 4);
        step += c.length / kStepTicks;
    }
    EdChordEdit chord(&GetWindow(), code);
    if (chord.DoModal() != platform::kIdOk) return;
    if (mode_ == 1)
        SetSelectedListChords(composition_, selection_, chord.NewCode());
    else
        ChangeSelectedChords(composition_, selection_, chord.NewCode(), chord.NewText());
    selection_ = {};
}

// The scroll position returns to the top, and the range is refitted to the new step count.
void EdCdCust::ResetChords() {
    ResetStyleChords(composition_);
    FillDisplayTable();
    scrollRow_ = 0;
    if (Control* bar = GetWindow().FindControl(kChordInputScrollBar)) {
        bar->SetRange(0, ChordGridScrollMaximum(composition_.chordBuffer.stepCount));
        bar->SetValue(0);
    }
}

void EdCdCust::ModeOneAction(int index) {
    std::string folder;
    // Load and Save work in the program's folder.
    GetProgramDirectory(folder);
    switch (index) {
        case 1:
            LoadChordFile(composition_, folder);
            FillDisplayTable();
            break;
        case 2:
            SaveChordFile(composition_, folder);
            break;
        case 3:
            ResetChords();
            break;
        case 4:
            EditChords();
            break;
        case 5:
            // A selection that starts at or past the last step is refused, because there are no
            // chords there to delete.
            if (selection_.Empty())
                ShowErrorMessage(kSelectAreaError);
            else if (selection_.start >= composition_.chordBuffer.stepCount)
                ShowErrorMessage(kNoDataToDeleteError);
            else
                DeleteSelectedListChords(composition_, selection_);
            selection_ = {};
            break;
        case 6:
            AddLastStyleChord(composition_);
            break;
        default:
            break;
    }
}

void EdCdCust::SelectAll() {
    // For example, a step count of 32 selects steps 0 to 31.
    selection_ = OrderedSelection(0, composition_.chordBuffer.stepCount - 1);
}

void EdCdCust::ModeTwoAction(int index) {
    EditObject* edit = CurrentEditObject();
    // Every mode-2 action needs an edited tune; without one, the button does nothing.
    if (!edit) return;
    switch (index) {
        case kPlayButton:
            // With nothing selected, Play plays the whole tune.
            if (selection_.Empty()) SelectAll();
            PlayOrStop();
            break;
        case 2:
            if (selection_.Empty())
                ShowErrorMessage(kSelectDeleteError);
            else
                DeleteTuneBeats(composition_, edit->Tune(), selection_);
            selection_ = {};
            break;
        case 3:
            InsertTuneBeats(composition_, edit->Tune(), selection_);
            selection_ = {};
            break;
        case 4:
            EditChords();
            break;
        case 5:
            SelectAll();
            break;
        default:
            PanelAction(index);
            break;
    }
}

// Buttons 6 to 10: melody, chord, tone, adjustment and wizard. Melody also selects everything when
// nothing is selected; the chord and adjustment tools refuse an empty selection.
void EdCdCust::PanelAction(int index) {
    switch (index) {
        case 6:
            if (selection_.Empty()) SelectAll();
            RunEditMelodyPanel(&GetWindow(), composition_, selection_.start, selection_.end);
            break;
        case 7:
            if (selection_.Empty())
                ShowErrorMessage(kSelectAreaError);
            else
                RunEditChordPanel(&GetWindow(), composition_, selection_.start, selection_.end);
            break;
        case 8:
            ApplyTone();
            break;
        case 9:
            if (selection_.Empty())
                ShowErrorMessage(kAreaNotSpecifiedError);
            else
                RunAdjustmentPanel(&GetWindow(), composition_, selection_.start, selection_.end);
            break;
        case 10:
            RunWizard();
            break;
        default:
            break;
    }
}

void EdCdCust::ApplyTone() {
    // The hub edits WorkingStyle: no timed compose run may replace it meanwhile.
    StyleEditGuard guard;
    RunStyleDefinitionHub(&GetWindow(), kHubToneDefinition, 1, 1);
    // The guard lasts until the tone instruments have been copied from the style into the tune.
    if (EditObject* edit = CurrentEditObject()) ApplyToneInstruments(edit->Tune(), WorkingStyle);
}

void EdCdCust::RunWizard() {
    // Reached only from ModeTwoAction, which has already returned when there is no edit object.
    if (RefuseUnderHarmonyDelay(CurrentEditObject()->Tune())) return;
    // The wizard's style is read back below: keep timed compose runs out.
    StyleEditGuard guard;
    RunStyleWizard(&GetWindow());
    // The edit object is read again after the wizard and checked for null and for the harmony
    // delay before the harmony is regenerated.
    EditObject* edit = CurrentEditObject();
    if (!edit || RefuseUnderHarmonyDelay(edit->Tune())) return;
    {
        WaitCursor wait;
        RegenerateAllHarmony(composition_, edit->Tune());
    }
    FinishWizardEdit(*edit, WorkingStyle);
}

// ---- Playing the selection ----

void EdCdCust::SetPlayCaption(const char* caption) {
    // Mode 1 has no PLAY button, but the window is still repainted.
    if (mode_ == 2) Button(kPlayButton).caption = caption;
    GetWindow().Invalidate(false);
}

void EdCdCust::PlayOrStop() {
    if (composition_.chordBuffer.stepCount == 0) {
        ShowErrorMessage(kNoDataToPlayError);
        return;
    }
    if (playing_) {
        StopPlaying();
        return;
    }
    EditObject* edit = CurrentEditObject();
    if (selection_.Empty() || !edit) {
        ShowErrorMessage(kSelectAreaError);
        return;
    }
    SetPlayCaption("STOP");
    // The tune's tracks are merged into a new song, so a play does not use the edit object's own
    // data. A failed merge restores the caption and plays nothing.
    auto song = std::make_unique<MidiF0Data>(static_cast<int>(WorkBufferSize));
    if (!edit->Tune().MergeTracksInto(*song)) {
        SetPlayCaption("PLAY");
        return;
    }
    const int d = edit->Tune().division;
    playSong_ = std::move(song);
    playing_ = true;
    // The count is raised and published before the play starts, so the end callback reads this
    // play's number.
    g_playNumber = ++playGeneration_;
    // Steps are converted to ticks with the tune's division. For example, with division 480, steps
    // 2 to 3 play ticks 960 to 1920.
    if (playSong_->PlayRange(OnChordPlayEnd, selection_.start * d, (selection_.end + 1) * d) != 1)
        StopPlaying();
}

void EdCdCust::StopPlaying() {
    if (!playSong_) return;
    // Stops the play thread and waits for it; only then is the song, with
    // the copy the thread played, deleted.
    // A play that has just ended is not stopped again (its copy goes with
    // the song, after the play thread is idle).
    if (playing_ && playSong_->PlayCopyData() && TheMusicPlayer.IsPlaying()) playSong_->StopPlay();
    playSong_.reset();
    playing_ = false;
    // The caption is reset even when nothing was playing, so a failed start leaves PLAY showing.
    SetPlayCaption("PLAY");
}

void EdCdCust::OnPlayEnded(unsigned generation) {
    // An end told after a stop, or after a later play started, is stale.
    if (generation != playGeneration_ || !playing_) return;
    playing_ = false;
    playSong_.reset();
    SetPlayCaption("PLAY");
    // The selection drawing is refreshed after the caption change.
    RedrawGrid();
}
