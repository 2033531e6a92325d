/*
 * Edits the tune-wide settings of WorkingStyle through eight rows of skinned regions: a caption
 * region that opens the row's chooser, plus minus and plus regions that step the value.
 * OnInitDialog builds the faces, the 25 regions and the row texts once. Each mouse-up goes to Act,
 * which changes the style, refreshes the texts from it and repaints. The choosers write straight
 * into WorkingStyle, and OpenChordInput also prepares the program's composition before it runs the
 * chord input dialog.
 */
#include "app/styleedit/tune_definition_dialog.h"

#include <algorithm>

#include "app/chord_input_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/number_box.h"
#include "app/structure_editor_seams.h"
#include "app/styleedit/chord_progression_dialog.h"
#include "app/styleedit/custom_scale_dialog.h"
#include "app/styleedit/hub_region_face.h"
#include "app/styleedit/knowledge_dialog.h"
#include "app/tempo_selection_dialog.h"
#include "app/tune_name_dialog.h"
#include "app/voicing_selection_dialog.h"
#include "compose/chord_buffer.h"
#include "compose/composition.h"
#include "core/cp932_text.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

// Regions 0..24 get the statics 2049..2073.
constexpr int kFirstStatic = 2049;
// Blanks drawn before a value text, clearing a longer one drawn before it.
constexpr int kSpacerBlanks = 28;
// Passed to the chord input dialog as its mode.
constexpr int kChordInputStyleMode = 1;

// Row 1 starts at y = 26. For example, row 3 spans 26 + 2·44 = 114 to 150.
Rect RowBand(int row, int left, int right) {
    const int top = kTuneRowTop + (row - 1) * kTuneRowPitch;
    return Rect{left, top, right, top + kTuneRowHeight};
}

}  // namespace

// The editor's result is dropped, because every change is already in WorkingStyle.
void RunTuneStructureEditor(Window* parent, int handOn) {
    TuneDifinition editor(parent);
    editor.handOn = handOn;
    editor.DoModal();
}

std::optional<int> PickTuneChoice(Window& window, const std::string& title, const ChoiceRow& row,
                                  int value) {
    DeviceSelection chooser(&window);
    PickerLists& lists = chooser.lists;
    lists.title = title;
    lists.firstTexts = ChoiceNames(row);
    lists.firstCount = static_cast<int>(lists.firstTexts.size());
    lists.firstIndex = ChoicePosition(row, value);
    chooser.mode = 1;
    if (chooser.DoModal() != platform::kIdOk) return std::nullopt;
    // An index left out of range means no entry was chosen, so the value passed in is returned.
    if (lists.firstIndex < 0 || lists.firstIndex >= lists.firstCount) return value;
    return row.values[static_cast<std::size_t>(lists.firstIndex)];
}

TuneDifinition::TuneDifinition(Window* parent) : parent_(parent) {
    largeFont_ = AppSettings.LargeFont != 0;
}

int TuneDifinition::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

void TuneDifinition::OnInitDialog() {
    if (built_) return;
    built_ = true;
    Window& window = GetWindow();
    window.SetTitle("Tune Structure");
    InitSkin(kTuneRegionCount);
    SetCaptionStyle(CaptionStyle::Shadow2);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    // The caption faces are 180 x 36 and the stepper faces are 40 x 36, made in normal and pressed
    // forms.
    captionFace_ = HubRegionFace(kTuneCaptionRight - kTuneCaptionLeft, kTuneRowHeight, false);
    captionPressed_ = HubRegionFace(kTuneCaptionRight - kTuneCaptionLeft, kTuneRowHeight, true);
    stepperFace_ = HubRegionFace(kTuneStepperWidth, kTuneRowHeight, false);
    stepperPressed_ = HubRegionFace(kTuneStepperWidth, kTuneRowHeight, true);
    // Every holder is made before BuildRegions, because SetOkSkinButton takes the OK region's
    // control from here.
    for (int i = 0; i < kTuneRegionCount; ++i) Button(i).control = AddButtonHolder(kFirstStatic + i);
    BuildRegions();
    // The rows are refreshed from the style first, then the texts are read, and only then is the
    // skin painted.
    RefreshTuneRows(WorkingStyle);
    RefreshTexts();
    PaintSkin();
}

void TuneDifinition::BuildRegions() {
    std::array<int, kTuneRegionCount> captions{};
    for (int i = 0; i < kTuneRegionCount; ++i) captions[static_cast<std::size_t>(i)] = i;
    SetOkSkinButton(Button(kTuneOk), "OK", Button(kTuneOk).control);
    for (int row = 1; row <= kTuneRowCount; ++row) {
        struct Place {
            int region, left, right;
            const char* caption;
            const Image* normal;
            const Image* pressed;
        };
        // Row 2, for example, places caption region 2 at x 16..196, minus region 10 at 204..244
        // and plus region 18 at 590..630, all at y 70..106.
        const Place places[] = {
            {TuneCaptionRegion(row), kTuneCaptionLeft, kTuneCaptionRight, TuneRowCaption(row),
             &captionFace_, &captionPressed_},
            {TuneMinusRegion(row), kTuneMinusLeft, kTuneMinusLeft + kTuneStepperWidth, "-",
             &stepperFace_, &stepperPressed_},
            {TunePlusRegion(row), kTunePlusLeft, kTunePlusLeft + kTuneStepperWidth, "+",
             &stepperFace_, &stepperPressed_},
        };
        for (const Place& p : places) {
            SkinButton& b = Button(p.region);
            const Rect band = RowBand(row, p.left, p.right);
            b.x1 = band.left;
            b.x2 = band.right;
            b.y1 = band.top;
            b.y2 = band.bottom;
            b.caption = p.caption;
            b.normal = p.normal;
            b.pressed = p.pressed;
            b.state = 0;
        }
    }
    SetCaptionButtons(kTuneRegionCount, captions.data());
    PlaceSkinButtons(kTuneRegionCount, &Button(0));
}

void TuneDifinition::RefreshTexts() {
    for (int row = 1; row <= kTuneRowCount; ++row)
        texts_[static_cast<std::size_t>(row)] = TuneRowText(WorkingStyle, row);
}

void TuneDifinition::OnPaint(Window&, Canvas& canvas) {
    // The skin is repainted only when no region is held down.
    if (!PressedControl()) PaintSkin();
    DrawCaptions(canvas);
    canvas.SetTextBackground(true, Rgb{0, 0, 0});
    for (int row = 1; row <= kTuneRowCount; ++row) {
        const Rect box = RowBand(row, kTuneTextLeft, kTuneTextRight);
        const std::string& text = texts_[static_cast<std::size_t>(row)];
        const Font font = SelectSkinFont(canvas, largeFont_);
        canvas.SetTextColour(kNormalCaption.shadow);
        // The blanks clear the value's place, no wider than it.
        const int blanks =
            std::clamp(box.Width() / std::max(1, canvas.TextWidth(" ")), 0, kSpacerBlanks);
        canvas.DrawText(std::string(static_cast<std::size_t>(blanks), ' '), box,
                        TextLayout::CentredLine);
        // A value wider than its place is drawn smaller rather than over the
        // minus and the plus.
        canvas.DrawText(FitLine(canvas, text, box, font), box, TextLayout::CentredLine);
    }
}

void TuneDifinition::OnLeftDown(Window&, Point p) {
    OnSkinButtonDown(p.x, p.y);
}

void TuneDifinition::OnLeftUp(Window& window, Point) {
    // A release with nothing pressed does nothing.
    if (!PressedControl()) return;
    // The index is taken before OnSkinButtonUp runs, so Act sees the region where the press began.
    const int region = PressedIndex();
    OnSkinButtonUp();
    Act(window, region);
}

void TuneDifinition::Act(Window& window, int region) {
    // OK ends the dialog without refreshing, since nothing has changed.
    if (region == kTuneOk) {
        window.EndModal(platform::kIdOk);
        return;
    }
    // The tests run from the highest range down, because each one only checks a lower bound.
    // Region 12, for example, fails the plus test and steps row 12 - 9 + 1 = 4 down by one.
    if (region >= kTuneFirstPlus) {
        StepTuneRow(WorkingStyle, region - kTuneFirstPlus + 1, 1);
    } else if (region >= kTuneFirstMinus) {
        StepTuneRow(WorkingStyle, region - kTuneFirstMinus + 1, -1);
    } else if (region >= 1) {
        RunRowChooser(window, region);
    }
    RefreshTexts();
    window.Invalidate();
}

void TuneDifinition::RunRowChooser(Window& window, int row) {
    switch (row) {
        case kTuneRowName:
            ChooseName(window);
            break;
        case kTuneRowTempo:
        // Tempo and bars share one dialog, and afterwards both rows get a step of 0, whichever row
        // was clicked.
        case kTuneRowBars: {
            TempoSelection tempo(&window);
            tempo.DoModal();
            StepTuneRow(WorkingStyle, kTuneRowTempo, 0);
            StepTuneRow(WorkingStyle, kTuneRowBars, 0);
            break;
        }
        case kTuneRowKey:
            ChooseKey(window);
            break;
        case kTuneRowTimeSignature:
            ChooseTimeSignature(window);
            break;
        case kTuneRowScale:
            ChooseScale(window);
            break;
        case kTuneRowChordProgression:
            ChooseChordProgression(window);
            break;
        case kTuneRowBasicBeat:
            ChooseBasicBeat(window);
            break;
        default:
            break;
    }
}

void TuneDifinition::ChooseName(Window& window) {
    // The title is stored in code page 932 and typed in UTF-8.
    TuneName name(&window);
    name.text = Cp932ToUtf8(DisplayTitle(WorkingStyle));
    name.codePage932 = true;
    name.DoModal();
    // The typed text is turned back into code page 932 before it is stored, so the comparison
    // below is made on bytes.
    const std::string wanted = Utf8ToCp932(name.text);
    SetStyleTitle(WorkingStyle, wanted);
    // A Japanese letter takes two of the title's bytes: a name the field
    // holds may still be longer than the style keeps, and the cut is told.
    if (DisplayTitle(WorkingStyle) != wanted)
        ShowErrorBox("A style keeps " + std::to_string(kTitleSize - 1) +
                     " bytes of its name, a Japanese letter taking two: \"" +
                     Cp932ToUtf8(DisplayTitle(WorkingStyle)) + "\" is kept.");
}

void TuneDifinition::ChooseKey(Window& window) {
    VoicingSelection key(&window);
    key.title = "Key";
    key.checkCaption = "Enable Transpose";
    // The dialog edits local copies through pointers, and whatever they hold when it closes is
    // written back.
    int value = WorkingStyle.key;
    int transpose = WorkingStyle.transpose;
    key.value = &value;
    key.texts = ChoiceNames(kTuneKeyChoices);
    key.table = kTuneKeyChoices.values.data();
    key.checkState = &transpose;
    key.count = static_cast<int>(kTuneKeyChoices.values.size());
    key.DoModal();
    WorkingStyle.key = value;
    WorkingStyle.transpose = transpose;
}

void TuneDifinition::ChooseTimeSignature(Window& window) {
    WorkingStyle.timeSignature =
        PickTuneChoice(window, "Time Sign", TimeSignatureChoices(WorkingStyle),
                       WorkingStyle.timeSignature)
            .value_or(WorkingStyle.timeSignature);
}

void TuneDifinition::ChooseScale(Window& window) {
    const std::optional<int> scale =
        PickTuneChoice(window, "Scale", kTuneScaleChoices, WorkingStyle.scale);
    if (!scale) return;
    const int before = WorkingStyle.scale;
    // The scale is set before the custom dialog runs, so that dialog sees the style already on the
    // custom scale.
    WorkingStyle.scale = *scale;
    // A custom scale left unset keeps the scale the style had.
    if (*scale == kScaleCustom && RunCustomScale(&window) != platform::kIdOk)
        WorkingStyle.scale = before;
}

void TuneDifinition::ChooseChordProgression(Window& window) {
    if (RunChordProgressionSelection(&window) != platform::kIdOk) return;
    // Only the custom and knowledge-base methods open a further editor. Any other method stops at
    // the selection.
    switch (WorkingStyle.chordGenerationMethod) {
        case kMethodCustom:
            OpenChordInput(window);
            break;
        case kMethodKnowledgeBase:
            RunKnowledgeEditor(&window);
            break;
        default:
            break;
    }
}

void TuneDifinition::ChooseBasicBeat(Window& window) {
    if (WorkingStyle.timeSignature == kTimeSignature78) {
        // 7/8 takes no triplet feel: the one entry stands for the plain beat.
        DeviceSelection chooser(&window);
        chooser.lists.title = "Basic beat";
        chooser.lists.firstTexts = {"Prohibit"};
        chooser.lists.firstCount = 1;
        chooser.lists.firstIndex = 0;
        chooser.mode = 1;
        if (chooser.DoModal() == platform::kIdOk) WorkingStyle.basicBeat = kBasicBeatPlain;
        return;
    }
    WorkingStyle.basicBeat =
        PickTuneChoice(window, "Basic beat", kTuneBasicBeatChoices, WorkingStyle.basicBeat)
            .value_or(WorkingStyle.basicBeat);
}

void TuneDifinition::OpenChordInput(Window& window) {
    // A 7/8 style refuses the chord input with an error and leaves the composition untouched.
    if (WorkingStyle.timeSignature == kTimeSignature78) {
        ShowErrorMessage(kChordInputSevenEightError);
        return;
    }
    // The dialog starts from an empty count; the lists are built after it
    // is made, over the style's chords.
    // It works on the program's composition.
    Composition& composition = TheComposition;
    EdCdCust chords(&window, composition, kChordInputStyleMode);
    // With 4 beats a bar and a tune of 8 bars, for example, the buffer gets 32 steps.
    composition.chordBuffer.stepCount = BeatsPerBar() * WorkingStyle.tuneLength;
    BuildChordListsFromStyle(composition);
    chords.DoModal();
}
