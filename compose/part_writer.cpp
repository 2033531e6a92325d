/*
 * Turns a part's note list of chord markers, value events and notes into a part track.
 * RenderPartTrack sets up the channel and walks the list: chords refresh the chord and chord-scale
 * weights in the shared OrnamentPlace, value events become sustain-pedal events, and each note
 * goes to the renderer picked by the melody part's ornament kind. Every renderer writes its figure
 * inside the note's slot and returns the delta for the next event, which is the ticks from its
 * last note's start to the slot's end. OrnamentPlace also carries state from one note to the next.
 * After the walk, the track gets the ornament passes and ApplyPartEffects, and the Build functions
 * add the finished tracks to the list and raise the count.
 */
#include "compose/part_writer.h"

#include <algorithm>

#include "compose/chord_weights.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/melody_pitch.h"
#include "compose/melody_stages.h"
#include "compose/part_effects.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// Controller 10 is the MIDI pan, which SetPans rewrites.
constexpr int kPanController = 10;
constexpr int kDelayChannel = 10;
constexpr int kPulsePitch = 60;

bool Chance(int n) {
    return RandomInRange(1, n) == 1;
}
// The result stays in 0..11 for negative pitches too: -1 gives 11.
int PitchClass(int pitch) {
    return ((pitch % 12) + 12) % 12;
}
int Clamp7(int v) {
    return std::clamp(v, 0, 127);
}
// Works like Clamp7 but never gives 0, so a lowered velocity still sounds.
int Velocity(int v) {
    return std::clamp(v, 1, 127);
}

void Note(OrnamentPlace& place, int delta, int pitch, int velocity, int length) {
    place.track->AddNoteEvent(place.channel, delta, Clamp7(pitch), velocity, length);
}

// A figure of notes spaced apart, the last one followed by the note of the
// rest of the slot; returns what is left of the slot after the last start.
int WriteRun(OrnamentPlace& place, int delta, const int* pitches, int n, int each, int spacing,
             int velocity, int slot) {
    // The first note starts at delta and the rest follow spacing apart, each lasting each ticks.
    // The return is the slot less (n - 1) × spacing: eight notes 12 apart in a 96-tick slot leave
    // 12.
    int used = 0;
    for (int i = 0; i < n; ++i) {
        Note(place, i == 0 ? delta : spacing, pitches[i], velocity, each);
        if (i > 0) used += spacing;
    }
    return std::max(slot - used, 0);
}

// The nearest pitch below whose chord-scale weight is 8 or more (at most an
// octave down).
int StepPitchDownToChordScale(const ScaleString& weights, int pitch) {
    // Tries pitch - 1 down to pitch - 12, stopping above 0. If none is weighted 8 or more, it
    // gives a semitone down.
    for (int p = pitch - 1; p >= pitch - 12 && p > 0; --p)
        if (WeightOf(weights, p) >= 8) return p;
    return pitch - 1;
}

const MelodySettings& MelodyPart(const MusicStyle& style) {
    return style.melody[kPartMelody];
}

// Sets every pan controller of the track to value.
void SetPans(MidiTrackData& track, int value) {
    for (int i = 0; i < track.EventCount(); ++i) {
        MidiEvent* e = track.Event(i);
        if (e->kind == event_kind::kControlChange && e->subtype == kPanController)
            e->value = Clamp7(value);
    }
}

// Keeps the style's melody ornament kind over a writer that sets it for its
// part.
class OrnamentKeeper {
public:
    explicit OrnamentKeeper(MusicStyle& style)
        : style_(style), saved_(style.melody[kPartMelody].ornament) {
        // Ornament kind 4 is turned off while the keeper lives and restored when it goes, so parts
        // rendered meanwhile skip RenderOrnamentUnstable; other kinds stay as they are.
        if (saved_ == 4) style_.melody[kPartMelody].ornament = 0;
    }
    ~OrnamentKeeper() { style_.melody[kPartMelody].ornament = saved_; }
    OrnamentKeeper(const OrnamentKeeper&) = delete;
    OrnamentKeeper& operator=(const OrnamentKeeper&) = delete;

private:
    MusicStyle& style_;
    int saved_;
};

void FinishPartTrack(const MusicStyle& style, PartTrack* track, int part, int kind,
                     TrackList& tracks, int& count) {
    (void)kind;
    // Held to ten octaves (every pitch folds the same past them), so a
    // style's shift cannot overflow.
    const int octave = std::clamp(style.octave[part], -10, 10);
    // The track is shifted by whole octaves, then the list takes it and the count grows by one.
    if (octave != 0) track->Transpose(part, octave * 12);
    tracks.push_back(track);
    ++count;
}

}  // namespace

// ---- Renderers ----

// A note of a slot of length ticks sounding all but the last gap ticks of it;
// a slot no longer than the gap sounds whole, and a slot of no length is left
// silent, so no note of no length is written.
int SlotNote(OrnamentPlace& place, int delta, int pitch, int velocity, int length, int gap) {
    // With gap 3, a 96-tick slot writes a 93-tick note and a 2-tick slot a 2-tick note; the whole
    // length is returned either way.
    if (length <= 0) velocity = 0;
    Note(place, delta, pitch, velocity, length > gap ? length - gap : length);
    return length;
}

int RenderPlainNote(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    // A pitch of 0 or below is written silent.
    return SlotNote(place, delta, pitch, pitch > 0 ? velocity : 0, length, 3);
}

int RenderOrnamentClassical(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    // A figure is written only for a melody note of 96 ticks on a triad pitch, after the first 192
    // ticks of the part. When melody density is 80 or more, it is written only half the time.
    if (place.kind != kPartKindMelody || !(place.style.density[kPartMelody] < 80 || Chance(2)) ||
        length != 96 || place.partTime <= 192 || !place.chord.IsTriadPitch(pitch))
        return RenderPlainNote(delta, pitch, length, velocity, place);
    const int pc = PitchClass(pitch);
    int below = 0;
    int each = 9;
    // Pitch class 0 or 5 alternates with a semitone below, in 9-tick notes. Pitch class 2 or 7,
    // half the time, alternates with a whole tone below, in 10-tick notes. Other classes stay
    // plain.
    if (pc == 0 || pc == 5) {
        below = 1;
    } else if ((pc == 2 || pc == 7) && Chance(2)) {
        below = 2;
        each = 10;
    } else {
        return RenderPlainNote(delta, pitch, length, velocity, place);
    }
    const int figure[8] = {pitch - below, pitch, pitch - below, pitch,
                           pitch - below, pitch, pitch - 3,     pitch - 1};
    // The figure ends below the pitch, and the next note of the list sounds this pitch in place of
    // its own. Eight notes 12 apart leave 12 ticks.
    place.carriedPitch = pitch;
    return WriteRun(place, delta, figure, 8, each, 12, velocity, length);
}

int RenderOrnamentCrazyTrill(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    // Only 48-tick notes get the trill: four notes 12 apart leave 12 ticks.
    if (length != 48) return RenderPlainNote(delta, pitch, length, velocity, place);
    const int figure[4] = {pitch - 1, pitch, pitch - 1, pitch};
    return WriteRun(place, delta, figure, 4, 9, 12, velocity, length);
}

int RenderOrnamentBlues(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    bool& running = place.state.BluesRunning;
    // A 64-tick note gets a figure one time in 50, or one time in 2 right after a figure. Any
    // plain note stops the run, and each figure keeps it going three times in four.
    if (length != 64 || !(Chance(50) || (running && Chance(2)))) {
        running = false;
        return RenderPlainNote(delta, pitch, length, velocity, place);
    }
    running = RandomInRange(1, 4) <= 3;
    // A flat degree above gives a four-note upper-neighbour trill 16 apart, leaving 16. A flat
    // degree on the pitch gives a two-note approach from below 32 apart, leaving 32.
    if (IsFlatDegree(pitch + 1)) {
        const int figure[4] = {pitch + 1, pitch, pitch + 1, pitch};
        return WriteRun(place, delta, figure, 4, 13, 16, velocity, length);
    }
    if (IsFlatDegree(pitch)) {
        const int figure[2] = {pitch - 1, pitch};
        return WriteRun(place, delta, figure, 2, 29, 32, velocity, length);
    }
    int figure[4];
    const int r = RandomInRange(1, 4);
    // Half the time the figure takes three C7-scale steps from the pitch, written in reverse so it
    // moves toward the pitch. Otherwise it is a neighbour figure three semitones below or above.
    if (r <= 2) {
        const int dir = r == 1 ? -1 : 1;
        int p = pitch;
        for (int i = 0; i < 3; ++i) {
            p = StepPitchToC7Scale(place.style, p, dir);
            figure[2 - i] = p;
        }
        figure[3] = pitch;
    } else if (r == 3) {
        figure[0] = pitch - 3, figure[1] = pitch - 2, figure[2] = pitch - 3, figure[3] = pitch;
    } else {
        figure[0] = pitch + 3, figure[1] = pitch + 2, figure[2] = pitch + 3, figure[3] = pitch;
    }
    return WriteRun(place, delta, figure, 4, 13, 16, velocity, length);
}

int RenderOrnamentUnstable(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    if (length <= 47 || !Chance(2)) return RenderPlainNote(delta, pitch, length, velocity, place);
    // A sounding pitch under 12 reports an error, but the figure is still written.
    if (pitch < 12 && velocity > 0) ShowErrorMessage(kUnstableFigureError);
    if (Chance(2)) {
        // Alternating notes 16 apart while more than 40 ticks remain, then
        // the pitch for the rest of the slot.
        int k = 0;
        // For 96 ticks this writes pitch, pitch - 1, pitch, pitch - 1 at 0, 16, 32 and 48, then
        // the pitch at 64 for 29 ticks, leaving 32.
        for (; length - 16 * k > 40; ++k)
            Note(place, k == 0 ? delta : 16, k % 2 ? pitch - 1 : pitch, velocity, 13);
        Note(place, k == 0 ? delta : 16, pitch, velocity, length - 16 * k - 3);
        return length - 16 * k;
    }
    if (Chance(2)) {
        // Three notes of a third of the slot each, the middle one a semitone down; a 96-tick slot
        // leaves 32.
        const int third = length / 3;
        Note(place, delta, pitch, velocity, third);
        Note(place, third, pitch - 1, velocity, third);
        Note(place, third, pitch, velocity, length - 2 * third - 3);
        return length - 2 * third;
    }
    // An upper then a lower neighbour, 5 ticks each and 8 apart, then the pitch 16 ticks in.
    Note(place, delta, pitch + 1, velocity, 5);
    Note(place, 8, pitch - 1, velocity, 5);
    Note(place, 8, pitch, velocity, length - 16 - 3);
    return length - 16;
}

int RenderOrnamentPercussive(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    const int i = place.eventIndex;
    // Uses the list position: events 40 to 79 of each 80 may split a 48-, 64- or 96-tick note into
    // 4, 6 or 8 pieces, alternating five semitones below and the pitch.
    if (i % 80 >= 40 && Chance(2) && (length == 48 || length == 64 || length == 96)) {
        static constexpr int kPieces[3] = {4, 6, 8};
        const int n = kPieces[RandomInRange(0, 2)];
        const int each = length / n;
        const int fall = Chance(2) ? 15 : 5;
        // The velocity falls piece by piece: by 25 after a low piece, by 15
        // or 5 after the note itself; it stays a sounding velocity.
        int v = velocity;
        for (int k = 0; k < n; ++k) {
            const bool low = k % 2 == 0;
            Note(place, k == 0 ? delta : each, low ? pitch - 5 : pitch, Velocity(v), each - 1);
            v -= low ? 25 : fall;
        }
        // Integer division leaves the remainder to the last piece: 64 ticks in six pieces of 10
        // leaves 14.
        return length - each * (n - 1);
    }
    // Half the time, events 20 to 39 of each 40 with 48 ticks or more get a lower neighbour a
    // semitone down, 25 softer and 24 ticks ahead of the pitch.
    if (i % 40 >= 20 && Chance(2) && length >= 48) {
        Note(place, delta, pitch - 1, Velocity(velocity - 25), 23);
        Note(place, 24, pitch, velocity, length - 24 - 3);
        return length - 24;
    }
    return RenderPlainNote(delta, pitch, length, velocity, place);
}

int RenderOrnamentVaried(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    // A varied pitch of 0 or less is silent.
    const int varied = VaryPitch(place.state, pitch);
    return RenderPlainNote(delta, varied, length, varied > 0 ? velocity : 0, place);
}

int RenderOrnamentPops(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    // A handset tune converted from a file keeps the file's notes as they are.
    if (place.ringtoneConversion) return RenderPlainNote(delta, pitch, length, velocity, place);
    // Only 192- or 96-tick notes get a figure, one time in three.
    if ((length != 192 && length != 96) || !Chance(3))
        return RenderPlainNote(delta, pitch, length, velocity, place);
    if (Chance(2)) {
        const int leads = RandomInRange(1, 2);
        int figure[3];
        int n = 0;
        // The leads are 7 ticks long and 10 apart, with the pitch 10 ticks after the last lead.
        // They are either a semitone below, or one or two chord-scale steps down played rising.
        // The return is length - 10 × the number of leads.
        if (Chance(2)) {
            figure[n++] = pitch - 1;
        } else {
            int p = pitch;
            int below[2];
            for (int k = 0; k < leads; ++k)
                below[k] = p = StepPitchDownToChordScale(place.weights, p);
            for (int k = leads - 1; k >= 0; --k)
                figure[n++] = below[k];
        }
        for (int k = 0; k < n; ++k)
            Note(place, k == 0 ? delta : 10, figure[k], velocity, 7);
        Note(place, 10, pitch, velocity, length - 10 * n - 3);
        return length - 10 * n;
    }
    int steps[4];
    steps[3] = pitch;
    // Otherwise three chord-scale steps below lead up to the pitch, a quarter of the slot apart;
    // 96 ticks leave 24.
    for (int k = 2; k >= 0; --k)
        steps[k] = StepPitchDownToChordScale(place.weights, steps[k + 1]);
    const int quarter = length / 4;
    return WriteRun(place, delta, steps, 4, quarter - 3, quarter, velocity, length);
}

int RenderOrnamentRapVoice(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    if (length != 96 || !Chance(2)) return RenderPlainNote(delta, pitch, length, velocity, place);
    // Four 21-tick notes 24 apart, the third five semitones up and the first silent half the time;
    // 96 ticks leave 24.
    const bool firstRest = Chance(2);
    Note(place, delta, firstRest ? 0 : pitch, firstRest ? 0 : velocity, 21);
    Note(place, 24, pitch, velocity, 21);
    Note(place, 24, pitch + 5, velocity, 21);
    Note(place, 24, pitch, velocity, 21);
    return length - 72;
}

// The grace figures sit inside the note's slot; on a note too short to hold
// one (triplet runs leave notes of a few ticks at a chord's end) the note is
// played plain, so the next event never comes before the figure's last note.
int RenderOrnamentAndes(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    constexpr int kGraceFits = 8;
    constexpr int kRunFits = 13;
    // Half the time, a 3-tick grace note a semitone below comes first, and the pitch follows 4
    // ticks in for half the length. A slot under 8 ticks is played plain.
    if (Chance(2)) {
        if (length < kGraceFits) return SlotNote(place, delta, pitch, velocity, length, 2);
        Note(place, delta, pitch - 1, velocity, 3);
        Note(place, 4, pitch, velocity, length / 2);
        return length - 4;
    }
    // Otherwise, one time in three on slots of 13 ticks or more, a three-note chromatic rise 3
    // apart comes first, and the pitch follows 9 ticks in for length - 12.
    if (Chance(3) && length >= kRunFits) {
        const int figure[4] = {pitch - 3, pitch - 2, pitch - 1, pitch};
        for (int k = 0; k < 3; ++k)
            Note(place, k == 0 ? delta : 3, figure[k], velocity, 2);
        Note(place, 3, pitch, velocity, length - 9 - 3);
        return length - 9;
    }
    return SlotNote(place, delta, pitch, velocity, length, 2);
}

int RenderOrnamentScotland(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    (void)velocity;
    constexpr int kBendFits = 4;
    constexpr int kGraceFits = 8;
    // The list's velocity is ignored; everything is written at 64.
    const int v = 64;
    if (Chance(3)) {
        if (length < kBendFits) return SlotNote(place, delta, pitch, v, length, 3);
        // One time in three, the note bends up from below over all but 3 ticks, with a step of
        // that length divided by 6 to 8.
        const int step = std::max(length - 3, 0) / RandomInRange(6, 8);
        const int used =
            AddNoteBendFromBelow(delta, pitch, v, length - 3, step, place.channel, *place.track);
        return std::max(length - used, 0);
    }
    // Otherwise a 3-tick grace note comes first, a semitone above one time in three and on the
    // pitch the rest of the time, with the pitch 4 ticks in.
    const int grace = Chance(3) ? pitch + 1 : pitch;
    if (length < kGraceFits) return SlotNote(place, delta, pitch, v, length, 3);
    Note(place, delta, grace, v, 3);
    Note(place, 4, pitch, v, length - 4 - 3);
    return length - 4;
}

int RenderOrnamentScale(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    if (place.kind != kPartKindMelody)
        return RenderPlainNote(delta, pitch, length, velocity, place);
    // One 192-tick melody note in six becomes a run of 8 notes (one time in three), 12 notes (one
    // time in six of the rest) or 6 notes, spaced 24, 16 or 32 ticks.
    if (length == 192 && Chance(6)) {
        const int n = Chance(3) ? 8 : (Chance(6) ? 12 : 6);
        const int spacing = 192 / n;
        int figure[12];
        // Shape 1 falls on the key scale, shape 2 mostly falls but rises one step in four, shape 3
        // rises on the key scale, and shape 4 rises by semitones from 9 or 7 below.
        const int shape = RandomInRange(1, 4);
        int p = pitch;
        if (shape == 4) p = pitch - (Chance(6) ? 9 : 7);
        for (int k = 0; k < n; ++k) {
            figure[k] = p;
            if (shape == 1) {
                p = StepPitchToKeyScale(place.style, p - 1, -1);
            } else if (shape == 2) {
                p = Chance(4) ? StepPitchToKeyScale(place.style, p + 1, 1)
                              : StepPitchToKeyScale(place.style, p - 1, -1);
            } else if (shape == 3) {
                p = StepPitchToKeyScale(place.style, p + 1, 1);
            } else {
                p = p + 1;
            }
        }
        int used = 0;
        for (int k = 0; k < n; ++k) {
            // The velocity falls from 40 by 2 per note; eight notes leave 24 ticks.
            Note(place, k == 0 ? delta : spacing, figure[k], Velocity(40 - 2 * k), spacing - 1);
            if (k > 0) used += spacing;
        }
        return length - used;
    }
    // Otherwise, one time in three, the classical figure is tried, and it checks its own
    // conditions.
    if (Chance(3)) return RenderOrnamentClassical(delta, pitch, length, velocity, place);
    return RenderPlainNote(delta, pitch, length, velocity, place);
}

int RenderOrnamentJump(int delta, int pitch, int length, int velocity, OrnamentPlace& place) {
    if (!place.afterRest || length < 144 || pitch < 13 || place.ringtoneConversion)
        return RenderPlainNote(delta, pitch, length, velocity, place);
    // The lead starts five semitones below and moves down until it is weighted 8 or more, for at
    // most 12 steps or until it reaches 0. It sounds for 45 ticks, and the pitch comes 48 ticks
    // in.
    int lead = pitch - 5;
    for (int k = 0; k < 12 && lead > 0 && WeightOf(place.weights, lead) < 8; ++k)
        --lead;
    Note(place, delta, lead, velocity, 45);
    Note(place, 48, pitch, velocity, length - 48 - 3);
    return length - 48;
}

// Kinds with no case render plain; among them, 18 and 20 act on the track after the walk.
OrnamentRenderer RendererOfKind(int ornamentKind) {
    switch (ornamentKind) {
        case 1:
            return RenderOrnamentClassical;
        case 2:
            return RenderOrnamentCrazyTrill;
        case 3:
            return RenderOrnamentBlues;
        case 4:
            return RenderOrnamentUnstable;
        case 6:
            return RenderOrnamentPercussive;
        case 7:
            return RenderOrnamentVaried;
        case 11:
            return RenderOrnamentPops;
        case 14:
            return RenderOrnamentRapVoice;
        case 15:
            return RenderOrnamentAndes;
        case 16:
            return RenderOrnamentScotland;
        case 17:
            return RenderOrnamentScale;
        case 19:
            return RenderOrnamentJump;
        default:
            return RenderPlainNote;
    }
}

// ---- The writer ----

void RenderPartTrack(Composition& composition, NoteList& list, PartTrack& track, int kind) {
    MusicStyle& style = composition.style;
    OrnamentPlace place(composition.composer, style);
    place.ringtoneConversion = RingtoneConversionRunning(composition);
    place.track = &track;
    place.kind = kind;
    // The channel number is the part kind.
    place.channel = kind;
    switch (kind) {
        case kPartKindMelody:
            composition.melodyProgram =
                ResolveInstrumentGroup(style, style.voice[kPartMelody], kPartMelody);
            SetupChannel(style, track, kind, composition.melodyProgram, style.mix[kPartMelody], 0,
                         composition.composer.outputType);
            track.AddControlChange(kind, kPanController, style.mix[kPartMelody].panpot);
            break;
        case kPartKindObbligato:
        case kPartKindSubMelody:
            SetupChannel(style, track, kind, ResolveInstrumentGroup(style, style.voice[kind], kind),
                         style.mix[kind], 0, composition.composer.outputType);
            break;
        // The second melody takes the melody's voice and mix.
        case kPartKindSecondMelody:
            SetupChannel(style, track, kind,
                         ResolveInstrumentGroup(style, style.voice[kPartMelody], kPartMelody),
                         style.mix[kPartMelody], 0, composition.composer.outputType);
            break;
        // An unknown kind reports an error, clears the list and leaves the track empty.
        default:
            ShowErrorMessage(kTrackInformationError);
            list.Clear();
            return;
    }
    // Every part renders with the melody part's ornament kind, which OrnamentKeeper adjusts around
    // the other parts.
    const int ornament = MelodyPart(style).ornament;
    const OrnamentRenderer ornate = RendererOfKind(ornament);
    int delta = GetLeadInTicks(style);
    place.partTime = 0;
    // Starts true so that the first note counts as coming after a rest.
    bool lastWasRest = true;
    for (int i = 0; i < list.Count(); ++i) {
        const NoteEvent& e = *list.Event(i);
        place.eventIndex = i;
        if (e.kind == note_kind::kChord) {
            // The chord is rebuilt from its code and its length, clamped to 16 bits and split into
            // two bytes. An empty code gives a default chord and keeps the old weights.
            HarmonyStructureEntry entry{};
            const int length = std::clamp(e.length, 0, 0xFFFF);
            entry.lengthHigh = static_cast<std::uint8_t>(length >> 8);
            entry.lengthLow = static_cast<std::uint8_t>(length & 0xFF);
            for (int k = 0; k < 4; ++k)
                entry.chord.text[k] = e.chordCode[k];
            place.chord = e.chordCode[0] == '\0'
                              ? ChordRecord()
                              : ChordRecord(style, entry, nullptr, composition.fixedBassPitch);
            if (e.chordCode[0] != '\0') GetChordScaleWeights(style, e.chordCode, place.weights);
            continue;
        }
        if (e.kind == note_kind::kValue) {
            track.AddSustainPedal(kind, delta, Clamp7(e.value));
            // The pedal event goes at delta, and the next event follows after this event's length.
            delta = std::max(e.length, 0);
            continue;
        }
        // Other kinds are skipped without moving delta.
        if (e.kind != note_kind::kNote) continue;
        int pitch = e.value;
        // A pitch carried over from the classical figure replaces this note's pitch.
        if (place.carriedPitch > 0) {
            pitch = place.carriedPitch;
            place.carriedPitch = 0;
        }
        int length = std::max(e.length, 0);
        // The last list event, if it is a note, is played at 48; all others at 64.
        const int velocity = i == list.Count() - 1 ? 48 : 64;
        // A note longer than the track takes in one piece sounds on as
        // consecutive notes.
        while (length > kLongestPartNote) {
            // With a limit of L, a note of 2.5 L writes two full pieces and renders the last half
            // L; a pitch under 12 makes the pieces silent.
            Note(place, delta, pitch >= 12 ? pitch : 0, pitch >= 12 ? velocity : 0,
                 kLongestPartNote);
            delta = kLongestPartNote;
            length -= kLongestPartNote;
            place.partTime += kLongestPartNote;
        }
        place.afterRest = lastWasRest;
        // Pitches under 12 are rests, written as silent notes of full length and never passed to
        // the renderer.
        if (pitch >= 12) {
            delta = ornate(delta, pitch, length, velocity, place);
        } else {
            track.AddNoteEvent(kind, delta, 0, 0, length);
            delta = length;
        }
        lastWasRest = pitch < 12;
        place.partTime += length;
    }
    PadTrackEnd(track);
    // Ornament kinds 18 and 20 work on the whole padded track before the effects are applied.
    if (ornament == 18) track.MakeMonophonic(kNoChannel);
    if (ornament == 20) track.AddPassingNotes(style);
    ApplyPartEffects(style, composition.composer, track, kind);
    list.Clear();
    if (kind == kPartKindMelody) {
        if (style.octave[kPartMelody] == 1) track.AddOctaveDouble();
        const MixBlock& mix = style.mix[kPartMelody];
        // A delayed melody moves its pan up by 40, wrapping, so pan 100 goes to 12, while the copy
        // in BuildMelodyTrack gets 60.
        if (mix.delay != 0) SetPans(track, (mix.panpot + 40) % 128);
    }
}

void BuildMelodyTrack(Composition& composition, NoteList& melody, TrackList& tracks, int& count) {
    auto* track = new PartTrack();
    RenderPartTrack(composition, melody, *track, kPartKindMelody);
    const MixBlock& mix = composition.style.mix[kPartMelody];
    // The copy is taken after rendering, so it carries the effects; it is then moved to channel 10
    // and delayed and detuned.
    if (mix.delay != 0) {
        auto* copy = new PartTrack();
        for (int i = 0; i < track->EventCount(); ++i)
            copy->AppendEvent(new MidiEvent(track->Event(i)));
        copy->RemapChannel(kPartKindMelody, kDelayChannel);
        DelayAndDetuneTrack(*copy, kDelayChannel, mix.delay);
        // The copy sounds on the other side; the pan stays a data byte.
        SetPans(*copy, std::clamp(mix.panpot - 40, 0, 127));
        // The copy goes into the list before the melody, and each pushed track raises the count.
        tracks.push_back(copy);
        ++count;
    }
    tracks.push_back(track);
    ++count;
}

void BuildObbligatoTrack(Composition& composition, const NoteList& conductor, TrackList& tracks,
                         int& count) {
    MusicStyle& style = composition.style;
    if (style.voice[kPartObbligato] == kVoiceNotUsed) return;
    // Method 6 copies the melody's settings into the obbligato's, in the style itself.
    if (style.subMelodyMethod == 6) style.melody[kPartObbligato] = style.melody[kPartMelody];
    OrnamentKeeper keeper(style);
    NoteList list;
    // A failed compose adds no track.
    if (!ComposePartList(composition, kPartObbligato, kPartKindObbligato, list)) return;
    // Method 8 renders the conductor list instead of the composed one.
    if (style.subMelodyMethod == 8) list.CopyFrom(conductor);
    auto* track = new PartTrack();
    RenderPartTrack(composition, list, *track, kPartKindObbligato);
    FinishPartTrack(style, track, kPartObbligato, kPartKindObbligato, tracks, count);
}

void BuildSubMelodyTrack(Composition& composition, TrackList& tracks, int& count) {
    MusicStyle& style = composition.style;
    if (style.voice[kPartKindSubMelody] == kVoiceNotUsed) return;
    OrnamentKeeper keeper(style);
    NoteList list;
    // A nonzero table17544[2] uses the rhythmic pulse list instead of composing one.
    if (style.table17544[2] != 0) {
        RhythmicPulseList(style, composition.info, list);
    } else if (!ComposePartList(composition, kPartKindSubMelody, kPartKindSubMelody, list)) {
        return;
    }
    auto* track = new PartTrack();
    RenderPartTrack(composition, list, *track, kPartKindSubMelody);
    FinishPartTrack(style, track, kPartKindSubMelody, kPartKindSubMelody, tracks, count);
}

void RhythmicPulseList(const MusicStyle& style, const ComposeInformation& info, NoteList& out) {
    static constexpr int kRows[2][16] = {{1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0},
                                         {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1}};
    // The pulse is 32 ticks long in a triple beat, else 48.
    const int piece = style.basicBeat == 3 ? 32 : 48;
    int step = 0;
    int row = 0;
    const int chords = std::clamp<int>(info.chordCount, 0, kMaxChords);
    for (int c = 0; c < chords; ++c) {
        const ChordRecord* chord = info.chords[c];
        if (!chord) continue;
        // Row 1 holds one time in three; otherwise the first five chords use row 0, and later
        // chords use row 1 one time in four.
        if (row == 1 && Chance(3))
            row = 1;
        else if (c < 5)
            row = 0;
        else
            row = Chance(4) ? 1 : 0;
        out.AppendChord(chord);
        // Each chord splits into pulses, with the last one cut short: 100 ticks at 48 gives 48, 48
        // and 4. The step count runs on across chords.
        for (int at = 0; at < chord->length; at += piece) {
            const int length = std::min(piece, chord->length - at);
            out.AppendNote(length, kRows[row][step % 16] ? kPulsePitch : 0);
            step = (step + 1) % 16;
        }
    }
}
