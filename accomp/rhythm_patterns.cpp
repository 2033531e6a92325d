// Short chord stabs, bass-and-chord alternations and dance rhythms: the
// figures written from the chord tones alone, and the entry point of the
// whole rhythm family.
#include <algorithm>

#include "accomp/harmony_families.h"
#include "accomp/harmony_track.h"
#include "accomp/rhythm_figure.h"
#include "compose/chord_weights.h"
#include "core/reporters.h"
#include "core/utilities.h"

namespace rhythm {

// Starts at 0, so until a composer stores 1 the last chord of "Rhythmical Techno" takes the held
// ending; it is read with load() on every last chord.
std::atomic<int> RhythmEndingFlag{0};

bool Triplet(const ChordWalk& walk) {
    return walk.Style().basicBeat == 3;
}
bool HasBass(const ChordWalk& walk) {
    return walk.Style().voice[kPartBass] != kVoiceNotUsed;
}
bool ThreeFour(const ChordWalk& walk) {
    return walk.Style().timeSignature == kMetre34;
}
// A count below 1 is raised to 1, so the range passed to RandomInRange never runs backwards.
bool OneIn(int n) {
    return RandomInRange(1, std::max(1, n)) == 1;
}

// Tries the pitch itself first (k = 0), so an already usable pitch comes back unchanged; then up
// to 12 further steps. For example, pitch 61 with step 1 tests 61, 62 and so on up to 73. The
// search stops at the first candidate outside 13..127 rather than skipping it, and it falls back
// to the original pitch.
int NextUsable(const MusicStyle& style, const ChordRecord& chord, int pitch, int step) {
    int p = pitch;
    for (int k = 0; k <= 12; ++k, p += step) {
        if (p < 13 || p > 127) break;
        if (IsPitchUsableOverChord(style, p, chord.code.text)) return p;
    }
    return pitch;
}

// A missing tone (0 or below) stays 0. For example, a fifth of 67 with by = 2 becomes 69 only when
// 69 is usable over the chord's code text.
int RaisedIfUsable(const MusicStyle& style, const ChordRecord& chord, int pitch, int by) {
    if (pitch <= 0) return 0;
    return IsPitchUsableOverChord(style, pitch + by, chord.code.text) ? pitch + by : pitch;
}

// Items are only collected here; nothing reaches the walk until Write runs, either called directly
// or from the destructor.
void Figure::Add(Item item) {
    items_.push_back(item);
}

void Figure::Hit(int offset, int pitch, int velocity, int length) {
    Add({offset, pitch, velocity, length, 0});
}

// k counts only the voices that sound, so each later voice starts `spread` ticks later and is held
// that much less. For example, {60, 0, 67} with spread 4 and length 92 gives 60 at offset for 92
// ticks and 67 at offset + 4 for 88 ticks, and both end together.
void Figure::Chord(int offset, std::initializer_list<int> pitches, int velocity, int length,
                   int spread) {
    int k = 0;
    for (int p : pitches) {
        if (p <= 0) continue;  // a missing voice takes no place in the spread
        Hit(offset + spread * k, p, velocity, length - spread * k);
        ++k;
    }
}

void Figure::BendFromBelow(int offset, int pitch, int velocity, int length) {
    Add({offset, pitch, velocity, length, 1});
}
void Figure::BendFromAbove(int offset, int pitch, int velocity, int length) {
    Add({offset, pitch, velocity, length, 2});
}
// The zero pitch does not get the rest dropped, because Write handles bend 3 before its pitch
// check; the length of 1 is never used.
void Figure::Rest(int offset) {
    Add({offset, 0, 0, 1, 3});
}

// items_ is cleared at the end, so an explicit Write followed by the destructor's Write emits each
// hit once. The sort compares offsets only, so hits at the same offset keep the order they were
// added in.
void Figure::Write() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.offset < b.offset; });
    const int L = walk_.Length();
    // A bend spans 8 ticks, and only notes longer than twice that (17 ticks or more) are bent.
    constexpr int kBendTime = 8;
    for (Item it : items_) {
        // Hits with a negative offset are dropped.
        if (it.offset < 0) continue;
        if (it.bend == 3) {
            // A rest at or past the chord's length is dropped.
            if (it.offset < L) walk_.Rest(it.offset);
            continue;
        }
        // This drops missing tones (0) and tones shifted out of range, such as a low tone lowered
        // by 24.
        if (it.pitch < 13 || it.pitch > 127) continue;
        // Nothing runs past its chord's end but the tune's ending.
        if (!walk_.IsLast()) it.length = std::min(it.length, L - it.offset);
        // Reached when the offset lies at or beyond the chord's end on a chord that is not last.
        if (it.length < 1) continue;
        const int velocity = std::clamp(it.velocity, 1, 127);
        // A note too short for its bend is played plain.
        if (it.bend == 0 || it.length <= 2 * kBendTime)
            walk_.Note(it.offset, it.pitch, velocity, it.length);
        else
            walk_.Bend(
                it.bend == 1 ? ChordWalk::BendKind::kFromBelow : ChordWalk::BendKind::kFromAbove,
                it.offset, it.pitch, velocity, it.length, kBendTime);
    }
    items_.clear();
}

namespace {

// "Spanish": fast three-note strums, or the triplet beat of fifth-and-root
// and third-and-root.
void Spanish(ChordWalk& walk, bool triplet) {
    // Each call gets its own Figure, and its destructor writes the chord's hits on every return
    // path, including the early returns.
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        Figure f(w);
        // Only pitches above 80 drop an octave; a missing tone (0) stays 0.
        auto low = [](int p) { return p > 80 ? p - 12 : p; };
        if (triplet) {
            // Only whole 96-tick beats are filled, and a shorter tail is silent. For example, L =
            // 384 gives beats at 0, 96, 192 and 288: fifth and root held 60, then third and root
            // at +64 held 28, ending at +92.
            for (int at = 0; at + 96 <= w.Length(); at += 96) {
                f.Chord(at, {low(c.fifth), low(c.root)}, 84, 60);
                f.Chord(at + 64, {low(c.third), low(c.root)}, 84, 28);
            }
            return;
        }
        // Cells are 12 ticks, with three overlapping 8-tick notes at 0, 3 and 6. In odd cells the
        // fifth is an octave lower and the order becomes root then third instead of third then
        // root. For example, a 96-tick chord holds 8 cells.
        for (int k = 0; 12 * (k + 1) <= w.Length(); ++k) {
            const int fifth = k % 2 ? Shift(c.fifth, -12) : c.fifth;
            const int a = k % 2 ? c.root : c.third;
            const int b = k % 2 ? c.third : c.root;
            f.Hit(12 * k, low(fifth), 84, 8);
            f.Hit(12 * k + 3, low(a), 84, 8);
            f.Hit(12 * k + 6, low(b), 84, 8);
        }
    });
}

// "Hip hop": a low fifth and root held, and a pair of roots before the
// chord's end.
void HipHop(ChordWalk& walk, bool triplet) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        // The fifth goes two octaves down in triplet feel or when it is at least 70, else one
        // octave. For example, a straight fifth of 67 gives 55, and 72 gives 48.
        const int F = Shift(c.fifth, triplet || c.fifth >= 70 ? -24 : -12);
        const int R = Shift(c.root, -12);
        Figure f(w);
        const int gap = triplet ? 32 : 24;
        const int pairLength = triplet ? 30 : 23;
        // Chords shorter than 192 ticks get only the low pair, held for half the chord.
        if (L < 192) {
            f.Chord(0, {F, R}, 64, L / 2);
            return;
        }
        const bool bar = L == 384 || L == 768;
        if (bar) {
            // The fifth is softer (44) than the root (64) and both are held together; triplet feel
            // holds them longer.
            f.Hit(0, F, 44, triplet ? 152 : 136);
            f.Hit(0, R, 64, triplet ? 152 : 136);
        } else {
            f.Chord(0, {F, R}, 64, triplet ? 64 : 96);
        }
        // For example, a straight bar of 384 puts the pair at 336 and 360, and 360 + 23 ends at
        // 383. A straight 192-tick chord uses 192 - 48 = 144 and 168. A triplet bar uses 320 and
        // 352, held 30.
        const int pair = bar ? L - 2 * gap : L - (triplet ? 64 : 48);
        f.Hit(pair, R, 49, pairLength);
        f.Hit(pair + gap, R, 49, pairLength);
    });
}

// "Rhythmical Techno".
void RhythmicalTechno(ChordWalk& walk, bool triplet, int density) {
    // Ticks per bar of the style's metre; the held ending below starts this far into the last
    // chord.
    const int bar = TicksPerBar(walk.Style().timeSignature);
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        if (triplet) {
            // A stroke every 32 ticks, each softened by its own random draw; Write cuts the last
            // stroke at the chord's end.
            for (int at = 0; at < L; at += 32)
                f.Chord(at, {c.third, c.fifth, Shift(c.root, 12)}, 64 - RandomInRange(1, 30), 24);
            return;
        }
        // The stab voices are held 24, 26 and 28: each two ticks later and
        // two ticks longer than the one before.
        auto stabCell = [&] {
            // One cell every 48 ticks, with one random velocity shared by the three voices of a
            // cell.
            for (int at = 0; at < L; at += 48) {
                const int v = 44 + RandomInRange(1, 40);
                f.Hit(at, Shift(c.root, -12), v, 24);
                f.Hit(at + 2, Shift(c.third, -12), v, 26);
                f.Hit(at + 4, Shift(c.fifth, -12), v, 28);
            }
        };
        // The ending applies only when the walk has more than one chord; a single chord plays the
        // normal figure.
        if (w.IsLast() && w.Count() > 1) {
            if (RhythmEndingFlag.load() == 1) {
                stabCell();
                return;
            }
            const int v = 54 + RandomInRange(1, 20);
            // The four voices start 4 ticks apart and shrink by 4 ticks, so all end at bar + 192.
            // Write keeps these lengths on the last chord, so they may sound past the chord's
            // length.
            f.Hit(bar, Shift(c.bass, 2), v, 188);
            f.Hit(bar + 4, c.third, v, 184);
            f.Hit(bar + 8, c.fifth, v, 180);
            f.Hit(bar + 12, Shift(c.third, 15), 49 + RandomInRange(1, 20), 176);
            return;
        }
        // The beat figure needs whole beats. Its chance is 1 in 10 - density / 20 (integer
        // division). For example, density 0 gives 1 in 10, density 100 gives 1 in 5, and from 180
        // up OneIn's floor of 1 makes it certain.
        const bool wholeBeats = L % 96 == 0;
        if (!wholeBeats || !OneIn(10 - density / 20)) {
            stabCell();
            return;
        }
        const int spread = OneIn(2) ? 4 : 0;
        // At most four beats are written, so an eight-beat chord leaves its second bar empty.
        const int beats = std::min(4, L / 96);
        for (int b = 0; b < beats; ++b) {
            const int at = 96 * b;
            int top = 0;
            // The top voice is chosen by the beat's place. Beat 0 takes the bass two octaves up.
            // Beat 2 takes the fifth, raised a whole tone when usable (plain in 3/4). Odd beats
            // take the seventh.
            if (b == 0) top = Shift(c.bass, 24);
            if (b == 2) top = ThreeFour(walk) ? c.fifth : RaisedIfUsable(walk.Style(), c, c.fifth, 2);
            if (b % 2 == 1) top = c.seventh;
            // With no top voice the whole beat, third and fifth included, becomes a rest.
            if (top <= 0) {
                f.Rest(at);
                continue;
            }
            const int v = 64 + RandomInRange(1, 20);
            f.Hit(at, c.third, v, 92);
            f.Hit(at + spread, c.fifth, v, 92 - spread);
            // Only even beats may bend, at 1 in 7; their length of 84 or 92 is long enough for
            // Write to bend.
            if (b % 2 == 0 && OneIn(7))
                f.BendFromBelow(at + 2 * spread, top, v, 92 - 2 * spread);
            else
                f.Hit(at + 2 * spread, top, v, 92 - 2 * spread);
        }
    });
}

// "Rap Techno": the first thirteen chords silent, then silent at 1 in 2.
void RapTechno(ChordWalk& walk, bool triplet) {
    // The count runs across the whole walk. Once it reaches 13, later silences still add to it,
    // but only the 1-in-2 draw decides.
    int silent = 0;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        if (silent < 13 || OneIn(2)) {
            ++silent;
            f.Rest(0);
            return;
        }
        const std::initializer_list<int> voices = {c.fifth, c.third, Shift(c.root, 12)};
        // For example, a straight bar holds 0..40 and then 48..376; a triplet bar holds 0..24 and
        // then 32..376. Both end 8 ticks before the bar.
        if (L == 384) {
            f.Chord(0, voices, 64, triplet ? 24 : 40);
            f.Chord(triplet ? 32 : 48, voices, 64, triplet ? 344 : 328);
            return;
        }
        // On a chord of 8 ticks or less the length is 0 or below, and Write drops it.
        f.Chord(0, voices, 64, L - 8);
    });
}

// "Tango 1": a four-step cycle on units of a beat (half a beat in 3/4),
// and a closing figure on the last chord of a block.
void TangoOne(ChordWalk& walk, const NoteList* labels) {
    // One step is a beat in 4/4, or half a beat (48) in 3/4.
    const int unit = ThreeFour(walk) ? 48 : 96;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const int i = w.Index();
        // Without labels every chord closes a block. With labels, a chord closes one when its
        // label or the next one is missing, or when their first characters differ.
        bool blockEnd = true;
        if (labels) {
            const NoteEvent* here = LabelAt(*labels, i);
            const NoteEvent* next = LabelAt(*labels, i + 1);
            blockEnd = !here || !next || here->label[0] != next->label[0];
        }
        if (L % 96 != 0) blockEnd = true;
        Figure f(w);
        // For example, a 384-tick chord in 4/4 has 4 steps of 96.
        const int steps = L / unit;
        for (int k = 0; k < steps; ++k) {
            const int at = k * unit;
            const int place = k % 4;
            if (blockEnd) {
                // At a block's end, steps 0..2 are 12-tick strokes, with the first accented at 64
                // and the others at 44.
                if (place < 3) {
                    f.Chord(at, {c.third, c.fifth, c.root}, place == 0 ? 64 : 44, 12);
                    continue;
                }
                f.Chord(at, {c.third, c.fifth, c.root}, 34, 12);
                // For example, in 4/4 the late chord sits at +54 and is held 96 - 54 - 2 = 40, so
                // the root bends. In 3/4 it sits at +42 and is held 4 ticks, so Write plays the
                // root plain.
                const int late = at + (ThreeFour(walk) ? 42 : 54);
                const int held = unit - (late - at) - 2;
                f.Chord(late, {c.third, c.fifth}, 64, held);
                f.BendFromAbove(late, c.root, 64, held);
                continue;
            }
            // Within a block only steps 1 and 2 sound: a full-step chord, then a 20-tick stroke
            // with the root an octave up. Steps 0 and 3 stay silent.
            if (place == 1) f.Chord(at, {c.third, c.fifth, c.root}, 64, unit);
            if (place == 2) f.Chord(at, {c.third, c.fifth, Shift(c.root, 12)}, 64, 20);
        }
    });
}

// "Tango 2": an eight-step line on bar chords, its fifth raised a semitone
// where a fill falls in while the melody is quiet.
void TangoTwo(ChordWalk& walk, bool triplet, const NoteList* melody, const NoteList* labels) {
    struct Step {
        int tone;  // 1 root, 3 third, 5 fifth, 7 seventh
        int velocity;
    };
    // Eight steps of 48 ticks fill exactly one 384-tick bar.
    static constexpr Step kLine[8] = {{7, 64}, {5, 44}, {3, 54}, {5, 44},
                                      {7, 64}, {5, 44}, {1, 54}, {5, 44}};
    // Index 5 is the fifth at tick 240, the one step a fill raises.
    constexpr int kRaisedStep = 5;
    constexpr int kQuietMelody = 3;  // fewer melody notes than this under a chord
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        // Each whole beat plays the root at its start and, at +64, the fifth on even beats or the
        // third on odd ones.
        if (triplet) {
            for (int at = 0; at + 96 <= L; at += 96) {
                f.Hit(at, c.root, 64, 20);
                f.Hit(at + 64, (at / 96) % 2 ? c.third : c.fifth, 44, 30);
            }
            return;
        }
        // Chords other than a bar hold third, fifth and seventh to 8 ticks before the end; a
        // missing seventh is dropped by Chord.
        if (L != 384) {
            f.Chord(0, {c.third, c.fifth, c.seventh}, 54, L - 8);
            return;
        }
        // The chord's absolute start and end are narrowed to int for the melody window count.
        const long long start = w.ChordStart();
        const int busy = melody ? melody->CountNotesInWindow(static_cast<int>(start),
                                                             static_cast<int>(start + L))
                                : 0;
        // Here a missing label counts as no block end, unlike in TangoOne.
        bool blockEnd = false;
        if (labels) {
            const NoteEvent* here = LabelAt(*labels, w.Index());
            const NoteEvent* next = LabelAt(*labels, w.Index() + 1);
            blockEnd = here && next && here->label[0] != next->label[0];
        }
        // A fill needs a quiet melody (fewer than 3 notes under the chord), and either a block end
        // or, in the walk's second half, a 1-in-4 draw.
        const bool fill = busy < kQuietMelody && (blockEnd || (!w.InFirstHalf() && OneIn(4)));
        // Major when the third lies 4 semitones above the root, for example root 60 with third 64.
        const bool major = c.root && c.third - c.root == 4;
        for (int k = 0; k < 8; ++k) {
            const Step& s = kLine[k];
            // The "7" steps fall back to the root an octave up when the chord has no seventh.
            int pitch = s.tone == 7   ? (c.seventh ? c.seventh : Shift(c.root, 12))
                        : s.tone == 5 ? c.fifth
                        : s.tone == 3 ? c.third
                                      : c.root;
            // For example, a fifth of 67 becomes 68 on that step.
            if (k == kRaisedStep && fill && major) pitch = Shift(pitch, 1);
            f.Hit(48 * k, pitch, s.velocity, 40);
        }
    });
}

// "Accent": dense beats of low third and root with ghost strokes, or a
// sparse root-and-third figure.
void Accent(ChordWalk& walk, bool dense) {
    const bool triplet = Triplet(walk);
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const int lowThird = Shift(c.third, -12);
        Figure f(w);
        // The sparse form puts the root on each beat and the low third on its off-eighth, both 15
        // ticks long.
        if (!dense) {
            for (int at = 0; at + 96 <= L; at += 96) {
                f.Hit(at, c.root, 64, 15);
                f.Hit(at + 48, lowThird, 54, 15);
            }
            return;
        }
        // A chord that is not whole beats gets one root, bent from above and held to 8 ticks
        // before the end.
        if (L % 96 != 0) {
            f.BendFromAbove(0, c.root, 64, L - 8);
            return;
        }
        // Each beat is split into 4 parts of 24 ticks, or 3 of 32 in triplet feel; strokes last
        // sub - 2 ticks.
        const int subs = triplet ? 3 : 4;
        const int sub = 96 / subs;
        for (int b = 0; b < L / 96; ++b) {
            const int at = 96 * b;
            for (int s = 0; s < subs; ++s) {
                const int t = at + s * sub;
                int velocity = 0;
                // The beat's place in a four-beat cycle picks its pattern. Place 0 has ghost
                // strokes (32) on sub-beats 1 and 2 and a 64 accent or silence on the others.
                // Place 2 has ghosts, then a 74 low third alone on its last sub-beat. Places 1 and
                // 3 are silent half the time, else 64 at 1 in 3 or 44.
                switch (b % 4) {
                    case 0:
                        velocity = s == 1 || s == 2 ? 32 : (OneIn(2) ? 64 : 0);
                        break;
                    case 2:
                        if (s == subs - 1) {
                            f.Hit(t, lowThird, 74, sub - 2);
                            continue;
                        }
                        velocity = 32;
                        break;
                    default:
                        velocity = OneIn(2) ? (OneIn(3) ? 64 : 44) : 0;
                        break;
                }
                if (velocity > 0) f.Chord(t, {lowThird, c.root}, velocity, sub - 2);
            }
        }
    });
}

// "Bossa Nova".
void BossaNova(ChordWalk& walk) {
    const bool triplet = Triplet(walk);
    constexpr int v = 84;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        // The last chord holds seventh, third and root to 15 ticks before its end; a missing
        // seventh is dropped.
        if (w.IsLast()) {
            f.Chord(0, {c.seventh, c.third, c.root}, v, L - 15);
            return;
        }
        // Ten semitones below the fifth, a whole tone above its lower octave.
        const int low = Shift(c.fifth, -10);
        if (L == 384 || L == 768) {
            // Straight: hits at 0, 168, 216, 264, 288 and 312, the last held 67 to 379. Triplet:
            // 0, 160, 224, 256, 288 and 320, the last held 59 to 379. Either way each bar ends 5
            // ticks early.
            for (int at = 0; at < L; at += 384) {
                f.Chord(at, {low, c.third, c.root}, v, triplet ? 155 : 163);
                int t = at + (triplet ? 160 : 168);
                f.Chord(t, {low, c.third}, v, triplet ? 59 : 43);
                t += triplet ? 64 : 48;
                f.Chord(t, {c.fifth, c.root}, v, triplet ? 27 : 43);
                t += triplet ? 32 : 48;
                f.Hit(t, c.seventh, v, triplet ? 27 : 19);
                t += triplet ? 32 : 24;
                f.Hit(t, Shift(c.root, 12), v, triplet ? 27 : 19);
                t += triplet ? 32 : 24;
                f.Hit(t, Shift(c.fifth, 14), v, triplet ? 59 : 67);
            }
            return;
        }
        // Other lengths play the bass on each beat and the chord on its off-beat; a part-beat tail
        // gets one bass held to 2 ticks before the end.
        const int beats = L / 96;
        for (int b = 0; b < beats; ++b) {
            f.Hit(96 * b, c.bass, v, triplet ? 62 : 46);
            f.Chord(96 * b + (triplet ? 64 : 48), {c.third, c.root, c.seventh}, v,
                    triplet ? 17 : 33);
        }
        if (L % 96) f.Hit(96 * beats, c.bass, v, L % 96 - 2);
    });
}

// "Latin": the low third-and-fifth pair on a bar figure that alternates
// from one bar chord to the next.
void Latin(ChordWalk& walk, bool triplet) {
    struct Strike {
        int at;
        int length;
    };
    // Strikes in ticks from the bar's start: A sounds at 0, 96, 240 and 336; B at 0, 144 and 240.
    static constexpr Strike kBarA[] = {{0, 26}, {96, 134}, {240, 26}, {336, 38}};
    static constexpr Strike kBarB[] = {{0, 134}, {144, 26}, {240, 26}};
    // Shared across the walk and flipped once per bar-length chord, so a 768-tick chord repeats
    // the same figure in both its bars.
    bool second = false;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const std::initializer_list<int> pair = {Shift(c.third, -12), Shift(c.fifth, -12)};
        Figure f(w);
        if (triplet) {
            f.Chord(0, pair, 64, L - 2);
            return;
        }
        if (L == 192) {
            if (OneIn(2)) {
                // Held to 10 ticks before the next chord.
                f.Chord(48, pair, 64, 134);
            } else {
                // The other half-bar form: two 38-tick strokes, on the beat and on the off-eighth.
                f.Chord(0, pair, 64, 38);
                f.Chord(48, pair, 64, 38);
            }
            return;
        }
        if (L == 384 || L == 768) {
            for (int at = 0; at < L; at += 384) {
                if (second)
                    for (const Strike& s : kBarB)
                        f.Chord(at + s.at, pair, 64, s.length);
                else
                    for (const Strike& s : kBarA)
                        f.Chord(at + s.at, pair, 64, s.length);
            }
            second = !second;
            return;
        }
        // Any other length holds the low pair to 2 ticks before the end.
        f.Chord(0, pair, 64, L - 2);
    });
}

// "Rhythmic Latin".
void RhythmicLatin(ChordWalk& walk, bool triplet) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const int lowThird = Shift(c.third, -12);
        const int lowFifth = Shift(c.fifth, -12);
        const int lowRoot = Shift(c.root, -12);
        Figure f(w);
        const bool barChord = L == 384 || L == 768;
        // Triplet feel works in 192-tick cells, so it covers half-bar chords too. It has strokes
        // at 0, 64, 96 and 160, and the random forms split the first and third strokes into two
        // single notes 32 apart.
        if (triplet && (barChord || L == 192)) {
            for (int at = 0; at < L; at += 192) {
                if (OneIn(3)) {
                    f.Hit(at, Shift(c.root, 2), 64, 30);
                    f.Hit(at + 32, c.fifth, 64, 30);
                } else {
                    f.Chord(at, {lowRoot, lowFifth}, 64, 62);
                }
                f.Chord(at + 64, {Shift(c.root, 2), lowThird}, 64, 30);
                if (OneIn(2)) {
                    f.Chord(at + 96, {lowRoot, lowFifth}, 64, 62);
                } else {
                    f.Hit(at + 96, lowFifth, 64, 30);
                    f.Hit(at + 128, c.fifth, 64, 30);
                }
                f.Chord(at + 160, {c.root, lowThird}, 64, 30);
            }
            return;
        }
        // A 192-tick chord stops after the first two hits. A bar plays hits at 0, 48, 120, 168,
        // 192 and 240, the last ending at 286, with the rest of the bar silent.
        if (barChord || L == 192) {
            for (int at = 0; at < L; at += 384) {
                // The short figure: fifth, then root.
                f.Hit(at, c.fifth, 64, 22);
                f.Hit(at + 48, c.root, 64, 22);
                if (L == 192) break;
                f.Hit(at + 120, c.root, 64, 22);
                f.Hit(at + 168, c.fifth, 64, 22);
                f.Hit(at + 192, c.fifth, 64, 46);
                f.Hit(at + 240, c.root, 64, 46);
            }
            return;
        }
        // Any other length holds the low third and fifth to 2 ticks before the end.
        f.Chord(0, {lowThird, lowFifth}, 64, L - 2);
    });
}

// "Borero": the fifth on an eighteen-step cell.
void Borero(ChordWalk& walk) {
    // 18 steps of 24 ticks span 432 ticks (288 in triplet feel), so the cell does not line up with
    // bars.
    static constexpr bool kCell[18] = {1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0};
    const int step = Triplet(walk) ? 16 : 24;
    const int length = Triplet(walk) ? 14 : 22;
    walk.ForEachChord([&](ChordWalk& w) {
        Figure f(w);
        // j restarts at 0 for each chord, so the cell starts again on every chord, and only whole
        // steps that fit are played.
        for (int j = 0; (j + 1) * step <= w.Length(); ++j)
            if (kCell[j % 18]) f.Hit(j * step, w.Chord().fifth, 64, length);
    });
}

// "Cha Cha Cha": octave pairs on a sixteen-position grid of eighths. In
// triplet feel the finished track drops its rests and is shuffled.
void ChaChaCha(ChordWalk& walk, bool triplet) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        Figure f(w);
        // Drawn once per chord. In this form only places 2..4 sound: the fifth an octave up,
        // together with the root raised 26 semitones.
        const bool high = OneIn(6);
        // 16 places of 48 ticks span 768 ticks, and the grid restarts on each chord.
        for (int j = 0; (j + 1) * 48 <= w.Length(); ++j) {
            const int at = 48 * j;
            const int place = j % 16;
            if (high) {
                if (place >= 2 && place <= 4) {
                    f.Hit(at, Shift(c.fifth, 12), 84, 15);
                    f.Hit(at, Shift(c.root, 26), 64, 15);
                }
                continue;
            }
            int a = 0;
            int b = 0;
            switch (place) {
                case 0:
                case 2:
                case 9:
                    a = Shift(c.root, 12);
                    b = c.root;
                    break;
                case 3:
                case 12:
                case 13:
                    a = c.seventh;
                    b = Shift(c.seventh, -12);
                    break;
                case 5:
                    a = Shift(c.fifth, 2);
                    b = Shift(c.fifth, -10);
                    break;
                case 7:
                case 11:
                case 14:
                    a = c.fifth;
                    b = Shift(c.fifth, -12);
                    break;
                case 10:
                    a = Shift(c.root, 14);
                    b = Shift(c.root, 2);
                    break;
                // Places 1, 4, 6, 8 and 15 are rests.
                default:
                    f.Rest(at);
                    continue;
            }
            f.Chord(at, {a, b}, 64, 15);
        }
    });
    // This runs once, after every chord's Figure has been written. It removes the rests first and
    // then shuffles the whole track.
    if (triplet) {
        walk.Track().RemoveRestNotes();
        walk.Track().QuantizeShuffle(96);
    }
}

// "Flamenco": groups of four chords in chord, arpeggio or silent mode.
void Flamenco(ChordWalk& walk) {
    const bool triplet = Triplet(walk);
    const int step = triplet ? 32 : 48;
    const int bar = TicksPerBar(walk.Style().timeSignature);
    // Mode and base persist across chords and are redrawn only on every fourth chord index.
    enum class Mode { kChord, kArpeggio, kSilent };
    Mode mode = Mode::kChord;
    int base = 60;
    // Moves a tone's pitch class into the octave starting at b, keeping 0 for a missing tone. For
    // example, 55 with b = 60 gives 67, and with b = 48 gives 55.
    auto at60 = [](int p, int b) { return p > 0 ? b + p % 12 : 0; };
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        // At indices 0, 4, 8 and so on: arpeggio at 1 in 4; otherwise silent at 1 in 6, else
        // chord.
        if (w.Index() % 4 == 0) {
            if (OneIn(4)) {
                mode = Mode::kArpeggio;
                base = OneIn(2) ? 48 : 60;
            } else {
                mode = OneIn(6) ? Mode::kSilent : Mode::kChord;
            }
        }
        Figure f(w);
        // Chord mode always uses the octave from 60, whatever base the last arpeggio draw left.
        const int root = at60(c.root, 60);
        const int third = at60(c.third, 60);
        const int fifth = at60(c.fifth, 60);
        if (mode == Mode::kSilent) {
            f.Rest(0);
            return;
        }
        if (mode == Mode::kChord) {
            if (L >= 384 && OneIn(5)) {
                // Rasgueado: eight strokes, the root answering each, then
                // the chord held to the end.
                const int close = L - 96;
                f.Hit(0, root, 64, 31);
                for (int k = 0; k < 8; ++k) {
                    const int t = 32 + 32 * k;
                    // Stops the strokes before an answering root would reach close, so each
                    // answering root shares its tick with the next stroke. With L = 768, close is
                    // 672 and all eight strokes fit.
                    if (t + 32 >= close) break;
                    f.Chord(t, {third, fifth}, 64, 31);
                    f.Hit(t + 32, root, 64, 31);
                }
                f.Chord(close, {root, third, fifth}, 64, 95);
                return;
            }
            // An eight-step cycle: root at 0, root an octave lower at 3, third at 5 and 6, fifth
            // at 7; the other steps are silent.
            for (int j = 0; (j + 1) * step <= L; ++j) {
                const int at = j * step;
                switch (j % 8) {
                    case 0:
                        f.Hit(at, root, 64, step - 1);
                        break;
                    case 3:
                        f.Hit(at, at60(c.root, 48), 64, step - 1);
                        break;
                    case 5:
                    case 6:
                        f.Hit(at, third, 64, step - 1);
                        break;
                    case 7:
                        f.Hit(at, fifth, 64, step - 1);
                        break;
                    default:
                        break;
                }
            }
            return;
        }
        // Arpeggio mode, 1 in 3 on chords that are whole bars: root, third and fifth cycle every
        // 32 ticks in either feel, at the base octave.
        if (OneIn(3) && L % bar == 0) {
            const int cycle[3] = {at60(c.root, base), at60(c.third, base), at60(c.fifth, base)};
            for (int k = 0; (k + 1) * 32 <= L; ++k)
                f.Hit(32 * k, cycle[k % 3], 64, 31);
            return;
        }
        // Otherwise the tone comes from the step's place: places 1, 4 and 7 take the third, 2 and
        // 5 the root, and the rest the fifth.
        for (int j = 0; (j + 1) * step <= L; ++j) {
            const int place = j % 8;
            const int tone = place == 1 || place == 4 || place == 7 ? c.third
                             : place == 2 || place == 5             ? c.root
                                                                    : c.fifth;
            f.Hit(j * step, at60(tone, base), 64, step - 1);
        }
    });
}

// "Waltz": low triads, on 144-tick units in the slow 3/4 form, else beat
// by beat with eighth and held-chord variations.
void Waltz(ChordWalk& walk, int variant) {
    const bool triplet = Triplet(walk);
    // Counts beats across the whole walk for the beat-by-beat form below.
    int beat = 0;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const std::initializer_list<int> low = {Shift(c.third, -12), Shift(c.fifth, -12),
                                                Shift(c.root, -12)};
        Figure f(w);
        if (variant == 0) {
            // In the slow form, a chord that is not a whole number of 144-tick units gets one low
            // triad held for half its length.
            if (L % 144 != 0) {
                f.Chord(0, low, 64, L / 2);
                return;
            }
            for (int at = 0; at < L; at += 144) {
                // In the walk's second half, at 1 in 6, a unit splits into a 48-tick triad and a
                // 24-tick one at +96; otherwise one triad is held 72.
                if (!w.InFirstHalf() && OneIn(6)) {
                    f.Chord(at, low, 64, 48);
                    f.Chord(at + 96, low, 64, 24);
                } else {
                    f.Chord(at, low, 64, 72);
                }
            }
            return;
        }
        const int i = w.Index();
        // Straight feel, odd chord index, at 1 in 4: on an eighth grid, places 0, 1, 2 and 4 of
        // each eight sound, each 47 ticks.
        if (!triplet && i % 2 == 1 && OneIn(4)) {
            for (int j = 0; (j + 1) * 48 <= L; ++j)
                if (j % 8 <= 2 || j % 8 == 4) f.Chord(48 * j, low, 64, 47);
            return;
        }
        // Chord indices 3, 7 and so on, at 1 in 3: one triad held for half the chord.
        if (i % 4 == 3 && OneIn(3)) {
            f.Chord(0, low, 64, L / 2);
            return;
        }
        // The counter counts every beat of the walk, part beats included, so every fourth beat of
        // the walk is silent whatever the chord boundaries. For example, a 384-tick chord starting
        // at beat 0 sounds at 96, 192 and 288. A part beat is held span - 1.
        for (int at = 0; at < L; at += 96, ++beat) {
            const int span = std::min(96, L - at);
            if (beat % 4 == 0) continue;
            f.Chord(at, low, 64, span < 96 ? span - 1 : 47);
        }
    });
}

// Type 60: a twelve-step bass-and-chord cycle that runs on across chords.
void BassChordCycle(ChordWalk& walk) {
    const int step = Triplet(walk) ? 32 : 48;
    // Runs on across chords, so a chord picks up the cycle where the previous one stopped.
    int position = 0;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        // The rest of an uneven chord passes as silence.
        if (L % step != 0) ShowErrorMessage(kBeatError);
        Figure f(w);
        const std::initializer_list<int> chord = {c.fifth, c.third, Shift(c.seventh, -12)};
        // Only whole steps are played, and the position advances once per step.
        for (int j = 0; j < L / step; ++j, position = (position + 1) % 12) {
            const int at = j * step;
            // Places 0, 3 and 10 play the low root, 6 the low fifth, and 1 and 5 the chord. Place
            // 8 holds the chord over place 9 too, and places 2, 4, 7 and 11 are silent. In
            // straight feel 12 steps span 576 ticks.
            switch (position) {
                case 0:
                case 3:
                case 10:
                    f.Hit(at, Shift(c.root, -12), 64, step - 1);
                    break;
                case 6:
                    f.Hit(at, Shift(c.fifth, -12), 64, step - 1);
                    break;
                case 1:
                case 5:
                    f.Chord(at, chord, 64, step - 1);
                    break;
                case 8:
                    f.Chord(at, chord, 64, 2 * step - 1);
                    break;
                default:
                    break;
            }
        }
    });
}

// Voices 24..31 count as guitar, which makes JazzWaltz strum its comp.
bool IsGuitar(int instrument) {
    return instrument >= 24 && instrument <= 31;
}

// "Jazz Waltz": a four-voice comp per beat, voiced by the beat's place.
void JazzWaltz(ChordWalk& walk) {
    const bool triplet = Triplet(walk);
    // The channel is clamped into the style's part slots, so it always indexes voice[] within
    // range.
    const int part = std::clamp(walk.Channel(), 0, kStylePartSlots - 1);
    const bool guitar = IsGuitar(walk.Style().voice[part]);
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        // A chord that is not whole beats plays, half the time, one fifth held to 8 ticks before
        // the end; otherwise nothing.
        if (L % 96 != 0) {
            if (OneIn(2)) f.Hit(0, c.fifth, 64, L - 8);
            return;
        }
        const int beats = L / 96;
        // The ending treatment applies only to a last chord of 4 or 8 beats.
        const bool lastFour = w.IsLast() && (beats == 4 || beats == 8);
        for (int b = 0; b < beats; ++b) {
            const int place = b % 4;
            const int at = 96 * b;
            const int lowThird = Shift(c.third, -12);
            const int lowFifth = Shift(c.fifth, -12);
            int voices[4] = {lowThird, lowFifth, 0, 0};
            switch (place) {
                case 0:
                    voices[2] = c.root;
                    voices[3] = Shift(c.root, -12);
                    break;
                case 1:
                    voices[2] = c.root;
                    voices[3] = OneIn(2) ? c.seventh : Shift(c.root, -12);
                    break;
                case 2:
                    voices[2] = Shift(c.seventh, -12);
                    voices[3] = OneIn(2) ? c.third : c.root;
                    break;
                default:
                    voices[2] = Shift(c.seventh, -12);
                    voices[3] = c.root;
                    break;
            }
            int comp[4];
            int n = 0;
            for (int p : voices) {
                if (p <= 0) continue;
                // Each voice is folded down by octaves below 68. For example, 72 becomes 60 and 79
                // becomes 67.
                while (p >= 68)
                    p -= 12;
                // Pitches that coincide after folding are kept once. For example, root 72 and its
                // lower octave 60 both give 60.
                if (n == 4 || std::find(comp, comp + n, p) != comp + n) continue;
                // Kept in rising order as it is filled.
                int i = n++;
                for (; i > 0 && comp[i - 1] > p; --i)
                    comp[i] = comp[i - 1];
                comp[i] = p;
            }
            // Places 0 and 2 hold 24 ticks and 1 and 3 hold 12; place 0 sometimes holds 32 and
            // place 3 sometimes 19.
            int length = place % 2 == 0 ? 24 : 12;
            if (place == 0 && OneIn(2)) length = 32;
            if (place == 3 && OneIn(2)) length = 19;
            // On the ending, the second-to-last beat is held 88 and the last beat is left silent.
            const bool endingBeat = lastFour && (b == beats - 2 || b == beats - 1);
            if (endingBeat && b == beats - 1) continue;
            if (endingBeat) length = 88;
            // Because comp rises, a guitar strums upward, 4 ticks apart on places 0 and 2 and 2
            // apart on places 1 and 3.
            const int spread = guitar ? (place % 2 == 0 ? 4 : 2) : 0;
            // In triplet feel, in the walk's last third, at 1 in 6, each voice repeats at +64 with
            // velocity 64 * 2 / 3 = 42.
            const bool twice = triplet && w.InLastThird() && OneIn(6) && !endingBeat;
            for (int k = 0; k < n; ++k) {
                f.Hit(at + spread * k, comp[k], 64, length);
                if (twice) f.Hit(at + 64 + spread * k, comp[k], 64 * 2 / 3, length);
            }
        }
    });
}

}  // namespace
}  // namespace rhythm

// Returns false for a type it does not know; otherwise it runs that generator over the whole walk
// and returns true.
bool GenerateRhythmPattern(ChordWalk& walk, int type, int variant, int density,
                           const NoteList* melody, const NoteList* labels) {
    using namespace rhythm;
    // Only the generators passed `triplet` use this. Type 18 reads the style's beat instead, and
    // type 29 takes variant 0 as the dense form.
    const bool triplet = variant == 0;  // the two-way types put triplet feel first
    switch (type) {
        case 5:
            Spanish(walk, triplet);
            return true;
        case 10:
            Rhythmic(walk, variant, density);
            return true;
        case 15:
            HipHop(walk, triplet);
            return true;
        case 17:
            RhythmicalTechno(walk, triplet, density);
            return true;
        case 18:
            RapTechno(walk, Triplet(walk));
            return true;
        case 19:
            Rhythmical(walk, variant);
            return true;
        case 20:
            RhythmicLines(walk, variant, density);
            return true;
        case 21:
            TangoOne(walk, labels);
            return true;
        case 23:
            TangoTwo(walk, triplet, melody, labels);
            return true;
        case 29:
            Accent(walk, variant == 0);
            return true;
        case 31:
            March(walk, variant);
            return true;
        case 35:
            BossaNova(walk);
            return true;
        case 36:
            Latin(walk, triplet);
            return true;
        case 37:
            RhythmicLatin(walk, triplet);
            return true;
        case 38:
            Trans(walk, variant);
            return true;
        case 44:
            OldaysGuitar(walk);
            return true;
        case 50:
            Borero(walk);
            return true;
        case 55:
            ChaChaCha(walk, triplet);
            return true;
        case 56:
            Parade(walk, density);
            return true;
        case 57:
            Kecak(walk);
            return true;
        case 58:
            Flamenco(walk);
            return true;
        case 59:
            Waltz(walk, variant);
            return true;
        case 60:
            BassChordCycle(walk);
            return true;
        case 61:
            JazzWaltz(walk);
            return true;
        default:
            return false;
    }
}
