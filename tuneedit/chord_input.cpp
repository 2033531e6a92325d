// The chord input dialog's operations on the progression and the tune.
#include "tuneedit/chord_input.h"

#include <algorithm>
#include <cstring>

#include "compose/chord_buffer.h"
#include "compose/chord_record.h"
#include "compose/composition.h"
#include "style/music_style.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/edited_tune.h"
#include "tuneedit/harmony_section.h"
#include "tuneedit/instrument_apply.h"

namespace {

// Selections are clamped to display records 0..511 by OrderedSelection.
constexpr int kDisplayRecords = 512;
// ChordGridScrollMaximum compares the tune's steps plus 32 against this many cells to decide
// whether the grid scrolls at all.
constexpr int kGridCells = 80;
constexpr int kRowSteps = 16;
// RefuseUnderHarmonyDelay looks for a delay track on this channel.
constexpr int kHarmonyDelayChannel = 11;

// The section table must be rebuilt before the chord lists, because BuildChordListsFromEditTune
// reads the lengths and codes from the sections.
void Rebuild(Composition& composition, EditedTune& tune) {
    tune.BuildSectionTable();
    BuildChordListsFromEditTune(composition, tune);
}

}  // namespace

// No scrolling until steps + 32 exceeds 80 cells, then one row per 16 steps past 49: 48 steps
// gives 0, 49 gives 1, 65 gives 2, 80 gives (80 - 49) / 16 + 1 = 2.
int ChordGridScrollMaximum(int steps) {
    return steps + 32 > kGridCells ? (steps - 49) / kRowSteps + 1 : 0;
}

// A beatsPerBar of zero or less counts as 1, so the division never fails; 64 steps at 4 beats is
// 16 bars and passes, 63 steps is 15 bars and fails.
bool ChordBarsInRange(int steps, int beatsPerBar) {
    const int bars = steps / std::max(1, beatsPerBar);
    return bars >= 16 && bars <= 95;
}

// Either end negative means nothing is selected; otherwise the ends are swapped into order and
// each clamped, so (600, 3) gives {3, 511}.
StepSelection OrderedSelection(int first, int last) {
    if (first < 0 || last < 0) return {};
    const int a = std::clamp(std::min(first, last), 0, kDisplayRecords - 1);
    const int b = std::clamp(std::max(first, last), 0, kDisplayRecords - 1);
    return {a, b};
}

// With a 32-step tune, {10, 40} becomes {10, 31} and {32, 40} becomes empty.
StepSelection SelectionWithinTune(const StepSelection& selection, int steps) {
    if (selection.Empty() || selection.start >= steps) return {};
    return {selection.start, std::min(selection.end, steps - 1)};
}

// Beats are shown counted from 1, so the selection {0, 3} reads as beats 1 to 4.
std::string PastTheEndDetail(const StepSelection& selection, int steps) {
    return "[The selection, beats " + std::to_string(selection.start + 1) + " to " +
           std::to_string(selection.end + 1) + ", lies past the tune's end: the tune has " +
           std::to_string(steps) + " beats]";
}

// Steps become ticks through the tune's division: with 480, the selection {2, 3} deletes ticks 960
// up to 1920.
void DeleteTuneBeats(Composition& composition, EditedTune& tune, const StepSelection& selection) {
    MidiF1TrackData* head = tune.Track(0);
    if (selection.Empty() || !head) return;
    const long long d = tune.division;
    const long long begin = selection.start * d;
    const long long end = (selection.end + 1) * d;
    std::string text;
    std::string atEnd;
    // When the range holds a marker and none stands at its end, that text is placed at the end
    // tick before the markers in the range go, so after the time is cut the chord still starts at
    // the first beat behind the gap.
    if (head->GetMarkerText(begin, end, text) && !head->GetMarkerText(end, end + 1, atEnd))
        head->InsertMetaTextAtTime(end, meta_type::kMarker, text);
    head->DeleteMarkers(begin, end);
    tune.DeleteTimeRange(begin, end);
    Rebuild(composition, tune);
}

// The selection {4, 5} at a division of 480 inserts 960 ticks at tick 1920.
void InsertTuneBeats(Composition& composition, EditedTune& tune, const StepSelection& selection) {
    if (selection.Empty() || tune.TrackCount() == 0) return;
    const long long d = tune.division;
    tune.InsertTime(selection.start * d,
                    static_cast<int>((selection.end - selection.start + 1) * d));
    Rebuild(composition, tune);
}

int ChangeSelectedChords(Composition& composition, const StepSelection& selection,
                         const std::string& newCode, const std::string& newText) {
    EditObject* edit = CurrentEditObject();
    // Only steps the chord buffer holds are changed; a selection wholly past its end changes
    // nothing and returns 0.
    const StepSelection within = SelectionWithinTune(selection, composition.chordBuffer.stepCount);
    if (!edit || within.Empty()) return 0;
    // The first locate splits the chord holding the start (flag 1); markers and sections are
    // rewritten from the lists before the second locate so that both work on the same sections.
    const int first = LocateStep(composition, within.start, 1);
    WriteMarkersFromChordLists(composition, edit->Tune());
    Rebuild(composition, edit->Tune());
    // The step after the selection is located with flag 0: if it is exactly the progression's end,
    // LocateStep appends nothing and returns the section count.
    const int last = LocateStep(composition, within.end + 1, 0);
    WriteMarkersFromChordLists(composition, edit->Tune());
    Rebuild(composition, edit->Tune());
    if (first < 0 || last < 0) return 0;
    // Sections first up to but not including last receive the new chord, one saved change at a
    // time.
    for (int j = first; j < last && j < edit->Tune().SectionCount(); ++j) {
        ChordEditExchange change;
        change.section = j;
        const std::string_view old = edit->Tune().SectionCode(j);
        // The exchange's arrays start zeroed and hold one byte more than is copied, so codes cut
        // to 4 characters and text cut to 16 stay terminated.
        std::copy(old.begin(), old.end(), change.oldCode.begin());
        std::copy_n(newCode.data(), std::min<std::size_t>(newCode.size(), 4),
                    change.newCode.begin());
        std::copy_n(newText.data(), std::min<std::size_t>(newText.size(), 16),
                    change.markerText.begin());
        if (!ApplyChordChange(change)) return 0;
        // Each change saves and reloads the tune, so the lists are rebuilt from it before the next
        // section.
        BuildChordListsFromEditTune(composition, edit->Tune());
    }
    return 1;
}

// An empty code gives index 0; otherwise the first letter names the root.
int ChordRootIndex(const std::string& code) {
    return code.empty() ? 0 : RootLetterToPitchClass(code[0]);
}

// Inverts MakeChordChoice's letters: an 'm' second marks minor, a 'd' third diminished, and the
// fourth letter 'S' or 'd' picks among the kinds, so "MPs" gives 0, "mdS" gives 5 and "mPd" gives
// 6; missing letters read as '\0', so a one-letter code gives 0.
int ChordKindIndex(const std::string& code) {
    const char third = code.size() > 1 ? code[1] : '\0';
    const char fifth = code.size() > 2 ? code[2] : '\0';
    const char seventh = code.size() > 3 ? code[3] : '\0';
    if (third != 'm') return seventh == 'S' ? 1 : seventh == 'd' ? 7 : 0;
    if (fifth == 'd') return seventh == 'S' ? 5 : 4;
    return seventh == 'S' ? 3 : seventh == 'd' ? 6 : 2;
}

ChordChoice MakeChordChoice(int root, int kind) {
    static constexpr const char* kRootTexts[kChordRootChoices] = {
        "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    struct Kind {
        const char* text;
        const char* letters;
    };
    static constexpr Kind kKinds[kChordKindChoices] = {
        {" 7", "MPs"},    {" M7", "MPS"},    {"m 7", "mPs"}, {"m M7", "mPS"},
        {"dim 7", "mds"}, {"dim M7", "mdS"}, {"m", "mPd"},   {"", "MPd"}};
    // A root outside 0..11 gives the code "xxxx" with empty text, while an out-of-range kind is
    // clamped to 0..7; root 9 with kind 2 gives the text "Am 7" and letters "mPs".
    if (root < 0 || root >= kChordRootChoices) return {"xxxx", ""};
    const Kind& k = kKinds[std::clamp(kind, 0, kChordKindChoices - 1)];
    ChordChoice choice;
    choice.code = std::string(1, PitchClassToRootLetter(root)) + k.letters;
    choice.text = std::string(kRootTexts[root]) + k.text;
    return choice;
}

// Returns 1 only after the error box has been shown, so callers just stop.
int RefuseUnderHarmonyDelay(const EditedTune& tune) {
    if (!tune.HasDelayTrack(kHarmonyDelayChannel)) return 0;
    ShowErrorMessage(kDelaySetError);
    return 1;
}

int RegenerateAllHarmony(Composition& composition, EditedTune& tune) {
    int done = 0;
    // Stops at the first section that fails: with five sections and the third failing, the result
    // is 2.
    while (done < tune.SectionCount() && RegenerateHarmonySection(composition, tune, done))
        ++done;
    return done;
}

int FinishWizardEdit(EditObject& edit, MusicStyle& style) {
    EditedTune& tune = edit.Tune();
    // Instruments are applied before the save so the reloaded tune carries them, and the harmony
    // voice is read only after the reload.
    ApplyWizardInstruments(tune, style);
    const int saved = tune.SaveAndReload(edit.Path());
    style.voice[kPartHarmony] = tune.GetChannelProgram(kPartHarmony);
    return saved;
}
