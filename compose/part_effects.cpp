/*
 * Reworks a finished part track: each Effect function walks the sounding notes through NoteWalk
 * and adds bends, accents, velocity jitter, trills, vibrato or repeats, or rebuilds the pitch
 * bends outright. ApplyPartEffects applies the effect picked by the melody part's ornament kind,
 * then the one picked by the part's own effect value through ApplyEffectValue, then
 * MelodySpecialEffect for the melody part. MelodySpecialEffect keeps its single question to the
 * user in ComposerState flags, so the answer holds for later calls with the same state.
 */
#include "compose/part_effects.h"

#include <algorithm>
#include <vector>

#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "midi/f1_track_data.h"
#include "style/style_table.h"

namespace {

bool Chance(int n) {
    return RandomInRange(1, n) == 1;
}

constexpr int kBrightness = 74;
constexpr int kSilentPipeBrightness = 84;

// The sounding notes as they are before an effect starts; the effect finds
// each again by walking on from the last one, since what it adds never goes
// before a note it has passed.
class NoteWalk {
public:
    // Pointers rather than indexes are kept, so a note can be found again after events are
    // inserted before it.
    explicit NoteWalk(const PartTrack& track) : track_(track) {
        for (int i = 0; i < track.EventCount(); ++i)
            if (track.IsSoundingNote(i)) notes_.push_back(track.Event(i));
    }

    // Calls f(index) for each of the notes.
    template <typename F>
    void ForEach(F f) {
        // Each search starts at the index f returned for the note before: returning i rescans what
        // f added after the note, and returning a later index skips it.
        int at = 0;
        for (const MidiEvent* note : notes_) {
            while (at < track_.EventCount() && track_.Event(at) != note)
                ++at;
            // A note not found from at onward ends the walk, and the notes after it are left as
            // they are.
            if (at >= track_.EventCount()) return;
            at = f(at);
        }
    }

private:
    const PartTrack& track_;
    std::vector<const MidiEvent*> notes_;
};

// The first key from `from` on (by step) whose "Scale Notes" digit is above 5;
// 0 when none lies within an octave.
int NextScaleKey(const MusicStyle& style, int from, int step) {
    // At most 12 keys are tried: from 67 with step 1, that is 67 up to 78. A walk that would leave
    // 0..127 stops at once with 0.
    for (int k = 0; k < 12; ++k) {
        int key = from + k * step;
        if (key < 0 || key > 127) return 0;
        // The pitch class digits sit at indexes 4 to 15 of scaleNotes; only '6' to '9' count.
        int pc = key % 12;
        char c = style.scaleNotes[4 + pc];
        if (c > '5' && c <= '9') return key;
    }
    return 0;
}

}  // namespace

// The shift runs from -9 to +10, so a velocity of 64 becomes 55 to 74.
int JitterVelocity(int velocity) {
    return PartTrack::LimitVelocity(velocity + RandomInRange(1, 20) - 10);
}

void EffectShortBends(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        if (Chance(2)) track.BendAttack(i, track.Event(i)->length / 10);
        return i;
    });
}

void EffectHalfBends(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        // The note is halved first, so the bend takes half the new length: 96 becomes 48, with a
        // bend of 24.
        e->length = std::max(e->length / 2, 1);
        track.BendAttack(i, e->length / 2);
        return i;
    });
}

void EffectWobble(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        e->velocity = JitterVelocity(e->velocity);
        // A note over 83 ticks bends one time in seven, a shorter one one time in eight. The bend
        // gets the length divided by 7 to 10, which is 9 to 13 for a 96-tick note.
        bool bend = e->length > 83 ? Chance(7) : Chance(8);
        if (bend) track.BendAttack(i, e->length / RandomInRange(7, 10));
        return i;
    });
}

void EffectDoubleAttack(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        e->velocity = JitterVelocity(e->velocity);
        track.AddBendAccent(i);
        return i;
    });
}

void EffectScaleTrill(const MusicStyle& style, PartTrack& track, int lower, int upper) {
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        // Notes of 71 ticks or less, and half of the longer ones, get the jitter and accent
        // instead of a trill.
        if (e->length <= 71 || !Chance(2)) {
            e->velocity = JitterVelocity(e->velocity);
            track.AddBendAccent(i);
            return i;
        }
        const int key = e->note;
        const int length = e->length;
        // The copies are addressed as the events right after i, so piece k (counted from 1) is
        // event i + k - 1. With four pieces and a key above, events i + 1 and i + 3 trill.
        const int copies = track.SplitIntoRepeats(i, 24);
        const int pieces = copies + 1;
        // Pieces counted from 1: the even ones take the scale key a fifth or
        // more above, else the odd ones the one a fifth or more below.
        int above = NextScaleKey(style, key + 7, 1);
        int first = 2;
        int trill = above;
        // With no key above within an octave, or one above the upper limit, the key below is used,
        // starting at piece 1, which is the note itself. That key must reach both the lower limit
        // and 13.
        if (above == 0 || above > upper) {
            trill = NextScaleKey(style, key - 7, -1);
            first = 1;
            if (trill < std::max(lower, 13)) trill = 0;
        }
        if (trill != 0) {
            for (int k = first; k <= pieces; k += 2)
                track.Event(i + k - 1)->note = trill;
        }
        // Half of the three-piece splits are undone: the copies are deleted and the note gets back
        // its length and its key, which a lower trill has changed.
        if (pieces == 3 && Chance(2)) {
            for (int k = 0; k < copies; ++k)
                track.DeleteEvent(i + 1);
            e->note = key;
            e->length = length;
            return i;
        }
        // From the last piece back, so a grace note added to one piece does
        // not move the ones still to come.
        for (int k = pieces - 1; k >= 0; --k)
            track.BendAttack(i + k, 12);
        return i;
    });
}

void EffectVibratoRise(PartTrack& track) {
    int added = 0;
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        e->velocity = JitterVelocity(e->velocity);
        added += track.AddVibratoRise(i, false);
        return i;
    });
    // Redundant bends are removed, and bends moved to their slot starts, only when at least one
    // rise was added.
    if (added > 0) {
        track.RemoveRedundantPitchBends();
        track.MoveToSlotStart(event_kind::kPitchBend, -1, "");
    }
}

void EffectLongBend(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        if (e->length <= 83 || !Chance(3)) return i;
        // Half of the notes 180 ticks or longer get a vibrato setup, and the walk resumes at the
        // index it returns, past what it added.
        if (e->length >= 180 && Chance(2)) return track.AddVibratoSetup(i);
        track.BendAttack(i, e->length / RandomInRange(7, 10));
        return i;
    });
}

void EffectExpressive(PartTrack& track) {
    for (int i = 0; i < track.EventCount(); ++i) {
        MidiEvent* e = track.Event(i);
        // Modulation (1), sustain (64) and expression (11) controllers are cleared in place, which
        // keeps the indexes fixed, and are removed together after the loop.
        if (e->kind == event_kind::kControlChange &&
            (e->subtype == 1 || e->subtype == 64 || e->subtype == 11))
            e->Clear();
    }
    track.RemoveClearedEvents();
    track.LimitNoteLengths(384);
    // Bends are folded into the notes using the range read before that range is removed and
    // replaced by 12.
    track.ApplyPitchBendToNotes(track.GetPitchBendRange());
    track.DeletePitchBends();
    track.RemovePitchBendRange();
    track.SetPitchBendRange(12);
    track.AddPitchGlide(24, 8, 12);
    track.AddDelayedVibrato(96);
    track.AddExpressionSwell(48, 4);
}

void EffectRepeatNotes(const MusicStyle& style, PartTrack& track) {
    const bool triplet = style.basicBeat == 3;
    const bool slow = style.tempo >= 750000;
    // The repeat spacing is 24 ticks, or 32 in a triple beat, halved when the tempo value is
    // 750000 or more.
    const int b = slow ? (triplet ? 16 : 12) : (triplet ? 32 : 24);
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        const int gap = track.GapAfter(i);
        // Notes are skipped when their velocity is 16 or less, their length is b or less, or they
        // have under 48 ticks to the next event. The repeats fill the shorter of the note and its
        // room.
        if (e->velocity <= 16 || e->length <= b || gap < 48) return i;
        const int end = std::min(e->length, gap);
        e->length = b;
        int at = i;
        // Each repeat is b / 2 long and goes b ticks after the one before, while more than b ticks
        // remain. With b 24 and end 96, repeats start at 24 and 48. A failed note or placement
        // ends the repeats for this note.
        for (int start = b; end - start > b; start += b) {
            MidiEvent* repeat = track.NewNoteLike(i, e->note, e->velocity, b / 2);
            if (!repeat) break;
            int placed = track.InsertAtOffset(at, b, repeat);
            if (placed < 0) break;
            at = placed;
        }
        return i;
    });
}

void ApplyEffectValue(const MusicStyle& style, PartTrack& track, int value, int partKind) {
    switch (value) {
        case 5:
            EffectWobble(track);
            break;
        case 10:
            EffectLongBend(track);
            break;
        case 13:
            EffectDoubleAttack(track);
            break;
        case 17:
            EffectShortBends(track);
            break;
        case 18:
            EffectHalfBends(track);
            break;
        case 19:
            EffectVibratoRise(track);
            break;
        case 20: {
            const MelodySettings* m =
                partKind >= 0 && partKind < kStylePartSlots ? &style.melody[partKind] : nullptr;
            EffectScaleTrill(style, track, m ? m->lowerLimit : 0, m ? m->upperLimit : 127);
            break;
        }
        case 21:
            EffectExpressive(track);
            break;
        case 22:
            EffectRepeatNotes(style, track);
            break;
        default:
            break;
    }
}

void ApplyPartEffects(MusicStyle& style, ComposerState& state, PartTrack& track, int partKind) {
    // Every part gets the melody part's ornament effect whatever its own kind, so a part whose
    // effect value names the same effect gets it twice.
    switch (style.melody[kPartMelody].ornament) {
        case 5:
            EffectWobble(track);
            break;
        case 13:
            EffectDoubleAttack(track);
            break;
        case 19:
            EffectVibratoRise(track);
            break;
        case 10:
            EffectLongBend(track);
            break;
        default:
            break;
    }
    if (partKind >= 0 && partKind < kStylePartSlots)
        ApplyEffectValue(style, track, style.melody[partKind].effect, partKind);
    if (partKind == kPartKindMelody) MelodySpecialEffect(style, state, track);
}

// ---- Special effects of the melody ----

void MelodySpecialEffect(MusicStyle& style, ComposerState& s, PartTrack& track) {
    MelodySettings& m = style.melody[kPartMelody];
    auto special = [](int v) { return v == 9 || v == 12; };
    if (special(m.ornament) || special(m.effect)) {
        // The question is asked once per state. Any answer but OK clears the melody's ornament
        // kind and effect value in the style itself, not just for this call.
        if (!s.specialEffectAsked) {
            s.specialEffectAsked = true;
            s.specialEffectRefused = AskConfirm(kSpecialEffectQuestion) != IDOK;
        }
        if (s.specialEffectRefused) {
            m.ornament = 0;
            m.effect = 0;
        }
    }
    int value = m.effect;
    // An effect value of 8, 9 or 12 wins; otherwise a special ornament kind is used. For example,
    // effect 5 with ornament 12 gives the swell.
    if (value != 8 && !special(value) && special(m.ornament)) value = m.ornament;
    switch (value) {
        case 8:
            EffectGraceRun(track);
            break;
        case 12:
            EffectSwell(track);
            break;
        case 9:
            EffectSilentPipe(track, m.lowerLimit - 12);
            break;
        default:
            break;
    }
}

void EffectGraceRun(PartTrack& track) {
    int base = 0;
    int copies = 0;
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        e->length = 2;
        // Each note shrinks to 2 ticks. A note with under 6 ticks to the next event gets no copy
        // and ends the run.
        if (track.GapAfter(i) - 2 < 4) {
            copies = 0;
            return i;
        }
        // A run's 4-tick copies go 2 ticks after each note and climb a semitone per note from the
        // run's first pitch, wrapping after 11: from 60 they go 60, 61 … 71, then 60 again.
        if (copies == 0) base = e->note;
        MidiEvent* copy = track.NewNoteLike(i, base + copies % 12, e->velocity, 4);
        ++copies;
        if (copy) track.InsertAtOffset(i, 2, copy);
        return i;
    });
}

void EffectSwell(PartTrack& track) {
    NoteWalk(track).ForEach([&](int i) {
        if (i + 1 >= track.EventCount()) return i;
        // A note that is not the last event lasts until one tick before the next event; past 384
        // ticks it gives up 192, so a 500-tick gap gives 307.
        int length = track.GapAfter(i) - 1;
        if (length > 384) length -= 192;
        // A note with the next event at its own tick still lasts a tick.
        track.Event(i)->length = std::max(length, 1);
        return i;
    });
    // The brightness starts at 64 and climbs 3 to 5 per change until it passes 75, then falls
    // until it is under 48.
    int value = 64;
    bool rising = true;
    // Each brightness change lies at least 9 ticks after the event before
    // it, so the walk ends; a full track stops it too.
    for (int i = 0; i + 1 < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        bool swells = track.IsSoundingNote(i) ||
                      (e->kind == event_kind::kControlChange && e->subtype == kBrightness);
        if (!swells) continue;
        // A note or brightness change with at least d ticks of room gets a change d ticks later.
        // Inserted changes are checked the same way as existing ones.
        const int d = RandomInRange(9, 18);
        if (track.GapAfter(i) < d) continue;
        value += rising ? RandomInRange(3, 5) : -RandomInRange(3, 5);
        if (rising && value > 75) rising = false;
        if (!rising && value < 48) rising = true;
        value = std::clamp(value, 0, 127);
        if (track.InsertAtOffset(i, d, NewControlChange(e->channel, kBrightness, value)) < 0) break;
    }
}

void EffectSilentPipe(PartTrack& track, int lowest) {
    int count = 0;
    int previousB = -1;
    NoteWalk(track).ForEach([&](int i) {
        MidiEvent* e = track.Event(i);
        ++count;
        // b is 3 to 6. A draw more than one above the last is lowered by one, so 3 then 6 gives 5.
        // The note sounds for 2 × b ticks.
        int b = RandomInRange(3, 6);
        if (previousB >= 0 && b > previousB + 1) --b;
        previousB = b;
        e->length = 2 * b;
        const int gap = track.GapAfter(i);
        // With room for b ticks but not 2 × b, the brightness change goes b ticks in, and a note
        // above 24 drops an octave. With less room, nothing is added.
        if (gap < 2 * b) {
            if (gap < b) return i;
            track.InsertAtOffset(i, b,
                                 NewControlChange(e->channel, kBrightness, kSilentPipeBrightness));
            if (e->note - 12 > 12) e->note -= 12;
            return i;
        }
        if (Chance(2)) {
            const int m = count % 12;
            // m from 0 to 8 gives 64 down to 48 by twos; m from 9 to 11 gives 62, 64, 66. So the
            // fifth note bends to 54 and the tenth to 64.
            const int msb = m <= 8 ? 64 - 2 * m : 2 * m + 44;
            track.InsertAtOffset(i, b, PartTrack::NewPitchBend(e->channel, msb, 0));
            return i;
        }
        // The lower copy sinks and fades with every note; once it would
        // sink under the lowest key given (where the instrument still
        // plays), leave the keys or fall silent it is not written.
        const int echo = e->note - 12 - count / 2;
        MidiEvent* copy =
            echo >= lowest ? track.NewNoteLike(i, echo, e->velocity - count, b) : nullptr;
        if (copy) track.InsertAtOffset(i, b, copy);
        return i;
    });
}
