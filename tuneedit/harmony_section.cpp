// Regenerating the harmony of one section.
#include "tuneedit/harmony_section.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "accomp/chord_walk.h"
#include "accomp/harmony_track.h"
#include "compose/chord_steps.h"
#include "compose/compose_info.h"
#include "compose/compose_track.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/preview_chords.h"
#include "style/style_table.h"
#include "tuneedit/edited_tune.h"

int ReplaceHarmonySection(EditedTune& tune, const ComposeTrackData& generated, int section) {
    if (section < 0 || section >= tune.SectionCount()) return 0;
    // The harmony track is found by channel; when there is none, a new one is added, and a failed
    // add returns 0 below.
    int index = tune.FindTrackByChannel(kHarmonyChannel);
    if (index < 0) index = tune.AddTrack();
    MidiF1TrackData* harmony = tune.Track(index);
    if (!harmony) return 0;
    // Copies that keep only notes and pitch bends; anything else keeps its
    // time as a cleared event. The list ends with null.
    std::vector<std::unique_ptr<MidiEvent>> copies;
    for (const MidiEvent* e : generated.Events()) {
        // The copies stop at kMaxSpanEvents; the rest of the generated track is dropped.
        if (static_cast<int>(copies.size()) >= MidiF1TrackData::kMaxSpanEvents) break;
        auto copy = std::make_unique<MidiEvent>(e);
        // Program, tempo and other events are cleared rather than skipped. They keep their place
        // in the list, and RemoveClearedEvents takes them out after insertion.
        if (copy->kind != event_kind::kNote && copy->kind != event_kind::kPitchBend) copy->Clear();
        copies.push_back(std::move(copy));
    }
    const long long start = tune.SectionStart(section);
    // Only the section's own range is cleared, keeping controls; then the copies are laid in from
    // its start.
    harmony->ClearRangeKeepControls(start, tune.SectionEnd(section));
    std::vector<MidiEvent*> list;
    for (auto& c : copies)
        list.push_back(c.release());
    const int count = static_cast<int>(list.size());
    list.push_back(nullptr);
    harmony->InsertEventsAtTime(start, count, list.data());
    harmony->RemoveClearedEvents();
    return 1;
}

int RegenerateHarmonySection(Composition& composition, EditedTune& tune, int section) {
    if (section < 0 || section >= tune.SectionCount()) return 0;
    if (tune.SectionCode(section).empty()) {
        ShowErrorMessage(kNoChordYetError);
        return 0;
    }
    const int length = tune.SectionEnd(section) - tune.SectionStart(section);
    // The section's chord is made the composition's only chord before the knowledge base is loaded
    // and the pattern generated.
    SetPreviewChords(composition, tune.SectionCode(section), length);
    if (!LoadKnowledgeBase(composition.style)) return 0;
    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    track.AddProgramChange(kHarmonyChannel,
                           ProgramForPart(WorkingStyle, WorkingStyle.voice[kPartHarmony], kPartHarmony));
    track.AppendTempo(WorkingStyle.tempo);
    NoteList noMelody;
    NoteList noLabels;
    GenerateHarmonyPattern(WorkingStyle, kHarmonyChannel, track, WorkingStyle.harmonyPattern, 0,
                           WorkingStyle.density[kPartHarmony], noMelody, ComposeChords(composition),
                           noLabels, ShortestLeadingRest(composition));
    // The octave is clamped to -10..10, then moved in semitones: an octave of -1 lowers every note
    // by 12.
    const int octave = std::clamp(WorkingStyle.octave[kPartHarmony], -10, 10);
    if (octave != 0) track.Transpose(kHarmonyChannel, 12 * octave);
    // The track is cut at the section length so the pattern does not spill into the next section.
    if (track.GetEndTime() > length) track.CutAt(length);
    return ReplaceHarmonySection(tune, track, section);
}
