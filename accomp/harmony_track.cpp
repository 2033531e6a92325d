/*
 * Builds the pitched accompaniment tracks. The harmony and sub-harmony builders each allocate a
 * track, set up its channel, mix and pan, and run the part's pattern after the style's lead-in.
 * They then shift the part's octave, close the end, append the track to the caller's vector and
 * count it. The pattern dispatcher looks the type up in the type table and drives that family's
 * generator through a ChordWalk over the composition's chords. A harmony part whose mix has a
 * delay is doubled from the finished track onto channel 11, with its pans pushed apart, and the
 * second melody is rendered once its key changes are applied.
 */
#include "accomp/harmony_track.h"

#include <algorithm>

#include "accomp/bass_track.h"
#include "accomp/harmony_families.h"
#include "compose/chord_steps.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "compose/part_writer.h"

namespace {

// Pans of the doubled harmony: the copy's and the first track's moved apart,
// held in the controller's range (a right pan must not wrap to the left).
void MovePans(ComposeTrackData& track, int by) {
    // Both the event's fields and its raw three bytes are rewritten so they agree. With the
    // style's pan at 64, the copy goes to 24 and the first track to 104; a pan of 100 moved up by
    // 40 stops at 127.
    for (int i = 0; i < track.EventCount(); ++i) {
        MidiEvent* e = track.Event(i);
        if (e->kind != event_kind::kControlChange || e->subtype != kPanController) continue;
        const int pan = std::clamp(e->value + by, 0, 127);
        e->SetControlChange(e->channel, kPanController, pan);
        const std::uint8_t bytes[3] = {0xB0, static_cast<std::uint8_t>(kPanController),
                                       static_cast<std::uint8_t>(pan)};
        e->SetData(bytes, 3);
    }
}

ComposeTrackData* NewTrack() {
    return new ComposeTrackData(note_mode::kLength, static_cast<int>(WorkBufferSize));
}

}  // namespace

void GenerateHarmonyPattern(const MusicStyle& style, int channel, ComposeTrackData& track,
                            int type, int start, int density, const NoteList& melody,
                            ChordList chords, const NoteList& labels, int leadingRest) {
    // The empty note puts the lead-in ahead of every generated event, and it is written even when
    // the type turns out to be an error.
    track.AddNoteEvent(channel, start, 0, 0, 0);
    const HarmonyTypeRow* row = HarmonyTypeOf(type);
    if (!row || row->family == HarmonyFamily::kNone) {
        ShowErrorMessage(kBackingPatternError);
        return;
    }
    switch (row->family) {
        case HarmonyFamily::kCustom:
            GenerateCustomPattern(style, channel, track, chords, labels);
            break;
        case HarmonyFamily::kStroke:
        case HarmonyFamily::kSustained: {
            // Types and variants not played yet keep the empty first event.
            ChordWalk walk(style, channel, track, chords);
            const int variant = HarmonyVariant(style, type, density);
            // The stroke and sustained rows share this case: a type the stroke generator does not
            // take falls through to the sustained one.
            if (!GenerateStrokePattern(walk, type, variant, density))
                GenerateSustainedPattern(walk, type, variant, density);
            break;
        }
        case HarmonyFamily::kArpeggio: {
            ChordWalk walk(style, channel, track, chords);
            // The arpeggio, riff and melodic-line walks read the block labels; only the rhythm
            // walk is given the leading rest and the melody.
            walk.SetLabels(&labels);
            GenerateArpeggioPattern(walk, type, HarmonyVariant(style, type, density), density);
            break;
        }
        case HarmonyFamily::kRiff: {
            ChordWalk walk(style, channel, track, chords);
            walk.SetLabels(&labels);
            GenerateRiffPattern(walk, type, HarmonyVariant(style, type, density), density);
            break;
        }
        case HarmonyFamily::kMelodicLine: {
            ChordWalk walk(style, channel, track, chords);
            walk.SetLabels(&labels);
            GenerateMelodicLinePattern(walk, type, HarmonyVariant(style, type, density), density);
            break;
        }
        case HarmonyFamily::kRhythm: {
            ChordWalk walk(style, channel, track, chords);
            walk.SetLeadingRest(leadingRest);
            GenerateRhythmPattern(walk, type, HarmonyVariant(style, type, density), density, &melody,
                                  &labels);
            break;
        }
        default:
            break;
    }
}

int ProgramForPart(const MusicStyle& style, int instrument, int part) {
    return ResolveInstrumentGroup(style, instrument, part);
}

void BuildHarmonyPart(const Composition& composition, int channel, ComposeTrackData& track,
                      int instrument, int type, int density, const NoteList& melody) {
    const MusicStyle& style = composition.style;
    // The channel doubles as the part index into the style's mix and octave tables, held inside
    // the slot count.
    const int part = std::clamp(channel, 0, kStylePartSlots - 1);
    const MixBlock& mix = style.mix[part];
    // The set-up gets no lead-in; it comes instead from the pattern's first event, which lands
    // after the pan change.
    SetupChannel(style, track, channel, ProgramForPart(style, instrument, part), mix, 0,
                 composition.composer.outputType);
    track.AddControlChange(channel, kPanController, mix.panpot);
    GenerateHarmonyPattern(style, channel, track, type, GetLeadInTicks(style), density, melody,
                           ComposeChords(composition), composition.info.labels,
                           ShortestLeadingRest(composition));
    // Past ten octaves every shift folds to the same pitches; held there, a
    // style's shift cannot overflow.
    const int octave = std::clamp(style.octave[part], -10, 10);
    // An octave of 2 shifts the channel's notes up 24 semitones; a style value of 15 is held at
    // 10, which is 120 semitones.
    if (octave != 0) track.Transpose(channel, 12 * octave);
    PadTrackEnd(track);
}

void BuildHarmonyTrack(const Composition& composition, int& count,
                       std::vector<ComposeTrackData*>& tracks, const NoteList& melody) {
    const MusicStyle& style = composition.style;
    const int instrument = style.voice[kPartHarmony];
    if (instrument == kVoiceNotUsed) return;
    ComposeTrackData* track = NewTrack();
    BuildHarmonyPart(composition, kHarmonyChannel, *track, instrument, style.harmonyPattern,
                     style.density[kPartHarmony], melody);
    const int delay = style.mix[kPartHarmony].delay;
    // The double is built from the finished track, so the copy also carries the octave shift, the
    // pan change and the padded end.
    if (delay != 0) {
        ComposeTrackData* copy = NewTrack();
        for (int i = 0; i < track->EventCount(); ++i)
            copy->AppendEvent(new MidiEvent(track->Event(i)));
        copy->RemapChannel(kHarmonyChannel, kHarmonyDoubleChannel);
        DelayAndDetuneTrack(*copy, kHarmonyDoubleChannel, delay);
        MovePans(*copy, -kDoublePanSpread);
        MovePans(*track, kDoublePanSpread);
        // The copy is pushed before the first track and each push is counted, so a doubled harmony
        // adds 2 to count.
        tracks.push_back(copy);
        ++count;
    }
    tracks.push_back(track);
    ++count;
}

void BuildSubHarmonyTrack(const Composition& composition, int& count,
                          std::vector<ComposeTrackData*>& tracks, const NoteList& melody) {
    const MusicStyle& style = composition.style;
    const int instrument = style.voice[kPartSubHarmony];
    if (instrument == kVoiceNotUsed) return;
    ComposeTrackData* track = NewTrack();
    // The sub-harmony part is never doubled, whatever its mix's delay.
    BuildHarmonyPart(composition, kSubHarmonyChannel, *track, instrument, style.subHarmonyPattern,
                     style.density[kPartSubHarmony], melody);
    tracks.push_back(track);
    ++count;
}

void BuildSecondMelodyTrack(Composition& composition, int& count,
                            std::vector<ComposeTrackData*>& tracks) {
    // The key changes are applied to the composition's second melody in place before rendering,
    // which is why the composition is not const here.
    if (composition.style.melody[kPartMelody].voicing == 0) return;
    ApplyKeyChanges(composition, composition.info.secondMelody, false);
    auto* track = new PartTrack();
    RenderPartTrack(composition, composition.info.secondMelody, *track, 6);
    track->AddToVelocity(-25);
    tracks.push_back(track);
    ++count;
}
