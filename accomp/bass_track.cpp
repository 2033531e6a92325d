/*
 * Generates the bass line of an accompaniment. GenerateBassPattern wraps the chord list in a
 * ChordWalk and a shared BassRun context. It then calls one generator, picked from kBassGenerators
 * by the 1-based pattern type, once for every chord. Each generator reads the current chord, its
 * length in ticks (96 per beat) and the style's feel, and writes notes or bends through the walk;
 * BassRun carries the drone pitch, grid counter and riff from chord to chord. RenderBassPart sets
 * up the channel, runs the pattern, transposes by the style's octave and pads the end, and
 * BuildBassTrack puts the result in a new heap track for the caller.
 */
#include "accomp/bass_track.h"

#include <algorithm>
#include <mutex>

#include "accomp/custom_grid.h"
#include "compose/chord_tone_row.h"
#include "compose/chord_weights.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "core/utilities.h"
#include "style/random_riff.h"
#include "style/style_table.h"

namespace {

using BendKind = ChordWalk::BendKind;

// Default velocity for most patterns; Blues, Trans, Kecak, HipHop and some accents use their own
// values.
constexpr int kVelocity = 64;

// True when the style's basic beat is 3; patterns then step in 32 ticks (three per 96-tick beat)
// instead of 24 or 48.
bool Triplet(const ChordWalk& w) {
    return w.Style().basicBeat == 3;
}
// One chance in n, drawn as 1..n; Chance(1) is always true and Chance(2) is a coin toss.
bool Chance(int n) {
    return RandomInRange(1, n) == 1;
}

// The context of one pattern run.
struct BassRun {
    // Held by reference, so the walk must outlive the run; every generator call works on the chord
    // the walk is currently at.
    ChordWalk& walk;
    int density;
    // Set once from the first chord's bass in GenerateBassPattern and never changed, so MonoTone
    // holds one pitch through the whole tune.
    int monoPitch = 0;                // "Mono Tone"
    // Starts at 45; SecondMonoTone redraws it between 45 and 43 after each chord, so the draw only
    // affects the following chord.
    int dronePitch = 45;              // "2nd mono tone"
    // Passed by reference to PlayGridChord, so the grid position carries over from one chord to
    // the next.
    int gridCounter = 0;              // "Custom"
    // Filled only for the Long Riff type; other generators leave it empty.
    std::vector<BassRiffEntry> riff;  // "Long Riff"
};

// ---- Steady patterns ----

// Notes of the bass every step (the note step - gap long); even-numbered
// ones doubled an octave up when asked.
void EvenSteps(ChordWalk& w, int step, int length, bool doubled, int pitchOdd) {
    // Only whole steps are played, so ticks after the last full step stay silent. Example: length
    // 384, step 96 gives 4 notes at 0, 96, 192 and 288; with doubling, steps 0 and 2 also sound
    // the octave.
    const int b = w.Chord().bass;
    const int n = w.Length() / step;
    for (int k = 0; k < n; ++k) {
        // A pitchOdd of 0 means no alternate pitch, so every step plays the bass.
        const int p = k % 2 == 0 || pitchOdd == 0 ? b : pitchOdd;
        w.Note(k * step, p, kVelocity, length);
        if (doubled && k % 2 == 0) w.Note(k * step, b + 12, kVelocity, length);
    }
}

// A chord that does not last whole beats is held on one pitch, 6 ticks
// short of its end; true when it was.
bool HoldOffBeatChord(ChordWalk& w, int pitch, int velocity) {
    // Example: a 144-tick chord is one note of 138 ticks, and the caller's figure is skipped.
    if (w.Length() % 96 == 0) return false;
    w.Note(0, pitch, velocity, w.Length() - 6);
    return true;
}

// Picks the step from the chord length. A length that is not whole beats uses eighths (48), an
// even number of beats uses 192-tick halves, and an odd number uses quarters. Example: 288 ticks
// is 3 beats, which is odd, so three 94-tick notes.
void GeneralSteps(ChordWalk& w, bool doubled, int pitchOdd) {
    const int L = w.Length();
    if (L % 96 != 0) {
        EvenSteps(w, 48, 47, doubled, pitchOdd);
    } else if ((L / 96) % 2 == 0) {
        EvenSteps(w, 192, 188, doubled, pitchOdd);
    } else {
        EvenSteps(w, 96, 94, doubled, pitchOdd);
    }
}

void General(BassRun& r) {
    // Doubled, with no alternate pitch: the bass on every step and its octave on even steps.
    GeneralSteps(r.walk, true, 0);
}

void Short(BassRun& r) {
    // Dense steps: 32 ticks in the triplet feel, 24 otherwise, each doubled on even steps.
    if (Triplet(r.walk)) {
        EvenSteps(r.walk, 32, 30, true, 0);
    } else {
        EvenSteps(r.walk, 24, 23, true, 0);
    }
}

void MonoTone(BassRun& r) {
    ChordWalk& w = r.walk;
    const int L = w.Length();
    // A chord up to 192 ticks is one note, 3 ticks short of its end.
    if (L <= 192) {
        w.Note(0, r.monoPitch, kVelocity, L - 3);
        return;
    }
    // n is the count of full 192-tick notes before the final piece, which is 1..192 ticks long.
    // Example: L=400 gives n=207/192+1=2 notes at 0 and 192, then rest=207%192+1=16, so a 13-tick
    // note at 384.
    const int n = (L - 193) / 192 + 1;
    for (int k = 0; k < n; ++k)
        w.Note(k * 192, r.monoPitch, kVelocity, 192);
    const int rest = (L - 193) % 192 + 1;
    w.Note(n * 192, r.monoPitch, kVelocity, rest - 3);
}

void SecondMonoTone(BassRun& r) {
    ChordWalk& w = r.walk;
    // The note length is drawn per chord: 192 or 96 ticks.
    const int d = RandomInRange(1, 2) == 1 ? 192 : 96;
    int at = 0;
    // The strict comparison leaves a final piece of 1..d ticks for the closing note. Example:
    // L=384 and d=192 give one note at 0, then a 189-tick note at 192.
    while (w.Length() - at > d) {
        w.Note(at, r.dronePitch, kVelocity, d);
        at += d;
    }
    w.Note(at, r.dronePitch, kVelocity, w.Length() - at - 3);
    r.dronePitch = RandomInRange(0, 1) == 0 ? 45 : 43;
}

void FifthCombination(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int L = w.Length();
    // Two octaves below the chord's fifth; the figures alternate between it and the bass.
    const int fifth = c.fifth - 24;
    if (r.density > 100) {
        // Above density 100, each 192-tick half alternates bass and fifth. The first half of the
        // tune plays a long and a short note per half; later chords play three notes.
        const int parts = L / 192;
        int last = c.bass;
        for (int k = 0; k < parts; ++k) {
            last = k % 2 == 0 ? c.bass : fifth;
            const int at = k * 192;
            if (w.InFirstHalf()) {
                w.Note(at, last, kVelocity, 136);
                w.Note(at + 144, last, kVelocity, 40);
            } else {
                w.Note(at, last, kVelocity, 40);
                w.Note(at + 48, last, kVelocity, 88);
                w.Note(at + 144, last, kVelocity, 40);
            }
        }
        // The leftover after the last whole 192 ticks repeats the last pitch used.
        w.Note(parts * 192, last, kVelocity, L % 192 - 2);
    } else if (w.Style().timeSignature == kMetre34 && w.Style().setting716 == 2) {
        // 144-tick steps in 3/4 with setting716 at 2, clipped to end 2 ticks before the chord.
        // Example: L=288 gives the bass at 0 and the fifth at 144, each 142 ticks.
        for (int at = 0, k = 0; at < L; at += 144, ++k) {
            const int length = std::min(142, L - at - 2);
            w.Note(at, k % 2 == 0 ? c.bass : fifth, kVelocity, length);
        }
    } else {
        // Otherwise the general steps without doubling, with the fifth on odd steps.
        GeneralSteps(w, false, fifth);
    }
}

void Waltz(BassRun& r) {
    ChordWalk& w = r.walk;
    const int b = w.Chord().bass;
    const int L = w.Length();
    if (w.Style().timeSignature == kMetre34 && w.Style().setting716 == 2) {
        // Chords that are not whole 144-tick groups are one note held 2 ticks short.
        if (L % 144 != 0) {
            w.Note(0, b, kVelocity, L - 2);
            return;
        }
        for (int at = 0; at < L; at += 144) {
            // After the first half of the tune, one group in three is split into 94 and 46 ticks.
            if (!w.InFirstHalf() && Chance(3)) {
                w.Note(at, b, kVelocity, 94);
                w.Note(at + 96, b, kVelocity, 46);
            } else {
                w.Note(at, b, kVelocity, 142);
            }
        }
        return;
    }
    // In the straight feel, an odd-indexed chord has one chance in four of eighths 0, 1, 2 and 4
    // at velocity 80, skipping any past the chord. Example: L=192 has 4 eighths, so only 0, 1 and
    // 2 sound.
    if (!Triplet(w) && w.Index() % 2 == 1 && Chance(4)) {
        for (int eighth : {0, 1, 2, 4})
            if (eighth < L / 48) w.Note(eighth * 48, b, 80, 47);
        return;
    }
    // Otherwise a single eighth on the downbeat; chords shorter than 48 ticks stay silent.
    if (L >= 48) w.Note(0, b, kVelocity, 47);
}

// ---- Walking and riff patterns ----

struct Pair {
    int first, second;
};

// The two pitches of a "Blues" beat.
Pair BluesBeat(const ChordRecord& c, int beat) {
    // One beat in four takes a drop below the bass, chosen by beat%4, for both notes. Otherwise
    // beat%4 picks the bass, third to fifth, the seventh, or the fifth plus 2 falling to the fifth
    // (all two octaves down). Example: beat 5 uses case 1.
    const int b = c.bass;
    if (Chance(4)) {
        static constexpr int kDrop[4] = {0, -2, -3, -5};
        return {b + kDrop[beat % 4], b + kDrop[beat % 4]};
    }
    switch (beat % 4) {
        case 0:
            return {b, b};
        case 1:
            return {c.third - 24, c.fifth - 24};
        case 2:
            return {c.seventh - 24, c.seventh - 24};
        default:
            return {c.fifth - 22, c.fifth - 24};
    }
}

void Blues(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int b = c.bass;
    const int L = w.Length();
    // A louder velocity used for every Blues note.
    constexpr int v = 104;
    const bool last = w.IsLast();
    // Needs at least two chords, so a one-chord list never counts as before-last.
    const bool beforeLast = w.Count() >= 2 && w.Index() == w.Count() - 2;
    if (HoldOffBeatChord(w, b, v)) return;
    // The last two chords take the turnaround figures only when exactly 384 ticks long; any other
    // length is a held note.
    if ((last || beforeLast) && L != 384) {
        w.Note(0, b, v, L - 2);
        return;
    }
    // Two eighths each of the bass and 2, 3 and 4 below it, filling 384 ticks as the lead-in to
    // the last chord.
    const int walk[8] = {b, b, b - 2, b - 2, b - 3, b - 3, b - 4, b - 4};
    if (!Triplet(w)) {
        if (last) {
            // The closing figure steps down 5, 3, 2 above the bass, then lands on the bass for a
            // half.
            w.Note(0, b + 5, v, 47);
            w.Note(48, b + 3, v, 47);
            w.Note(96, b + 2, v, 47);
            w.Note(144, b, v, 94);
        } else if (beforeLast) {
            for (int k = 0; k < 8; ++k)
                w.Note(48 * k, walk[k], v, 47);
        } else {
            // Each beat is two eighths from BluesBeat; this is drawn afresh per beat, so the drops
            // vary.
            for (int beat = 0; beat < L / 96; ++beat) {
                const Pair p = BluesBeat(c, beat);
                w.Note(beat * 96, p.first, v, 47);
                w.Note(beat * 96 + 48, p.second, v, 47);
            }
        }
        return;
    }
    // The triplet versions split each 96-tick beat as 64 plus 32 ticks.
    if (last) {
        w.Note(0, b + 5, v, 62);
        w.Note(64, b + 3, v, 31);
        w.Note(96, b + 2, v, 62);
        w.Note(160, b, v, 124);
    } else if (beforeLast) {
        for (int k = 0; k < 4; ++k) {
            w.Note(96 * k, walk[2 * k], v, 62);
            w.Note(96 * k + 64, walk[2 * k + 1], v, 31);
        }
    } else {
        for (int beat = 0; beat < L / 96; ++beat) {
            const Pair p = BluesBeat(c, beat);
            const int at = beat * 96;
            // The third beat of each four gets a 5-tick grace note a semitone below, then the main
            // pitch from tick 8.
            if (beat % 4 == 2) {
                w.Note(at, p.first - 1, v, 5);
                w.Note(at + 8, p.first, v, 54);
            } else {
                w.Note(at, p.first, v, 62);
            }
            w.Note(at + 64, p.second, v, 31);
        }
    }
}

void Tango(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int L = w.Length();
    if (HoldOffBeatChord(w, c.bass, kVelocity)) return;
    const bool t = Triplet(w);
    // Beats cycle through the bass, third and fifth as short 30-tick notes, and the fourth beat
    // adds a pickup on the bass. The pickup starts at tick 64 in triplet feel and 48 in straight
    // feel.
    for (int beat = 0; beat < L / 96; ++beat) {
        const int at = beat * 96;
        switch (beat % 4) {
            case 0:
                w.Note(at, c.bass, kVelocity, 30);
                break;
            case 1:
                w.Note(at, c.third - 24, kVelocity, 30);
                break;
            case 2:
                w.Note(at, c.fifth - 24, kVelocity, 30);
                break;
            default:
                w.Note(at, c.third - 24, kVelocity, t ? 20 : 15);
                w.Note(at + (t ? 64 : 48), c.bass, kVelocity, t ? 10 : 15);
                break;
        }
    }
}

// "Rockavilly", "Bossanova" and "Latin": two notes per beat, the ending of
// the tune an octave-down bass and the bass.
enum class BeatPairKind { kRockabilly, kBossanova, kLatin };

void BeatPairs(BassRun& r, BeatPairKind kind) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int L = w.Length();
    if (HoldOffBeatChord(w, c.bass, kVelocity)) return;
    // The last chord is the octave-down bass and then the bass, two 188-tick notes, whatever the
    // chord's length.
    if (w.IsLast()) {
        w.Note(0, c.bass - 12, kVelocity, 188);
        w.Note(192, c.bass, kVelocity, 188);
        return;
    }
    const bool t = Triplet(w);
    const int root = c.root - 24;
    const int fifth = c.fifth - 24;
    for (int beat = 0; beat < L / 96; ++beat) {
        // Clamped at 7, so beats past the eighth reuse beat 7's case.
        const int j = std::min(beat, 7);
        const int at = beat * 96;
        int p1 = root;
        int p2 = root;
        // Default split: a long first note and a short late second note (triplet 54/64/22,
        // straight 62/72/14).
        int len1 = t ? 54 : 62;
        int at2 = t ? 64 : 72;
        int len2 = t ? 22 : 14;
        if (kind == BeatPairKind::kRockabilly) {
            // Rockabilly cycles through the root, seventh-36, fifth-34 and fifth-36 on both notes;
            // the straight feel plays even 38-tick eighths at 0 and 48.
            switch (j % 4) {
                case 1:
                    p1 = c.seventh - 36;
                    break;
                case 2:
                    p1 = c.fifth - 34;
                    break;
                case 3:
                    p1 = c.fifth - 36;
                    break;
                default:
                    p1 = root;
                    break;
            }
            p2 = p1;
            if (!t) len1 = 38, at2 = 48, len2 = 38;
        } else if (kind == BeatPairKind::kBossanova) {
            // Bossanova alternates root and fifth by beat, with the same pitch for both notes.
            p1 = p2 = j % 2 == 0 ? root : fifth;
        } else if (j == 1 || j == 5) {
            p1 = fifth, p2 = root;
        } else if (j == 3 || j == 7) {
            p1 = fifth, p2 = root;
            if (!t) len1 = 38, at2 = 48, len2 = 38;
        } else {
            p1 = root, p2 = fifth;
        }
        w.Note(at, p1, kVelocity, len1);
        w.Note(at + at2, p2, kVelocity, len2);
    }
}

// Three 30-tick notes in 32-tick steps, spanning one beat: the bass, a whole step up, then the
// third two octaves down.
void Pickup(ChordWalk& w, int at) {
    const ChordRecord& c = w.Chord();
    w.Note(at, c.bass, kVelocity, 30);
    w.Note(at + 32, c.bass + 2, kVelocity, 30);
    w.Note(at + 64, c.third - 24, kVelocity, 30);
}

void Pops(BassRun& r) {
    ChordWalk& w = r.walk;
    const int b = w.Chord().bass;
    const int L = w.Length();
    if (Triplet(w)) {
        // Each 384-tick block holds the bass for 286 ticks, then a pickup in its last beat.
        if (L == 384 || L == 768) {
            for (int at = 0; at < L; at += 384) {
                w.Note(at, b, kVelocity, 286);
                Pickup(w, at + 288);
            }
        } else if (L == 192) {
            if (Chance(2)) {
                w.Note(0, b, kVelocity, 158);
                w.Note(160, b, kVelocity, 30);
            } else {
                w.Note(0, b, kVelocity, 94);
                Pickup(w, 96);
            }
        } else {
            w.Note(0, b, kVelocity, L - 2);
        }
        return;
    }
    const int eighths = L / 48;
    // At density 100 or more, straight eighths; from 120 a quieter octave-down note is added,
    // except when the bass is 12.
    if (r.density >= 100) {
        for (int e = 0; e < eighths; ++e) {
            w.Note(e * 48, b, kVelocity, 47);
            if (r.density >= 120 && b != 12) w.Note(e * 48, b - 12, 42, 30);
        }
        return;
    }
    if (L <= 144) {
        w.Note(0, b, kVelocity, L - 2);
        return;
    }
    // When the eighths fill whole 16-eighth spans, eighth 7 of each span becomes a quarter and the
    // next eighth is skipped.
    const bool long16 = eighths % 16 == 0;
    for (int e = 0; e < eighths; ++e) {
        const int inBar = e % 8;
        // Eighths 3, 5 and 6 of each bar sound only on a draw: one in two after the first half, or
        // two in three in the last third.
        if (inBar == 3 || inBar == 5 || inBar == 6) {
            const bool play =
                (!w.InFirstHalf() && Chance(2)) || (w.InLastThird() && RandomInRange(1, 3) <= 2);
            if (!play) continue;
        }
        if (long16 && e % 16 == 7) {
            w.Note(e * 48, b, kVelocity, 94);
            ++e;
            continue;
        }
        w.Note(e * 48, b, kVelocity, 47);
    }
}

void Slow(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int L = w.Length();
    // Above density 110, an arpeggio of root, third and fifth an octave down, then the root held
    // to the chord's end. Example: straight L=384 gives 21-tick notes at 0, 24 and 48, then the
    // root at 72 for 309 ticks.
    if (r.density > 110) {
        const int step = Triplet(w) ? 32 : 24;
        const int open = 3 * step;
        if (L > open) {
            const int length = Triplet(w) ? 29 : 21;
            w.Note(0, c.root - 12, kVelocity, length);
            w.Note(step, c.third - 12, kVelocity, length);
            w.Note(2 * step, c.fifth - 12, kVelocity, length);
            w.Note(open, c.root, kVelocity, L - open - 3);
        } else {
            w.Note(0, c.bass, kVelocity, L - 3);
        }
        return;
    }
    // Held bass notes; a chord of six eighths may end in a pickup, one of
    // twelve eighths is split into halves.
    if (L == 288 && Chance(2)) {
        w.Note(0, c.bass, kVelocity, 188);
        w.Note(192, c.bass + 2, kVelocity, 47);
        w.Note(240, c.third - 24, kVelocity, 47);
    } else if (L == 576) {
        w.Note(0, c.bass, kVelocity, 286);
        // The second half repeats the bass or moves to the fifth, one chance in two each.
        w.Note(288, Chance(2) ? c.bass : c.fifth - 24, kVelocity, 285);
    } else {
        w.Note(0, c.bass, kVelocity, L - 3);
    }
}

void Trans(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int step = Triplet(w) ? 32 : 24;
    const int n = w.Length() / step;
    // One chord in six plays its on-beat steps only.
    const bool onBeatsOnly = Chance(6);
    // Chords with index below 8 or from 16 bend their on-beat steps.
    const bool bendPart = w.Index() < 8 || w.Index() >= 16;
    // In 7/8 every step counts as off-beat, so no bends are played.
    const bool everyStepOff = w.Style().timeSignature == kMetre78;
    int velocity = 64;
    for (int s = 0; s < n; ++s) {
        int p = c.bass;
        // A 16-step cycle: the third on steps 2, 10 and 14, the fifth minus 26 on steps 6 and 15,
        // and the bass elsewhere.
        switch (s % 16) {
            case 2:
            case 10:
            case 14:
                p = c.third - 24;
                break;
            case 6:
            case 15:
                p = c.fifth - 26;
                break;
            default:
                break;
        }
        const int at = s * step;
        if (Triplet(w)) {
            // The triplet feel plays 22-tick notes on every step, or on every third step when only
            // beats are played.
            if (!onBeatsOnly || s % 3 == 0) w.Note(at, p, kVelocity, 22);
            continue;
        }
        const bool offBeat = everyStepOff || s % 4 != 0;
        if (offBeat && onBeatsOnly) continue;
        // On-beat steps bend from above into the octave below p at velocity 94; off-beat notes go
        // an octave above p.
        if (!offBeat && (bendPart || onBeatsOnly)) {
            w.Bend(BendKind::kFromAbove, at, p - 12, 94, 22, 2);
            continue;
        }
        w.Note(at, p + 12, velocity, 14);
        // Velocity climbs one per off-beat note from 64 to 70, then falls back to 48 and climbs
        // again.
        velocity = velocity >= 70 ? 48 : velocity + 1;
    }
}

void DrumnBass(BassRun& r) {
    ChordWalk& w = r.walk;
    const int b = w.Chord().bass;
    const int L = w.Length();
    if (Triplet(w)) {
        // Triplet-feel whole bars: the bass, the octave, then the bass again.
        if (L == 768) {
            w.Note(0, b, kVelocity, 374);
            w.Note(384, b + 12, kVelocity, 182);
            w.Note(576, b, kVelocity, 182);
            return;
        }
        if (L == 384) {
            w.Note(0, b, kVelocity, 182);
            w.Note(192, b + 12, kVelocity, 182);
            return;
        }
    } else if (L == 384 || L == 768) {
        // The octave figure: the bass for two beats, the octave on beat 3
        // and the bass on beat 4; a second bar rests on its first beat and
        // answers in quarter notes.
        w.Note(0, b, kVelocity, 182);
        w.Note(192, b + 12, kVelocity, 86);
        w.Note(288, b, kVelocity, 86);
        if (L == 768) {
            w.Note(480, b + 12, kVelocity, 86);
            w.Note(576, b, kVelocity, 86);
            w.Note(672, b + 12, kVelocity, 86);
        }
        return;
    }
    // Any other length is one bend from above on the bass. Example: L=192 gives a 182-tick bend
    // with 13 as its last argument.
    w.Bend(BendKind::kFromAbove, 0, b, kVelocity, L - 10, (L - 10) / 14);
}

void Kecak(BassRun& r) {
    ChordWalk& w = r.walk;
    const int step = Triplet(w) ? 32 : 24;
    const int n = w.Length() / step;
    // Figure 1 plays a falling line on the first four steps, then the low note; figure 2 plays one
    // note and stops; figures 3 and 4 play only the low note.
    const int figure = RandomInRange(1, 4);
    // Built from the root's pitch class, so g lies between 43 and 54.
    const int g = w.Chord().root % 12 + 43;
    const int line[4] = {g, g - 2, g - 3, g - 5};
    int s = 0;
    if (figure == 1) {
        for (; s < 4 && s < n; ++s)
            w.Note(s * step, StepPitchToKeyScale(w.Style(), line[s], -1), 127, 20);
    } else if (figure == 2) {
        if (n > 0) w.Note(0, StepPitchToKeyScale(w.Style(), g, -1), 127, 20);
        return;
    }
    // The low note g-7 sounds on every fourth step; after figure 1 it continues from step 4.
    for (; s < n; ++s)
        if (s % 4 == 0) w.Note(s * step, g - 7, 127, 20);
}

// ---- Composed patterns ----

// The pitch moved one semitone by dir when its class weighs below the
// usable threshold over the chord.
int OntoChordScale(const MusicStyle& style, const ChordRecord& c, int pitch, int dir) {
    // The weights come from the chord's code text; the pitch is moved one semitone by dir when its
    // class weighs below kUsableWeight over the chord.
    ScaleString weights{};
    GetChordScaleWeights(style, c.code.text, weights);
    return WeightOf(weights, pitch) < kUsableWeight ? pitch + dir : pitch;
}

void Classical(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int b = c.bass;
    const int L = w.Length();
    if (w.IsLast()) {
        // A key of 1 counts as major. The closing line falls from the fifth above the bass through
        // 5 or 7, 4 or 3, and 2, then holds the bass at tick 384.
        const bool major = w.Style().key == 1;
        const int steps[4] = {7, major ? 5 : 7, major ? 4 : 3, 2};
        for (int k = 0; k < 4; ++k)
            w.Note(96 * k, b + steps[k], kVelocity, 94);
        w.Note(384, b, kVelocity, 188);
        return;
    }
    if (HoldOffBeatChord(w, b, kVelocity)) return;
    const int beats = L / 96;
    // With an even beat count, half the chords play halves alternating bass and fifth.
    if (beats % 2 == 0 && Chance(2)) {
        for (int k = 0; k < beats / 2; ++k)
            w.Note(192 * k, k % 2 == 0 ? b : c.fifth - 24, kVelocity, 188);
        return;
    }
    const ChordRecord* next = w.Next();
    // The distance to the next chord's bass, or 0 when there is none, which rules out the walk.
    const int move = next ? next->bass - b : 0;
    // A four-beat chord moving a fifth either way walks toward it. Example: b=40 and next 47 give
    // 40, 41 or 42, 43 or 44, then 45, which leads into 47.
    if (beats == 4 && (move == -7 || move == 7)) {
        const int dir = move < 0 ? -1 : 1;
        const int walk[4] = {b, OntoChordScale(w.Style(), c, b + dir, dir),
                             OntoChordScale(w.Style(), c, b + 3 * dir, dir), b + 5 * dir};
        if (Chance(3)) {
            for (int k = 0; k < 4; ++k)
                w.Note(96 * k, walk[k], k == 0 ? 74 : 69, 94);
        } else {
            // The dotted walk: a dotted quarter, an eighth, two quarters.
            w.Note(0, walk[0], 74, 142);
            w.Note(144, walk[1], 69, 46);
            w.Note(192, walk[2], 69, 94);
            w.Note(288, walk[3], 69, 94);
        }
        return;
    }
    // Fallback: quarter notes alternating the bass and the fifth.
    for (int k = 0; k < beats; ++k)
        w.Note(96 * k, k % 2 == 0 ? b : c.fifth - 24, kVelocity, 94);
}

void Fusion(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int b = c.bass;
    const bool t = Triplet(w);
    const int step = t ? 32 : 48;
    const int n = w.Length() / step;
    for (int s = 0; s < n; ++s) {
        Pair pick{b, b};
        bool silent = false;
        // Step 0 of each four always plays the bass; the other steps have a one-in-two chance of a
        // random pick, and pick 4 is a rest.
        if (s % 4 != 0 && !Chance(2)) {
            switch (RandomInRange(1, 7)) {
                case 1:
                    pick = {b + 7, b + 5};
                    break;
                case 2:
                    pick = {c.third - 12, c.seventh - 12};
                    break;
                case 3:
                    pick = {b - 10, b - 12};
                    break;
                case 4:
                    silent = true;
                    break;
                case 5:
                    pick = {b + 5, c.third - 12};
                    break;
                case 6:
                    pick = {0, b};
                    break;
                default:
                    pick = {b + 12, b};
                    break;
            }
        }
        if (silent) continue;
        int velocity = kVelocity;
        // An opening pick at 36 or above drops an octave with a 76 accent; otherwise a pitch above
        // 60 drops an octave.
        if (s == 0 && pick.first >= 36) {
            pick.first -= 12;
            pick.second -= 12;
            velocity = 76;
        } else {
            if (pick.first > 60) pick.first -= 12;
            if (pick.second > 60) pick.second -= 12;
        }
        const int at = s * step;
        const bool split = t ? Chance(6) : Chance(4);
        // A split plays the second pitch, then the first, each for half a step.
        if (split) {
            const int half = t ? 16 : 24;
            w.Note(at, pick.second, velocity, half - 1);
            w.Note(at + half, pick.first, velocity, half - 1);
        } else {
            w.Note(at, pick.first, velocity, t ? 30 : 47);
        }
    }
}

int HipHopPick(const ChordRecord& c) {
    switch (RandomInRange(1, 5)) {
        case 1:
            return c.bass;
        case 2:
            return c.third - 24;
        case 3:
            return c.fifth - 26;
        case 4:
            return c.fifth - 24;
        default:
            // A result of 0 means a rest, one draw in five.
            return 0;
    }
}

void HipHop(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const bool t = Triplet(w);
    const int step = t ? 32 : 48;
    const int cycle = t ? 6 : 4;
    const int n = w.Length() / step;
    for (int s = 0; s < n; ++s) {
        const int at = s * step;
        const int k = s % cycle;
        // Each cycle opens with a bend from below on the bass. Step 1 rests, and the other steps
        // draw a pick at velocity 55..74.
        if (k == 0) {
            w.Bend(BendKind::kFromBelow, at, c.bass, 84, t ? 60 : 94, t ? 20 : 31);
        } else if (k >= 2) {
            const int p = HipHopPick(c);
            if (p != 0) w.Note(at, p, RandomInRange(1, 20) + 54, t ? 30 : 47);
        }
    }
}

void WalkingBass(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int b = c.bass;
    const int L = w.Length();
    // Also taken for chords that are not whole beats, as one note held 6 ticks short.
    if (L % 96 != 0 || w.IsLast()) {
        // Held notes, the last chord included: the line has arrived.
        w.Note(0, b, kVelocity, L - 6);
        return;
    }
    const ChordRecord* next = w.Next();
    // Without a next chord, the line aims at its own bass.
    const int target = next ? next->bass : b;
    int p = b;
    for (int beat = 0; beat < L / 96; ++beat) {
        // The direction is recomputed every beat from where the line currently is.
        const int dir = target >= p ? 1 : -1;
        switch (beat % 4) {
            case 0:
                // Beat 0 of every four keeps p, so from beat 4 on it repeats the previous beat's
                // pitch.
                break;
            case 2:
                p = StepPitchToKeyScale(w.Style(), p + dir * RandomInRange(1, 2), dir);
                break;
            case 1: {
                // A sixth up or down, whichever heads for the next bass.
                const int leap = RandomInRange(8, 9);
                // A leap of 8 or 9 semitones, folded an octave when above 52 or below 28. Example:
                // b=48, a rising target and a leap of 9 give 57, which folds to 45.
                p = target >= b ? b + leap - 12 * (b + leap > 52) : b - leap + 12 * (b - leap < 28);
                p = StepPitchToKeyScale(w.Style(), p, dir);
                break;
            }
            default:
                // A third or fourth away from the next bass, to lead into it.
                p = StepPitchToKeyScale(w.Style(), target - dir * RandomInRange(4, 5), dir);
                break;
        }
        const int at = beat * 96;
        if (!Triplet(w)) {
            // In straight feel, each beat is a 71-tick note and a 23-tick repeat at 73.
            w.Note(at, p, kVelocity, 71);
            w.Note(at + 73, p, kVelocity, 23);
        } else if (Chance(4)) {
            if (Chance(3)) {
                w.Bend(BendKind::kFromBelow, at, p, kVelocity, 62, 62 / RandomInRange(6, 8));
            } else {
                w.Note(at, p, kVelocity, 62);
            }
            w.Note(at + 63, p, kVelocity, 32);
        } else if (Chance(3)) {
            w.Bend(BendKind::kFromBelow, at, p, kVelocity, 94, 94 / RandomInRange(6, 8));
        } else {
            w.Note(at, p, kVelocity, 94);
        }
    }
}

// A pitch usable over the chord near p, a semitone at a time downwards.
int UsableNear(const MusicStyle& style, const ChordRecord& c, int p) {
    // Tries at most 12 pitches and stops at 12. If none is usable, it returns p lowered by the
    // steps taken. Example: 40 with nothing usable returns 28.
    for (int k = 0; k < 12 && p > 12; ++k, --p)
        if (IsPitchUsableOverChord(style, p, c.code.text)) return p;
    return p;
}

void Melodic(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int L = w.Length();
    if (HoldOffBeatChord(w, c.bass, kVelocity)) return;
    // A phrase is 3 beats in 3/4 and 4 otherwise; each phrase opens on the bass.
    const int phrase = w.Style().timeSignature == kMetre34 ? 3 : 4;
    const int tones[5] = {c.bass, c.third - 24, c.fifth - 24, c.bass + 12,
                          c.seventh ? c.seventh - 24 : c.fifth - 24};
    for (int beat = 0; beat < L / 96; ++beat) {
        const int at = beat * 96;
        const int p = beat % phrase == 0 ? c.bass : UsableNear(w.Style(), c, tones[RandomInRange(0, 4)]);
        // The last beat of a phrase is never split into eighths.
        if (beat % phrase != phrase - 1 && Chance(3)) {
            w.Note(at, p, kVelocity, 47);
            w.Note(at + 48, UsableNear(w.Style(), c, tones[RandomInRange(0, 4)]), kVelocity, 47);
        } else {
            w.Note(at, p, kVelocity, 94);
        }
    }
}

// Riff codes as degrees of the chord's scale above the bass.
constexpr int kRiffDegree[12] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19};

void LongRiff(BassRun& r) {
    ChordWalk& w = r.walk;
    const ChordRecord& c = w.Chord();
    const int step = Triplet(w) ? 32 : 24;
    int total = 0;
    for (const BassRiffEntry& e : r.riff)
        total += e.steps;
    // An empty riff, or one of zero steps, is a held bass. This also keeps the modulo below from
    // dividing by zero.
    if (total <= 0) {
        w.Note(0, c.bass, kVelocity, w.Length() - 2);
        return;
    }
    int at = 0;
    for (std::size_t k = 0; at < w.Length(); k = (k + 1) % r.riff.size()) {
        const BassRiffEntry& e = r.riff[k];
        // Codes -1 and -2 rest but still use their time. Example: code 4 is 7 semitones above the
        // bass, moved down to a usable pitch.
        if (e.code >= 0)
            w.Note(at, UsableNear(w.Style(), c, c.bass + kRiffDegree[e.code]), kVelocity, e.steps * step - 2);
        at += e.steps * step;
    }
}

void Custom(BassRun& r) {
    ChordWalk& w = r.walk;
    const GridPart& grid = w.Style().customHarmony.grid[0][kGridBass];
    GridRun run;
    run.grid = &grid;
    // The bass row of grid[0]: 12 steps of 32 ticks in the triplet feel, or 16 of 24 otherwise.
    run.cycle = Triplet(w) ? 12 : 16;
    run.step = Triplet(w) ? 32 : 24;
    run.sound = Triplet(w) ? 23 : 15;
    ChordToneRow pitches =
        MakeBassChordToneRow(RowCodesOf(grid), w.Chord(), ChordWeightsOf(w.Style(), w.Chord()));
    for (int& p : pitches)
        p = p > 35 ? p - 24 : 0;
    PlayGridChord(w, run, pitches, r.gridCounter, [](int p) { return p > 0 ? kVelocity : 0; });
}

using BassGenerator = void (*)(BassRun&);

void Rockabilly(BassRun& r) {
    BeatPairs(r, BeatPairKind::kRockabilly);
}
void Bossanova(BassRun& r) {
    BeatPairs(r, BeatPairKind::kBossanova);
}
void Latin(BassRun& r) {
    BeatPairs(r, BeatPairKind::kLatin);
}

// Indexed by type minus 1, so the order fixes the numbering: entry 19 is LongRiff and entry 20 is
// Custom, matching the header's constants.
constexpr BassGenerator kBassGenerators[kBassTypeCount] = {
    General,  MonoTone,    FifthCombination, Classical, Short, Blues,
    Melodic,  WalkingBass, Fusion,           HipHop,    Pops,  Tango,
    Slow,     Rockabilly,  Bossanova,        Latin,     Trans, DrumnBass,
    LongRiff, Custom,      SecondMonoTone,   Kecak,     Waltz,
};

}  // namespace

std::vector<BassRiffEntry> ReadStyleRiff(const std::uint8_t (&riff)[kRiffBytes]) {
    std::vector<BassRiffEntry> out;
    auto value = [](std::uint8_t b) { return b == 255 ? -1 : static_cast<int>(b); };
    // Reads whole triples only; it stops at a duration of 0 or 255.
    for (std::size_t i = 0; i + 2 < kRiffBytes; i += 3) {
        if (riff[i] == 0 || riff[i] == 255) break;
        BassRiffEntry e;
        e.steps = riff[i];
        e.code = value(riff[i + 1]);
        e.second = value(riff[i + 2]);
        if (e.code < -1 || e.code > 11) e.code = -2;
        if (e.second < -1 || e.second > 11) e.second = -2;
        out.push_back(e);
    }
    return out;
}

std::vector<BassRiffEntry> MakeBassRiff(MusicStyle& style) {
    // The lock is held from the draw through the store into style.riff.
    std::lock_guard<std::recursive_mutex> lock(StyleRecordMutex());
    int drawn[kRiffTableSize] = {};
    GenerateRandomRiff(drawn, style);
    // Target steps: in the triplet feel, 24 for 4/4 and 18 for 3/4, and 0 for other metres, which
    // stores an empty riff. In the straight feel, the bar's ticks divided by 12.
    const int target = style.basicBeat == 3 ? (style.timeSignature == kMetre44   ? 24
                                               : style.timeSignature == kMetre34 ? 18
                                                                                 : 0)
                                            : TicksPerBar(style.timeSignature) / 12;
    std::uint8_t bytes[kRiffBytes] = {};
    int total = 0;
    for (int i = 0; i + 2 < kRiffTableSize && drawn[i] > 0 && total < target; i += 3) {
        // The last triple is cut so the total lands on the target. Example: target 24 with draws
        // 8, 8, 10 gives 8, 8, 8.
        const int steps = std::min(drawn[i], target - total);
        total += steps;
        bytes[i] = static_cast<std::uint8_t>(steps);
        bytes[i + 1] = static_cast<std::uint8_t>(drawn[i + 1]);
        bytes[i + 2] = static_cast<std::uint8_t>(drawn[i + 2]);
    }
    // The bytes after the stored triples stay zero, so a later ReadStyleRiff stops there.
    std::copy(std::begin(bytes), std::end(bytes), std::begin(style.riff));
    return ReadStyleRiff(bytes);
}

void GenerateBassPattern(MusicStyle& style, int channel, ComposeTrackData& track, int type,
                         int density, ChordList chords) {
    // Types are 1-based, matching the table index plus 1.
    if (type < 1 || type > kBassTypeCount) {
        ShowErrorMessage(kBackingPatternError);
        return;
    }
    ChordWalk walk(style, channel, track, chords);
    BassRun run{walk, density, 0, 45, 0, {}};
    // An empty chord list leaves monoPitch at 0.
    if (const ChordRecord* first = walk.At(0)) run.monoPitch = first->bass;
    if (type == kBassTypeLongRiff) {
        run.riff = style.harmonyPattern == kFixedRiffHarmonyPattern ? ReadStyleRiff(style.riff)
                                                                    : MakeBassRiff(style);
    }
    const BassGenerator generator = kBassGenerators[type - 1];
    // The same run goes to every call, so its state carries from chord to chord as the walk
    // advances.
    walk.ForEachChord([&](ChordWalk&) { generator(run); });
}

void RenderBassPart(const Composition& composition, ComposeTrackData& track) {
    MusicStyle& style = composition.style;
    const int program = ResolveInstrumentGroup(style, style.voice[kPartBass], kPartBass);
    SetupChannel(style, track, kBassChannel, program, style.mix[kPartBass], 0,
                 composition.composer.outputType);
    track.AddNoteEvent(kBassChannel, GetLeadInTicks(style), 0, 0, 1);
    GenerateBassPattern(style, kBassChannel, track, style.bassPattern, style.density[kPartBass],
                        ComposeChords(composition));
    // Held to ten octaves (every pitch folds the same past them), so a
    // style's shift cannot overflow.
    const int octave = std::clamp(style.octave[kPartBass], -10, 10);
    if (octave != 0) track.Transpose(kBassChannel, 12 * octave);
    PadTrackEnd(track);
}

void BuildBassTrack(const Composition& composition, std::vector<ComposeTrackData*>& tracks,
                    int& count) {
    // With the bass voice unused, nothing is added and count is unchanged.
    if (composition.style.voice[kPartBass] == kVoiceNotUsed) return;
    // Heap-allocated; ownership passes to the caller through tracks.
    auto* track = new ComposeTrackData(note_mode::kLength, static_cast<int>(WorkBufferSize));
    RenderBassPart(composition, *track);
    tracks.push_back(track);
    ++count;
}
