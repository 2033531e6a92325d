// Every dialog the program opens, laid out at both font sizes: its shown
// controls whole inside the client area and apart, and every text it draws
// inside the rectangle it is drawn in (and the client area) by its width in
// the font it is drawn in. The headless canvas measures a character at half
// its height rounded up, never narrower than the Gothic face draws it.
#include <functional>
#include <string>
#include <vector>

#include "app/adjustment_dialog.h"
#include "app/algo_strength_dialog.h"
#include "app/channel_select_dialog.h"
#include "app/channel_role_dialog.h"
#include "app/chord_edit_dialog.h"
#include "app/chord_input_dialog.h"
#include "app/compose_setting_dialog.h"
#include "app/convert_algo_dialog.h"
#include "app/convert_setting_dialog.h"
#include "app/copyright_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/display_setting_dialog.h"
#include "app/edit_chord_dialog.h"
#include "app/edit_copy_paste_dialog.h"
#include "app/edit_melody_dialog.h"
#include "app/edit_richness_dialog.h"
#include "app/edit_setting_dialog.h"
#include "app/function_setting_dialog.h"
#include "app/help_page.h"
#include "app/holder_selection_dialog.h"
#include "app/list_box_dialog.h"
#include "app/note_range_dialog.h"
#include "app/number_box.h"
#include "app/ring_voice_selection_dialog.h"
#include "app/ringtone_setting_dialog.h"
#include "app/styleedit/accomp_structure_dialog.h"
#include "app/styleedit/chord_progression_dialog.h"
#include "app/styleedit/create_drum_dialog.h"
#include "app/styleedit/custom_scale_dialog.h"
#include "app/styleedit/harmony_pattern_dialog.h"
#include "app/styleedit/inst_selection_dialog.h"
#include "app/styleedit/knowledge_dialog.h"
#include "app/styleedit/knowledge_entry_dialogs.h"
#include "app/styleedit/melody_definition_dialog.h"
#include "app/styleedit/melody_table_dialog.h"
#include "app/styleedit/option_selection_dialog.h"
#include "app/styleedit/style_operation_dialog.h"
#include "app/styleedit/style_selection_dialog.h"
#include "app/styleedit/style_wizard_dialog.h"
#include "app/styleedit/tune_definition_dialog.h"
#include "app/styleedit/volume_display_dialog.h"
#include "app/styleedit/volume_mixer_dialog.h"
#include "app/system_setting_dialog.h"
#include "app/tempo_selection_dialog.h"
#include "app/terminal_selection_dialog.h"
#include "app/text_input_dialog.h"
#include "app/timer_dialog.h"
#include "app/tune_name_dialog.h"
#include "app/voicing_selection_dialog.h"
#include "compose/composition.h"
#include "compose/tune_structure.h"
#include "midi/f0_data.h"
#include "convert/mobile_data.h"
#include "platform/ui/raster_canvas.h"
#include "tests/app/style_hub_fixture.h"
#include "tests/support/program_state.h"

using namespace platform::ui;

// In the pattern chooser's test: its header and the style selection's both
// name their OK kSelectionOk.
void OpenHarmonyPatternSelectionForLayout();

namespace {

// What is out of place in the top window: each fault named.
std::vector<std::string> LayoutFaults(HeadlessBackend& b) {
    // Each entry names one fault in words; an empty result means the top window is laid out
    // correctly.
    std::vector<std::string> faults;
    Window& window = *b.TopWindow();
    // The client area starts at 0,0, so control bounds and text rectangles are compared in client
    // coordinates.
    const Rect client = Rect::FromSize(0, 0, window.ClientSize().width, window.ClientSize().height);
    // Only visible, non-empty controls are checked; a control that covers the whole client area is
    // left out, so it never counts as overlapping everything on it.
    std::vector<Rect> shown;
    for (const auto& c : window.Controls())
        if (c->IsVisible() && c->Bounds() != client && !c->Bounds().Empty())
            shown.push_back(c->Bounds());
    // A control wholly on another is a mark of its plate (a stepper on its
    // value region, a square on its style button): no text may cover it.
    std::vector<Rect> marks;
    // Each ordered pair is visited, so containment is seen from both sides: a stepper inside its
    // region becomes a mark when i is the stepper and is passed over when i is the region.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A control that reaches past the client area has an intersection smaller than its own
        // bounds.
        if (shown[i].Intersect(client) != shown[i]) faults.push_back("control past the client");
        for (std::size_t j = 0; j < shown.size(); ++j) {
            const Rect common = shown[i].Intersect(shown[j]);
            if (i == j || common.Empty()) continue;
            // Two equal rectangles are neither a mark nor a fault. Only a partial overlap, where
            // neither rectangle holds the other, is reported, and i < j reports it once per pair.
            if (common == shown[i] && shown[i] != shown[j]) marks.push_back(shown[i]);
            else if (common != shown[j] && i < j) faults.push_back("controls overlap");
        }
    }
    // A one-pixel canvas is enough here, because it is used only to measure text widths in each
    // operation's font.
    RasterCanvas measure(1, 1);
    // The window's recorded drawing operations are replayed; only text operations with a non-empty
    // text are measured.
    for (const CanvasOp& op : b.Ops(window)) {
        if (op.kind != CanvasOp::Kind::Text || op.text.empty()) continue;
        measure.SetFont(op.font);
        const int w = measure.TextWidth(op.text);
        const Rect& r = op.rect;
        Rect drawn = r;
        bool fits = true;
        // Each layout gives the box the text actually covers (drawn) and whether it fits its own
        // rectangle; drawn starts as the whole rectangle for the layouts that don't narrow it.
        switch (op.layout) {
            case TextLayout::CentredLine:
                // The text is centred in both directions, and the +1 rounds the far edge up. For r
                // 0..100 and w 41, drawn runs from 29 to 71, so it is never narrower than the
                // text.
                drawn = Rect{(r.left + r.right - w) / 2, (r.top + r.bottom - op.font.height) / 2,
                             (r.left + r.right + w + 1) / 2,
                             (r.top + r.bottom + op.font.height + 1) / 2};
                // Both the width and the font height must fit; the box alone would still sit
                // inside r when the text is too wide, because it is centred.
                fits = w <= r.Width() && op.font.height <= r.Height();
                break;
            case TextLayout::LeftCentred:
                drawn = Rect{r.left, (r.top + r.bottom - op.font.height) / 2, r.left + w,
                             (r.top + r.bottom + op.font.height + 1) / 2};
                // The text starts at the left edge and is centred only vertically, so only the
                // right edge can pass r.
                fits = w <= r.Width() && op.font.height <= r.Height();
                break;
            case TextLayout::TopCentred:
                // Here r.left is the text's centre, not an edge: for w 9, drawn runs from r.left-4
                // to r.left+5. fits stays true, so only the client area and the marks can fail
                // this text.
                drawn = Rect{r.left - w / 2, r.top, r.left + w - w / 2, r.top + op.font.height};
                break;
            case TextLayout::CentredLines:
                // The text is split at each '\n' and every line is checked against r's width. The
                // bound from <= size also checks an empty last line after a trailing newline; npos
                // is clamped to the size, and the loop ends when from passes it.
                for (std::size_t from = 0; from <= op.text.size();) {
                    const std::size_t to = std::min(op.text.find('\n', from), op.text.size());
                    fits = fits && measure.TextWidth(op.text.substr(from, to - from)) <= r.Width();
                    from = to + 1;
                }
                break;
            case TextLayout::WrappedLines:
                // The wrapped lines at r's width must fit the height inside the border on both
                // sides, and FitWrapped must keep the font, so a text that only fits after
                // shrinking still counts as a fault.
                fits = WrappedHeight(WrappedLineCount(measure, op.text, r.Width()),
                                     op.font.height) <= r.Height() - 2 * kWrappedBorder &&
                       FitWrapped(measure, op.text, r, op.font) == op.font;
                break;
        }
        // Whatever the layout, no drawn text may cross a control that sits on another control.
        for (const Rect& mark : marks)
            fits = fits && drawn.Intersect(mark).Empty();
        // The message gives the text, its font height, its measured width and the rectangle it was
        // drawn in, so one bad label can be found at a glance.
        if (!fits || drawn.Intersect(client) != drawn)
            faults.push_back("\"" + op.text + "\" out of its place at " +
                             std::to_string(op.font.height) + " px, " + std::to_string(w) +
                             " wide in " + std::to_string(r.left) + "," + std::to_string(r.top) +
                             ".." + std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    return faults;
}

// The name appears in every failure message, so a fault can be traced to its dialog.
struct DialogRow {
    const char* name;
    // Makes the dialog and runs it modally.
    std::function<void()> run;
};

// The arguments are copied into the closure, so each run builds a new dialog; std::ref keeps
// TheComposition passed by reference instead of copied.
template <typename D, typename... Args>
std::function<void()> Opens(Args... args) {
    return [=] {
        D dialog(args...);
        dialog.DoModal();
    };
}

// The table is built once on the first call; each row opens its dialog the way the program does,
// with whatever model or mode it needs.
const std::vector<DialogRow>& Dialogs() {
    static const std::vector<DialogRow> rows = {
        {"Ring Voice", Opens<CRingVoiceSelectionDlg>()},
        {"Voicing", Opens<VoicingSelection>()},
        {"Holder", Opens<HolderSelection>()},
        {"Tune Name", Opens<TuneName>()},
        {"Convert Algorithm", Opens<ConvertAlgoSetting>()},
        {"Compose Setting", Opens<ComposeSetting>()},
        {"Text Input", Opens<TextInput>()},
        {"Convert Setting", Opens<ConvertSetting>()},
        {"System Setting", Opens<SystemSetting>()},
        {"Algorithm Strength", Opens<AlgoStrengthDlg>()},
        {"Two Lists", Opens<TwoListbox>()},
        {"Three Lists", Opens<ThreeListbox>()},
        {"Tempo", Opens<TempoSelection>()},
        {"Number", [] {
             // The second field is shown, so both number boxes are laid out.
             NumberBox box;
             box.title = "Bars";
             box.mainMaximum = 99;
             box.secondShown = 1;
             box.secondMaximum = 99;
             box.DoModal();
         }},
        {"Terminal", Opens<CTerminalSelectionDlg>()},
        {"Edit Setting", Opens<EditSetting>()},
        {"Copyright", [] {
             MobileData model(16);
             CopyrightSelection dialog;
             dialog.model = &model;
             dialog.DoModal();
         }},
        {"Note Range", Opens<NoteRangeSelection>()},
        {"Device", Opens<DeviceSelection>()},
        {"Timer", Opens<ZaTime>()},
        {"Chord Edit", Opens<EdChordEdit>(nullptr, std::string("Cm7"))},
        {"Ringtone Setting", Opens<RingtoneSetting>()},
        {"Function Setting", Opens<FunctionSetting>()},
        {"Display Setting", Opens<DisplaySetting>()},
        {"Voice Selection", [] {
             MobileData model(0x60000);
             MobileDialogSelectChanel dialog;
             dialog.model = &model;
             dialog.DoModal();
         }},
        {"Edit Chord", Opens<EditChord>(nullptr, std::ref(TheComposition), 0, 3)},
        {"Edit Richness", Opens<EditRichness>(nullptr, std::ref(TheComposition), 0, 3)},
        {"Edit Copy Paste", Opens<EditCopyPaste>(nullptr, std::ref(TheComposition), 0, 3)},
        {"Adjustment", Opens<Adjustment>(nullptr, std::ref(TheComposition), 0, 3)},
        {"Edit Melody", Opens<EditMelody>(nullptr, std::ref(TheComposition), 0, 3)},
        {"Chord Input (style)", Opens<EdCdCust>(nullptr, std::ref(TheComposition), 1)},
        {"Chord Input (tune)", Opens<EdCdCust>(nullptr, std::ref(TheComposition), 2)},
        {"Chanel Roles", [] {
             // The role dialog needs an analysed structure, so a one-note song at 96 ticks per
             // beat is analysed first.
             MidiF0Data song(note_mode::kLength, 96);
             song.Track()->AddNote(0, 0, 72, 100, 90);
             TuneStructure structure;
             structure.AnalyzeMidiData(song, song.division);
             ZaChanelRole dialog(song, structure, TheComposition.composer.outputType);
             dialog.DoModal();
         }},
        {"Help", Opens<HelpViewer>(std::string("index"))},
        {"Chord Progression", Opens<ChordProgressionSelection>()},
        {"Melody Table", Opens<ZaMelodyTable>()},
        {"Music Style Selection", Opens<StyleSelection>()},
        {"Tune Structure", Opens<TuneDifinition>()},
        {"Harmony Pattern Selection", OpenHarmonyPatternSelectionForLayout},
        {"Harmony Pattern", Opens<ZaHarmonyPattern>()},
        {"Volume", Opens<VolumeSelection>()},
        {"Volume Item", Opens<VolumeItem>()},
        {"Style Operation", Opens<StyleOperation>()},
        {"Music Style Definition", [] {
             // The same hub class is opened in both of its modes, because each mode lays out
             // different controls.
             OptionSelection hub;
             hub.openingMode = kHubStyleDefinition;
             hub.DoModal();
         }},
        {"Tone Definition", [] {
             OptionSelection hub;
             hub.openingMode = kHubToneDefinition;
             hub.DoModal();
         }},
        {"Melody Structure", Opens<MelodyDifinition>()},
        {"Knowledge Chord", Opens<ZaKnoledgeChord>()},
        {"Resolution Pattern", Opens<ZaResolutionPattern>()},
        {"Style Wizard 1", Opens<ZaStyleWiz>()},
        {"Style Wizard 2", Opens<ZaStyleWiz2>()},
        {"Style Wizard 3", Opens<ZaStyleWiz3>()},
        {"Mixer", Opens<VolumeMixer>()},
        {"Scale Customize", Opens<ZaCustomScale>()},
        {"Harmony", Opens<HarmonyDifinition>()},
        {"Rhythm", Opens<RhythmSelection>()},
        {"Instrument", Opens<InstSelection>()},
        {"Knowledge Base", Opens<ZaKnowledge>()},
        {"Create Drum", Opens<ZACreateDrum>()},
    };
    return rows;
}

class DialogLayoutTest : public style_hub::StyleHubTest {};

// Each dialog, opened as the program opens it, at the standard and the large
// font.
TEST_F(DialogLayoutTest, EveryDialogKeepsItsTextsAndControlsInPlace) {
    // The fresh program state is held for the whole loop over dialogs.
    testing_support::FreshProgramState fresh;
    for (const DialogRow& row : Dialogs()) {
        // Each dialog is laid out twice, first at the standard font and then at the large one.
        for (int large : {0, 1}) {
            AppSettings.LargeFont = large;
            bool opened = false;
            // The step is queued before the dialog runs and is taken once its modal loop runs. It
            // checks the layout and then cancels, so row.run() returns.
            B().Then([&](HeadlessBackend& b) {
                // Built: the window has its controls.
                if (!b.TopWindow()) return;
                opened = !b.TopWindow()->Controls().empty();
                for (const std::string& fault : LayoutFaults(b))
                    ADD_FAILURE() << row.name << " at LargeFont " << large << ": " << fault;
                b.TopWindow()->EndModal(platform::kIdCancel);
            });
            // This call blocks in DoModal until the queued step ends the dialog.
            row.run();
            EXPECT_TRUE(opened) << row.name;
            // A step left queued means the dialog never ran a modal loop that took it, and it
            // would otherwise run inside the next row's dialog.
            EXPECT_EQ(B().PendingSteps(), 0u) << row.name;
        }
    }
}

}  // namespace
