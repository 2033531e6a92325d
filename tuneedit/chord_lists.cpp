// Chord lists from and to the edited tune's sections.
#include "tuneedit/chord_lists.h"

#include <cstring>
#include <limits>
#include <vector>

#include "compose/chord_buffer.h"
#include "compose/composition.h"
#include "compose/tune_header.h"
#include "style/style_table.h"
#include "tuneedit/chord_change.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/edited_tune.h"

// LocateStep stores the section it found or made here for the chord dialog.
ChordEditExchange ChordExchange;

namespace {

// The code given to a chord appended past the progression's end.
constexpr char kAppendedCode[] = "CMPS";

// At most four characters of the code are copied into the event.
NoteEvent ChordEvent(int length, std::string_view code) {
    NoteEvent e;
    e.kind = note_kind::kChord;
    e.length = length;
    std::memcpy(e.chordCode, code.data(), std::min<std::size_t>(code.size(), 4));
    return e;
}

}  // namespace

// One chord per section, its length the section's end tick minus its start tick. Building stops
// with an error at the section limit or when the next chord would need the last block, and the
// lists are still set from the chords gathered so far.
int BuildChordListsFromEditTune(Composition& composition, const EditedTune& tune) {
    std::vector<NoteEvent> chords;
    const int count = tune.SectionCount();
    for (int i = 0; i < count; ++i) {
        if (i >= EditedTune::kMaxSections) {
            ShowErrorMessage(kChordsTooManyError);
            break;
        }
        if (i / kChordsPerBlock >= kMaxBlocks - 1) {
            ShowErrorMessage(kTuneTooComplicatedError);
            break;
        }
        chords.push_back(ChordEvent(tune.SectionEnd(i) - tune.SectionStart(i), tune.SectionCode(i)));
    }
    SetChordProgression(composition, chords);
    return static_cast<int>(chords.size());
}

// Counts steps as each chord's length over kStepTicks. A step at a chord's start returns that
// chord; a step inside one splits it. For example, with chords of 8 and 8 steps, step 10 splits
// the second chord into 2 and 6 steps and returns 2. Only the lists change for a split; callers
// rewrite markers and rebuild sections afterwards.
int LocateStep(Composition& composition, int step, int flag) {
    EditObject* edit = CurrentEditObject();
    if (!edit) {
        ShowErrorMessage(kEditingError);
        return -1;
    }
    EditedTune& tune = edit->Tune();
    std::vector<NoteEvent> chords = ChordProgression(composition);
    long long counted = 0;
    int result = -1;
    for (std::size_t i = 0; i < chords.size() && result < 0; ++i) {
        const long long steps = chords[i].length / kStepTicks;
        if (step == counted) {
            result = static_cast<int>(i);
        } else if (step > counted && step < counted + steps) {
            if (static_cast<int>(chords.size()) >= EditedTune::kMaxSections) {
                ShowErrorMessage(kChordsTooManyError);
                return -1;
            }
            NoteEvent rest = chords[i];
            chords[i].length = static_cast<int>(step - counted) * kStepTicks;
            rest.length -= chords[i].length;
            chords.insert(chords.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
            result = static_cast<int>(i) + 1;
        }
        counted += steps;
    }
    // No chord starts at or holds the step, so it lies at or past the end; a chord of flag plus
    // the missing steps is appended. With 16 steps counted, step 18 and flag 1 append 3 steps.
    if (result < 0) {
        if (static_cast<int>(chords.size()) >= EditedTune::kMaxSections ||
            tune.SectionCount() >= EditedTune::kMaxSections || step < counted) {
            ShowErrorMessage(kChordsTooManyError);
            return -1;
        }
        const int length = static_cast<int>(flag + step - counted) * kStepTicks;
        // The step right behind the last chord asked for no new beat: it is
        // the end of the progression, not an empty chord to add.
        if (length == 0) {
            ChordExchange.section = tune.SectionCount();
            return tune.SectionCount();
        }
        chords.push_back(ChordEvent(length, kAppendedCode));
        // The appended section's marker names no chord the reader knows:
        // it gets the code it stands for.
        tune.AppendSection(kAppendedCode, kAppendedCode,
                           tune.SectionStart(tune.SectionCount()) + length);
        // Unlike a split, the appended chord also becomes a section of the tune at once.
        result = static_cast<int>(chords.size()) - 1;
    }
    if (!SetChordProgression(composition, chords)) return -1;
    // A result past the tune's sections is reported and held to the section count.
    if (result > tune.SectionCount()) {
        ShowErrorMessage(kWrongChordNumberError);
        result = tune.SectionCount();
    }
    ChordExchange.section = result;
    return result;
}

// Every marker on track 0 is removed first, then one is written per chord at the running tick,
// named from its code.
void WriteMarkersFromChordLists(const Composition& composition, EditedTune& tune) {
    MidiF1TrackData* head = tune.Track(0);
    if (!head) return;
    head->DeleteMarkers(0, std::numeric_limits<long long>::max());
    long long tick = 0;
    for (const NoteEvent& c : ChordProgression(composition)) {
        // A chord of no length gets no marker: its marker would share the
        // tick of the next chord's, and a tune never holds two at one tick.
        if (c.length <= 0) continue;
        head->InsertMetaTextAtTime(tick, meta_type::kMarker, ChordCodeToName(c.chordCode));
        tick += c.length;
    }
}

int ApplyChordChange(const ChordEditExchange& change) {
    EditObject* edit = CurrentEditObject();
    if (!edit) {
        ShowErrorMessage(kEditingError);
        return 0;
    }
    EditedTune& tune = edit->Tune();
    const int section = change.section;
    if (section < 0 || section >= tune.SectionCount()) {
        ShowErrorMessage(kWrongChordNumberError);
        return 0;
    }
    // The note shifts come from the old and new four-letter codes and are limited to the section's
    // ticks.
    ChordShifts shifts;
    ChordToneShifts(shifts, std::string_view(change.oldCode.data(), 4),
                    std::string_view(change.newCode.data(), 4));
    shifts.start = tune.SectionStart(section);
    shifts.end = tune.SectionEnd(section);
    tune.CheckNoteKeys();
    MapChordChangeAllTracks(tune, shifts);
    tune.CheckNoteKeys();
    tune.SetMarkerText(change.markerText.data(), section);
    tune.CheckTracks();
    // The tune is saved and read back before the melody voice is taken from channel 1; the section
    // table is then rebuilt and the tune saved again, and that second save is the result.
    if (!tune.SaveAndReload(edit->Path())) return 0;
    WorkingStyle.voice[kPartMelody] = tune.GetChannelProgram(1);
    tune.BuildSectionTable();
    return tune.SaveAndReload(edit->Path());
}
