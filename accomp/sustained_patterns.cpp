// Chords held as long notes: "Whole note" in its five forms and "Very Slow
// Stroke".
#include <algorithm>
#include <array>

#include "accomp/harmony_families.h"
#include "core/utilities.h"

namespace {

constexpr int kVelocity = 64;
constexpr int kSoftVelocity = 48;
// Style tempos above zero and below this count as fast, and Tremolo doubles its step under them.
constexpr int kFastTempo = 700000;  // microseconds per quarter note
constexpr int kSearchSpan = 12;
constexpr int kLowestSearched = 13;

// A basic beat of 3 switches the patterns to their triplet onsets and lengths.
bool Triplet(const ChordWalk& walk) {
    return walk.Style().basicBeat == 3;
}

// Pitches outside 1..127 are dropped silently, so an absent tone (0) or a transposition that
// leaves the MIDI range sounds nothing.
void Strike(ChordWalk& walk, int offset, int pitch, int velocity, int length) {
    if (pitch <= 0 || pitch > 127) return;
    walk.Note(offset, pitch, velocity, length);
}

// A 0 pitch stays 0, so shifting an absent chord tone never makes it a real note; a shift below 1
// is dropped later by Strike.
int Up(int pitch, int semitones) {
    return pitch > 0 ? pitch + semitones : 0;
}

// A restrike's velocity, a little either side of the first strike.
int RestrikeVelocity() {
    // The result is 69 minus the draw, so a draw of 5 gives 64, the same as the first strike.
    return kVelocity + 5 - RandomInRange(1, 15);
}

// Matches by pitch class and ignores tones of 0 or less; e.g. pitch 67 against a fifth of 55
// differs by 12 and counts.
bool IsChordTone(int pitch, const ChordRecord& c) {
    for (int tone : {int(c.root), int(c.third), int(c.fifth), int(c.seventh)})
        if (tone > 0 && (pitch - tone) % 12 == 0) return true;
    return false;
}

// The chord tone nearest the target (above it on a tie), looked for at most 12 semitones either
// way within 13..127; the target itself when there is none.
int NearestChordTone(int target, const ChordRecord& c) {
    // At d = 0 the target is tried twice; at each later distance the upper pitch is tried first.
    // E.g. target 62 over C, E and G: 62, 63 and 61 fail, then 64 is found at d = 2.
    for (int d = 0; d <= kSearchSpan; ++d)
        for (int p : {target + d, target - d})
            if (p >= kLowestSearched && p <= 127 && IsChordTone(p, c)) return p;
    return target;
}

// Fifth, third and root + 12, the three voices of the held forms.
std::array<int, 3> Three(const ChordRecord& c) {
    return {c.fifth, c.third, Up(c.root, 12)};
}

void StrikeAll(ChordWalk& w, int offset, const std::array<int, 3>& voices, int velocity,
               int length) {
    for (int p : voices)
        Strike(w, offset, p, velocity, length);
}

// d < 80.
void WholeNoteLow(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        // Chords of any length but one 384-tick bar either stay silent or hold their fifth until 8
        // ticks before their end.
        if (w.Length() != 384) {
            if (RandomInRange(1, 2) == 1) return;  // a silent note
            Strike(w, 0, c.fifth, kVelocity, w.Length() - 8);
            return;
        }
        // Broken form, 1 in 4: the first slot is 0, which Strike drops, so a quarter rest is
        // followed by third, fifth and root + 12 on the quarters at 96, 192 and 288.
        if (RandomInRange(1, 4) == 1) {
            const int broken[4] = {0, c.third, c.fifth, Up(c.root, 12)};
            for (int k = 0; k < 4; ++k)
                Strike(w, 96 * k, broken[k], kVelocity, 94);
            return;
        }
        // Root held, then the fifth placed so that it ends just before the bar line: 336 + 47 =
        // 383, or 288 + 94 = 382 in triplet time.
        Strike(w, 0, c.root, kVelocity, Triplet(walk) ? 280 : 328);
        Strike(w, Triplet(walk) ? 288 : 336, c.fifth, kVelocity, Triplet(walk) ? 94 : 47);
    });
}

// 100 <= d < 120.
void WholeNoteMiddle(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const std::array<int, 3> voices = Three(c);
        // Two bars: a soft strike, then a normal one on the second bar.
        if (w.Length() == 768) {
            StrikeAll(w, 0, voices, kSoftVelocity, 376);
            StrikeAll(w, 384, voices, kVelocity, 376);
        } else if (w.Length() == 384) {
            const bool triplet = Triplet(walk);
            StrikeAll(w, 0, voices, kVelocity, triplet ? 184 : 232);
            // After the held chord, the tones rise one at a time: at 240, 288 and 336 (47 ticks
            // each), or at 192, 256 and 320 (60 ticks each) in triplet time.
            const int exchanged[3] = {c.third, c.fifth, Up(c.root, 12)};
            for (int k = 0; k < 3; ++k)
                Strike(w, (triplet ? 192 : 240) + k * (triplet ? 64 : 48), exchanged[k], kVelocity,
                       triplet ? 60 : 47);
        } else {
            // Any other length is held as one chord until 8 ticks before its end.
            StrikeAll(w, 0, voices, kVelocity, w.Length() - 8);
        }
    });
}

// 80 <= d < 100: six voices rolled upward 3 ticks apart.
void WholeNoteRolled(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int six[6] = {c.fifth,         c.third,         Up(c.root, 12),
                            Up(c.fifth, 12), Up(c.third, 12), Up(c.root, 24)};
        // Voice v starts 3 * (v - from) ticks after at, so the voices from..to-1 sound in rising
        // order.
        const auto roll = [&](int at, int from, int to, int velocity, int length) {
            for (int v = from; v < to; ++v)
                Strike(w, at + 3 * (v - from), six[v], velocity, length);
        };
        const int L = w.Length();
        if (L == 768) {
            roll(0, 0, 6, kSoftVelocity, 376);
            roll(384, 0, 6, kVelocity, 376);
        } else if (L == 384) {
            const int upper = Triplet(walk) ? 192 : 240;
            // Half the time the lower three start at 0, 3 and 6 with a soft bass, and the upper
            // three at 24, 27 and 30, all held 352.
            if (RandomInRange(1, 2) == 1) {
                for (int v = 0; v < 3; ++v)
                    Strike(w, 3 * v, six[v], v == 0 ? kSoftVelocity : kVelocity, 352);
                roll(24, 3, 6, kVelocity, 352);
            } else {
                // Otherwise the bar is split: at 384 ticks outside triplet time, the lower three
                // are held 232 and the upper three start at 240, 243 and 246, held 136.
                roll(0, 0, 3, kVelocity, upper - 8);
                roll(upper, 3, 6, kVelocity, L - upper - 8);
            }
        } else {
            // Voices whose onset would pass the chord's end are left out.
            for (int v = 0; v < 6 && 3 * v < L; ++v)
                Strike(w, 3 * v, six[v], kVelocity, L - 8);
        }
    });
}

// 120 <= d < 160: the three voices held, then restruck.
void WholeNoteRestruck(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        std::array<int, 3> voices = Three(c);
        const bool triplet = Triplet(walk);
        if (w.Length() == 768) {
            StrikeAll(w, 0, voices, kSoftVelocity, 376);
            StrikeAll(w, 384, voices, kVelocity, 376);
        } else if (w.Length() == 384) {
            StrikeAll(w, 0, voices, kVelocity, triplet ? 184 : 232);
            const int from = triplet ? 192 : 240;
            const int step = triplet ? 64 : 48;
            const int length = triplet ? 60 : 47;
            // The first quarter of the chord list counts as early; e.g. with 16 chords, indices
            // 0..3. Early chords never swap voices and always take the three restrikes.
            const bool early = w.Index() * 4 < w.Count();
            // Swapping the first two voices puts the third first and the fifth second.
            if (!early && RandomInRange(1, 3) == 1) std::swap(voices[0], voices[1]);
            if (!early && RandomInRange(1, 2) == 1) {
                // The shorter figure: one restrike of an eighth.
                StrikeAll(w, from, voices, RestrikeVelocity(), length);
            } else {
                // RestrikeVelocity is drawn once for each StrikeAll call, so all three voices of
                // one restrike share the same velocity.
                for (int k = 0; k < 3; ++k)
                    StrikeAll(w, from + k * step, voices, RestrikeVelocity(), length);
            }
        } else {
            StrikeAll(w, 0, voices, kVelocity, w.Length() - 8);
        }
    });
}

// d >= 160: two chord tones alternating.
void Tremolo(ChordWalk& walk) {
    int step = Triplet(walk) ? 16 : 12;
    if (walk.Style().tempo > 0 && walk.Style().tempo < kFastTempo) step *= 2;
    // Carries each chord's first tone into the next chord, so the tremolo stays near where it was;
    // the first chord starts from its root.
    int previous = -1;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        if (previous < 0) previous = c.root;
        int first = NearestChordTone(previous, c);
        if (std::abs(first - previous) > kSearchSpan) first = previous;
        // The partner is the chord tone nearest to a whole tone above: from 60 over C, E and G the
        // search finds 64.
        const int second = NearestChordTone(first + 2, c);
        previous = first;
        int n = 0;
        // Even counts play the first tone and odd counts the second; every eighth note is at 42
        // and every other fourth note is soft.
        for (int at = 0; at < w.Length(); at += step, ++n) {
            int velocity = kVelocity;
            if (n % 8 == 7)
                velocity = 42;
            else if (n % 4 == 3)
                velocity = kSoftVelocity;
            // Each note lasts half a step and is cut at the chord's end.
            const int length = std::min(step / 2, w.Length() - at);
            Strike(w, at, n % 2 ? second : first, velocity, length);
        }
    });
}

void VerySlowStrokeCompound(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        int L = w.Length();
        int at = 0;
        // Lengths that are multiples of 288 are halved: at 576, the root two octaves down fills
        // 0..288, and the three upper tones, an octave down, start at 288 and last 280.
        if (L % 288 == 0) {
            L /= 2;
            Strike(w, 0, Up(c.root, -24), kVelocity, L);
            at = L;
        }
        for (int p : {c.third, c.seventh, c.fifth})
            Strike(w, at, Up(p, -12), kVelocity, L - 8);
    });
}

void VerySlowStroke(ChordWalk& walk, int density) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int bass = Up(c.root, -24);
        const auto upper = [&](int at, int velocity, int length) {
            for (int p : {c.third, c.seventh, c.fifth})
                Strike(w, at, Up(p, -12), velocity, length);
        };
        // Whole bars get a bass note then the upper tones on the second quarter; 576 ticks repeats
        // that figure on each half; 768 ticks strikes the upper tones on each bar.
        switch (w.Length()) {
            case 384:
                Strike(w, 0, bass, kVelocity, 88);
                upper(96, kVelocity, 280);
                return;
            case 576:
                Strike(w, 0, bass, kVelocity, 88);
                upper(96, kVelocity, 184);
                Strike(w, 288, bass, RestrikeVelocity(), 88);
                upper(384, RestrikeVelocity(), 184);
                return;
            case 768:
                upper(0, kVelocity, 376);
                upper(384, RestrikeVelocity(), 376);
                return;
            case 288:
                // From the ninth chord on, at density 120 or more, each of two 1-in-3 draws can
                // replace the plain held chord.
                if (w.Index() >= 8 && density >= 120) {
                    if (RandomInRange(1, 3) == 1) {
                        upper(0, kVelocity, 140);
                        upper(144, RestrikeVelocity(), 136);
                        return;
                    }
                    if (RandomInRange(1, 3) == 1) {
                        Strike(w, 0, bass, kVelocity, 92);
                        upper(96, RestrikeVelocity(), 92);
                        return;
                    }
                }
                upper(0, kVelocity, 280);
                return;
            default:
                upper(0, kVelocity, w.Length() - 8);
                return;
        }
    });
}

// "Whole Note High": per bar (384 ticks or what is left of the chord) at
// 1 in 4 a soft high seventh held for the bar, with the third and the fifth
// scooped into it; the scoops follow one another, so the second starts when
// the first one's bend has settled.
void WholeNoteHigh(ChordWalk& walk) {
    constexpr int kBar = 384;
    constexpr int kVelocityHigh = 21;
    constexpr int kBendStep = 2;
    constexpr int kScoopTicks = 5 * kBendStep;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        // The last step takes whatever is left of the chord, e.g. 192 ticks of a 576-tick chord.
        for (int at = 0; at < w.Length(); at += kBar) {
            const int bar = std::min(kBar, w.Length() - at);
            if (RandomInRange(1, 4) != 1) continue;
            Strike(w, at, Up(c.seventh, 24), kVelocityHigh, bar - 2);
            int scoopAt = at;
            for (int p : {Up(c.third, 36), Up(c.fifth, 24)}) {
                // A skipped scoop does not move scoopAt on; each scoop is given a length that
                // makes it end with the seventh, e.g. 382 ticks at 0, then 372 ticks at 10.
                if (p <= 0 || p > 127 || bar - 2 - (scoopAt - at) < 1) continue;
                w.Bend(ChordWalk::BendKind::kScoop, scoopAt, p, kVelocityHigh,
                       bar - 2 - (scoopAt - at), kBendStep);
                scoopAt += kScoopTicks;
            }
        }
    });
}

}  // namespace

bool GenerateSustainedPattern(ChordWalk& walk, int type, int variant, int density) {
    // Type 12 with any variant above 3 or below 0 falls to the rolled form; any type other than
    // 12, 16 or 53 writes nothing and returns false.
    switch (type) {
        case 12:
            switch (variant) {
                case 0:
                    Tremolo(walk);
                    break;
                case 1:
                    WholeNoteRestruck(walk);
                    break;
                case 2:
                    WholeNoteMiddle(walk);
                    break;
                case 3:
                    WholeNoteLow(walk);
                    break;
                default:
                    WholeNoteRolled(walk);
                    break;
            }
            return true;
        case 16:
            if (variant == 0)
                VerySlowStrokeCompound(walk);
            else
                VerySlowStroke(walk, density);
            return true;
        case 53:
            WholeNoteHigh(walk);
            return true;
        default:
            return false;
    }
}
