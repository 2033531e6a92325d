// The rhythm types played from cells: fixed hit tables chosen per chord,
// and the lines drawn step by step from the chord and its scale.
#include <algorithm>

#include "accomp/rhythm_figure.h"
#include "compose/chord_weights.h"
#include "core/utilities.h"

namespace rhythm {
namespace {

// A beat is 96 ticks, so 48 is an eighth, 24 a sixteenth, 192 two beats and 384 four beats; the
// cells below are laid out on this grid.
constexpr int kBeat = 96;

// One hit of a cell: a chord struck at offset for length; spread chords
// start their voices 4 ticks apart.
struct CellHit {
    int offset;
    int length;
    // The base loudness: PlayCell adds 1 to 20 to it, while Rhythmical and RhythmicLines pass it
    // to the figure unchanged.
    int velocity;
    // Read only by PlayCell, which turns it into the 4-tick stagger between voices.
    bool spread;
};

// A cell repeats every `span` ticks over its chord.
struct Cell {
    // Points into a static hit table, so the table must outlive the cell; every table here is
    // namespace-scope or function-static constexpr.
    const CellHit* hits;
    int count;
    // The repeat period in ticks; every hit offset in a cell lies below it.
    int span;
};

// N is deduced from the array reference, so a cell's count always equals its table's length and
// cannot drift when hits are added or removed.
template <int N>
constexpr Cell MakeCell(const CellHit (&hits)[N], int span) {
    return {hits, N, span};
}

// ---- "Rhythmic" (type 10) ----

constexpr CellHit kNormalHigh[] = {{0, 92, 60, false}, {96, 28, 54, false}, {144, 16, 49, false}};
constexpr CellHit kNormalLow[] = {{0, 176, 56, true}, {192, 28, 54, false}, {288, 92, 52, false}};
constexpr CellHit kVariation[] = {
    {0, 16, 64, false}, {48, 16, 54, false}, {96, 28, 60, false}, {192, 176, 56, true}};
constexpr CellHit kFill[] = {{0, 28, 60, false}, {48, 16, 54, false}};
constexpr CellHit kPickupA[] = {{0, 28, 54, false}, {48, 28, 49, false}};
constexpr CellHit kPickupB[] = {{48, 16, 54, false}, {72, 16, 49, false}};
constexpr CellHit kEndingStab[] = {
    {0, 92, 64, false}, {96, 16, 54, false}, {144, 16, 54, false}, {192, 176, 60, true}};
constexpr CellHit kEndingHeld[] = {{0, 380, 64, true}};
constexpr CellHit kTripletHigh[] = {{0, 28, 60, false}, {64, 28, 54, false}};
constexpr CellHit kTripletLow[] = {{0, 92, 60, false}, {128, 28, 54, false}};
constexpr CellHit kTripletVariation[] = {
    {0, 16, 60, false}, {32, 16, 49, false}, {64, 28, 54, false}};
constexpr CellHit kTripletEnding[] = {{0, 380, 64, true}};

// Indexed by RhythmicCell, so the entries must stay in the same order as that enum.
constexpr Cell kRhythmicCells[12] = {
    MakeCell(kNormalHigh, 192), MakeCell(kNormalLow, 384),       MakeCell(kVariation, 384),
    MakeCell(kFill, 96),        MakeCell(kPickupA, 96),          MakeCell(kPickupB, 96),
    MakeCell(kEndingStab, 384), MakeCell(kEndingHeld, 384),      MakeCell(kTripletHigh, 96),
    MakeCell(kTripletLow, 192), MakeCell(kTripletVariation, 96), MakeCell(kTripletEnding, 384),
};
// Each enumerator is an index into kRhythmicCells; adding a cell means adding it at the same place
// in both.
enum RhythmicCell {
    kCellNormalHigh,
    kCellNormalLow,
    kCellVariation,
    kCellFill,
    kCellPickupA,
    kCellPickupB,
    kCellEndingStab,
    kCellEndingHeld,
    kCellTripletHigh,
    kCellTripletLow,
    kCellTripletVariation,
    kCellTripletEnding,
};

// The chord's tones folded into 36..80.
struct Folded {
    // Any tone can be 0, meaning the chord lacks it; the constructor keeps that meaning through
    // the fold.
    int root, bass, third, fifth, seventh;
    explicit Folded(const ChordRecord& c)
        : root(c.root), bass(c.bass), third(c.third), fifth(c.fifth), seventh(c.seventh) {
        FoldChordPitchesIntoRange(root, bass, third, fifth, seventh, 36, 80);
        // Whatever the fold did to a 0, a tone the chord lacks is reset to 0 so later code still
        // sees it as missing.
        if (!c.root) root = 0;
        if (!c.bass) bass = 0;
        if (!c.third) third = 0;
        if (!c.fifth) fifth = 0;
        if (!c.seventh) seventh = 0;
    }
};

// Plays a cell from `from` up to `to` ticks into the chord.
void PlayCell(Figure& f, const Cell& cell, const Folded& t, int from, int to) {
    // The top voice is the seventh when the chord has one, otherwise the root shifted an octave
    // up.
    const int top = t.seventh ? t.seventh : Shift(t.root, 12);
    // The cell restarts every span ticks from `from`. For example, kNormalHigh (span 192) over a
    // 288-tick chord plays hits at 0, 96, 144 and 192; 288 and 336 reach `to` and are skipped by
    // the check below.
    for (int at = from; at < to; at += cell.span) {
        for (int k = 0; k < cell.count; ++k) {
            const CellHit& h = cell.hits[k];
            // Only the start is checked against `to`; a hit's length is passed on as given, even
            // if it runs past `to`.
            if (at + h.offset >= to) continue;
            // With the 1 to 20 added, kNormalHigh's first hit sounds between 61 and 80.
            const int v = h.velocity + RandomInRange(1, 20);
            f.Chord(at + h.offset, {t.root, t.third, t.fifth, top}, v, h.length, h.spread ? 4 : 0);
        }
    }
}

void RhythmicCells(ChordWalk& walk, int density) {
    const bool triplet = Triplet(walk);
    const bool lowDensity = density < 80;
    // Variations come more often at low density: the odds given to OneIn are 3 below density 80
    // and 5 otherwise.
    const int variationOdds = lowDensity ? 3 : 5;
    walk.ForEachChord([&](ChordWalk& w) {
        const int L = w.Length();
        const Folded tones(w.Chord());
        Figure f(w);
        int cell = -1;
        if (triplet) {
            // A walk of one chord gets no triplet ending; its single chord falls through to the
            // variation or plain cell.
            if (w.IsLast() && w.Count() > 1)
                cell = kCellTripletEnding;
            else if (!w.IsFirst() && OneIn(variationOdds))
                cell = kCellTripletVariation;
            else
                cell = lowDensity ? kCellTripletLow : kCellTripletHigh;
            PlayCell(f, kRhythmicCells[cell], tones, 0, L);
            return;
        }
        if (w.IsLast()) {
            // A flag value of 1 picks the stabbed ending; any other value holds a single spread
            // chord.
            cell = RhythmEndingFlag.load() == 1 ? kCellEndingStab : kCellEndingHeld;
        } else if (L % kBeat != 0) {
            cell = kCellFill;
        } else if (w.IsFirst()) {
            const int rest = w.LeadingRest();
            // Pickups are used only when the rest lasts at least two beats and ends inside the
            // chord. With rest 192 and length 384, PickupA plays at 0, 48, 96 and 144, and then
            // the held chord starts at 192.
            if (rest >= 192 && rest < L) {
                // Stabs under the melody's opening rest, then the chord held.
                PlayCell(f, kRhythmicCells[OneIn(3) ? kCellPickupB : kCellPickupA], tones, 0, rest);
                PlayCell(f, MakeCell(kEndingHeld, 384), tones, rest, L);
                return;
            }
        }
        // Reached for chords that are neither last nor fills, including a first chord whose
        // leading rest does not qualify.
        if (cell < 0) {
            // The variation cell spans 384 ticks, so it is offered only to one- or two-bar chords.
            if ((L == 384 || L == 768) && OneIn(variationOdds))
                cell = kCellVariation;
            else
                cell = lowDensity ? kCellNormalLow : kCellNormalHigh;
        }
        PlayCell(f, kRhythmicCells[cell], tones, 0, L);
    });
}

// The chord the walk stands on cut into bars of the style's metre;
// fn(offset, length) per bar.
template <typename Fn>
void ForEachBar(const ChordWalk& w, Fn fn) {
    const int bar = TicksPerBar(w.Style().timeSignature);
    const int chordLength = w.Length();
    // The final piece is cut short. For example, with a 384-tick bar a 576-tick chord gives (0,
    // 384) and then (384, 192).
    for (int at = 0; at < chordLength; at += bar)
        fn(at, std::min(bar, chordLength - at));
}

void RhythmicInversions(ChordWalk& walk) {
    const bool triplet = Triplet(walk);
    const int count = walk.Count();
    walk.ForEachChord([&](ChordWalk& w) {
        const int i = w.Index();
        // Mode 0 strikes once per beat, mode 1 splits each beat evenly, mode 2 splits it long then
        // short, and mode 3 holds one chord. Chords 0 to 6 lean to mode 0, those before the middle
        // to mode 2, later ones pick 1 or 2 evenly, and the last chord always gets mode 3.
        int mode = 0;
        if (w.IsLast())
            mode = 3;
        else if (i < 7)
            mode = OneIn(4) ? 1 : 0;
        else if (i < count / 2)
            mode = OneIn(4) ? 1 : 2;
        else
            mode = OneIn(2) ? 2 : 1;
        const Folded t(w.Chord());
        Figure f(w);
        ForEachBar(w, [&](int at, int length) {
            // A bar that is not whole beats gets only a short triad.
            if (length % kBeat != 0) {
                f.Chord(at, {t.root, t.third, t.fifth}, 64, 48);
                return;
            }
            if (mode == 3) {
                f.Chord(at, {t.third, t.fifth, t.seventh, Shift(t.root, 12)}, 64, length - 8);
                return;
            }
            const int tones[4] = {t.third, t.fifth, t.seventh, Shift(t.root, 12)};
            for (int b = 0; b < length / kBeat; ++b) {
                // The inversion turns with the beat: the tones from the
                // beat's place on, the ones below it an octave up.
                int voicing[4];
                int n = 0;
                for (int k = 0; k < 4; ++k) {
                    // For b = 1 the voicing is fifth, seventh, root + 12 and third + 12, since
                    // index 0 lies below b % 4. For b = 2 it is seventh, root + 12, third + 12 and
                    // fifth + 12.
                    const int index = (b + k) % 4;
                    // Tones the chord lacks are dropped, so n can be below 4 and strike plays only
                    // the voices that exist.
                    if (tones[index] <= 0) continue;
                    voicing[n++] = tones[index] + (index < b % 4 ? 12 : 0);
                }
                const int beat = at + b * kBeat;
                auto strike = [&](int offset, int len) {
                    for (int k = 0; k < n; ++k)
                        f.Hit(beat + offset, voicing[k], 64, len);
                };
                if (mode == 0) {
                    strike(0, kBeat);
                } else if (mode == 1) {
                    // Straight feel gives two 46-tick strikes at 0 and 48; triplet feel gives
                    // three 30-tick strikes at 0, 32 and 64.
                    const int strikes = triplet ? 3 : 2;
                    const int step = kBeat / strikes;
                    for (int s = 0; s < strikes; ++s)
                        strike(s * step, step - 2);
                } else {
                    // The long strike is 48 ticks straight or 64 in triplet feel; the short one
                    // fills the beat less 2 ticks (46 or 30).
                    const int first = triplet ? 64 : 48;
                    strike(0, first);
                    strike(first, kBeat - first - 2);
                }
            }
        });
    });
}

void RhythmicSteps(ChordWalk& walk) {
    const bool triplet = Triplet(walk);
    walk.ForEachChord([&](ChordWalk& w) {
        const Folded t(w.Chord());
        Figure f(w);
        ForEachBar(w, [&](int at, int length) {
            if (length % kBeat != 0) {
                f.Chord(at, {t.root, t.third, t.fifth}, 64, 48);
                return;
            }
            // Per half bar: eighths then sixteenths, the other way round
            // in triplet feel.
            for (int half = 0; half < length; half += 2 * kBeat) {
                // A bar that ends mid-half plays only what fits. For example, in a 288-tick bar
                // the second half spans 96 ticks, so straight feel plays eighths at 192 and 240,
                // and t0 reaching 96 stops the sixteenths.
                const int span = std::min(2 * kBeat, length - half);
                int t0 = 0;
                for (int part = 0; part < 2; ++part) {
                    // The step is 48 for the first part in straight feel or the second part in
                    // triplet feel, and 24 otherwise; kBeat / step then gives 2 eighths or 4
                    // sixteenths per part.
                    const int step = (part == 0) != triplet ? 48 : 24;
                    for (int k = 0; k < kBeat / step && t0 < span; ++k, t0 += step)
                        f.Chord(at + half + t0, {t.third, t.fifth, Shift(t.root, 12)}, 64, step);
                }
            }
        });
    });
}

// ---- "Rhythmical" (type 19) ----

constexpr CellHit kRhythmicalA[] = {{0, 40, 64, false}, {48, 40, 54, false}};
constexpr CellHit kRhythmicalB[] = {
    {0, 16, 64, false}, {24, 16, 44, false}, {48, 16, 64, false}, {72, 16, 44, false}};
// This is the only cell with no hit on the beat; Rhythmical adds a low root there when it picks
// this cell.
constexpr CellHit kRhythmicalC[] = {{48, 44, 54, false}};  // under a low root on the beat
constexpr CellHit kRhythmicalD[] = {{0, 88, 74, false}};
constexpr CellHit kRhythmicalTriplets[] = {
    {0, 28, 64, false}, {32, 28, 44, false}, {64, 28, 54, false}};
constexpr Cell kRhythmicalCells[4] = {MakeCell(kRhythmicalA, 96), MakeCell(kRhythmicalB, 96),
                                      MakeCell(kRhythmicalC, 96), MakeCell(kRhythmicalD, 96)};

}  // namespace

void Rhythmic(ChordWalk& walk, int variant, int density) {
    // Variant 0 plays inversions, 1 plays cells, and any other value plays steps.
    if (variant == 0)
        RhythmicInversions(walk);
    else if (variant == 1)
        RhythmicCells(walk, density);
    else
        RhythmicSteps(walk);
}

void Rhythmical(ChordWalk& walk, int variant) {
    if (variant == 0) {
        walk.ForEachChord([&](ChordWalk& w) {
            Figure f(w);
            // The root is struck every 32 ticks at a randomly drawn octave (down, same or up); a
            // last step shorter than 32 ticks stays silent.
            for (int at = 0; at + 32 <= w.Length(); at += 32)
                f.Hit(at, Shift(w.Chord().root, 12 * RandomInRange(-1, 1)), 64, 24);
        });
        return;
    }
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        Figure f(w);
        const int top = c.seventh ? c.seventh : Shift(c.root, 12);
        if (w.IsLast()) {
            f.Chord(0, {Shift(c.root, -12), c.third, c.fifth, top}, 64, L - 8);
            return;
        }
        // Two coin draws give indices 0 to 3, picking one of kRhythmicalCells per chord.
        const int pick = (OneIn(2) ? 0 : 2) + (OneIn(2) ? 0 : 1);
        const Cell& cell = kRhythmicalCells[pick];
        const Cell triplets = MakeCell(kRhythmicalTriplets, 96);
        for (int b = 0; (b + 1) * kBeat <= L; ++b) {
            const int at = b * kBeat;
            // 192- and 384-tick chords: the 32-tick figure on the last beat
            // of each half.
            const bool figure = (L == 192 || L == 384) && b % 2 == 1 && (L == 384 || b == 1);
            const Cell& use = figure ? triplets : cell;
            // The low root is added only with cell C, and not on figure beats.
            if (pick == 2 && !figure) f.Hit(at, Shift(c.root, -12), 64, 44);
            for (int k = 0; k < use.count; ++k) {
                const CellHit& h = use.hits[k];
                f.Chord(at + h.offset, {c.third, c.fifth, top}, h.velocity, h.length);
            }
        }
    });
}

void RhythmicLines(ChordWalk& walk, int variant, int density) {
    if (variant == 0) {
        walk.ForEachChord([&](ChordWalk& w) {
            const ChordRecord& c = w.Chord();
            Figure f(w);
            for (int k = 0; (k + 1) * 32 <= w.Length(); ++k)
                f.Chord(32 * k, {c.third, c.fifth, Shift(c.root, 12)}, k % 3 == 0 ? 64 : 54, 24);
        });
        return;
    }
    if (variant == 1) {
        walk.ForEachChord([&](ChordWalk& w) {
            const ChordRecord& c = w.Chord();
            const int L = w.Length();
            Figure f(w);
            // The ninth replaces the middle voice only when RaisedIfUsable returns exactly root +
            // 14.
            const bool ninth = c.root && RaisedIfUsable(w.Style(), c, c.root, 14) == c.root + 14;
            const int voices[7] = {Shift(c.fifth, -12),
                                   Shift(c.third, -12),
                                   Shift(ninth ? c.root + 14 : c.third, -12),
                                   Shift(c.seventh, -12),
                                   Shift(RaisedIfUsable(w.Style(), c, c.fifth, 2), -12),
                                   Shift(c.third, -24),
                                   c.root};
            auto line = [&](int apart, int length, std::initializer_list<int> velocities) {
                const int* v = velocities.begin();
                const int nv = static_cast<int>(velocities.size());
                // Eight hits cycle seven voices, so the eighth repeats the low fifth, and
                // velocities cycle their own list. line(48, 40, {54, 64, 42}) strikes at 0 to 336
                // with velocities 54, 64, 42, 54 and so on.
                for (int k = 0; k < 8; ++k)
                    f.Hit(apart * k, voices[k % 7], v[k % nv], length);
            };
            const std::initializer_list<int> held = {Shift(c.fifth, -12), Shift(c.third, -12),
                                                     c.root};
            // One in 9 gets the 48-apart line. Of the rest, 4 in 5 get held chords below density
            // 120 or the fast line at 120 and above, and the others get the 24-apart line, whose
            // eight hits cover only 0 to 168.
            if (L == 384) {
                if (OneIn(9)) {
                    line(48, 40, {54, 64, 42});
                } else if (RandomInRange(1, 5) <= 4) {
                    if (density < 120) {
                        f.Chord(0, held, 64, 232);
                        f.Chord(240, held, 64, 47);
                        f.Chord(288, held, 64, 47);
                        // The last short chord lifts its root an octave.
                        f.Chord(336, {Shift(c.fifth, -12), Shift(c.third, -12), Shift(c.root, 12)},
                                64, 47);
                    } else {
                        line(48, 24, {54, 42, 64});
                    }
                } else {
                    line(24, 16, {64, 42});
                }
                return;
            }
            if (L == 768) {
                for (int at = 0; at < 768; at += 384) {
                    int start = at;
                    int hold = 376;
                    if (density >= 120 && OneIn(2)) {
                        // A stab leads the held chord in.
                        f.Chord(at, {Shift(c.fifth, -12), Shift(c.third, -12)}, 42, 16);
                        start = at + 24;
                        // Starting 24 ticks later and holding 352 ends the held chord at at + 376,
                        // as in the plain case.
                        hold = 352;
                    }
                    f.Hit(start, Shift(c.fifth, -12), 64, hold);
                    f.Hit(start, Shift(c.third, -12), 42, hold);
                    f.Hit(start, c.root, 64, hold);
                }
                return;
            }
            if (L == 192 && OneIn(3)) {
                // Either way the stabs cover exactly the first beat: 8 × 12 = 6 × 16 = 96.
                const bool eight = OneIn(2);
                const int n = eight ? 8 : 6;
                const int apart = eight ? 12 : 16;
                for (int k = 0; k < n; ++k)
                    f.Chord(apart * k, {Shift(c.fifth, -24), Shift(c.third, -24)}, 64, apart - 1);
                return;
            }
            f.Chord(0, held, 64, L - 8);
        });
        return;
    }
    // Straight, low density: one of four cells per group of four chords.
    static constexpr CellHit kCell0[] = {{0, 40, 74, false}};
    static constexpr CellHit kCell1[] = {{0, 20, 74, false}, {48, 20, 74, false}};
    static constexpr CellHit kCell2[] = {{0, 88, 74, false}};
    static constexpr CellHit kCell3[] = {{48, 40, 74, false}};
    static constexpr Cell kCells[4] = {MakeCell(kCell0, 96), MakeCell(kCell1, 96),
                                       MakeCell(kCell2, 96), MakeCell(kCell3, 96)};
    const int count = walk.Count();
    // Captured by reference, so the cell outlives each chord; it is redrawn at every index
    // divisible by 4, so chords are grouped in fours.
    int cell = 0;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        const int i = w.Index();
        if (i % 4 == 0) cell = RandomInRange(0, 3);
        bool fill = false;
        // Fills apply only to 384- or 768-tick chords; in the second half, before the last eight
        // chords, the odds given to OneIn are 6.
        if (L == 384 || L == 768) {
            if (i >= count / 2 && i < count - 8)
                fill = OneIn(6);
            else if (i * 4 >= count * 3 && i < count - 16)
                fill = OneIn(4);
        }
        Figure f(w);
        // A fill takes the last beat away from the cell. For a 384-tick chord the cell plays beats
        // 0, 96 and 192, and the fill notes sound at 288 and 336.
        const int end = fill ? L - kBeat : L;
        for (int at = 0; at + kBeat <= end; at += kBeat)
            for (int k = 0; k < kCells[cell].count; ++k) {
                const CellHit& h = kCells[cell].hits[k];
                f.Chord(at + h.offset, {Shift(c.fifth, -12), Shift(c.third, -12), c.root},
                        h.velocity, h.length);
            }
        if (fill) {
            f.Hit(end, c.fifth, 54, 28);
            f.Hit(end + 48, Shift(c.fifth, -12), 74, 22);
        }
    });
}

// ---- "March" (type 31) ----

void March(ChordWalk& walk, int variant) {
    // Per beat the root sounds on the beat and an octave up 64 ticks later, each 32 ticks long.
    if (variant == 0) {
        walk.ForEachChord([&](ChordWalk& w) {
            Figure f(w);
            for (int at = 0; at + kBeat <= w.Length(); at += kBeat) {
                f.Hit(at, w.Chord().root, 64, 32);
                f.Hit(at + 64, Shift(w.Chord().root, 12), 64, 32);
            }
        });
        return;
    }
    // Per beat four sixteenth places: 0 silent, 1 struck, 2 accented (the
    // root doubled an octave down). The draw's upper bounds pick the cell.
    struct MarchCell {
        int below;
        int places[4];
    };
    // The draw covers 0 to 100: values 0 to 39 pick the first cell, 40 to 64 the second, 65 to 84
    // the third, and 85 to 100 the last.
    static constexpr MarchCell kCells[] = {
        {40, {2, 0, 1, 0}}, {65, {2, 1, 1, 1}}, {85, {2, 0, 1, 1}}, {101, {2, 0, 0, 0}}};
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        Figure f(w);
        for (int at = 0; at + kBeat <= w.Length(); at += kBeat) {
            const int draw = RandomInRange(0, 100);
            const MarchCell* cell = &kCells[0];
            for (const MarchCell& m : kCells)
                if (draw < m.below) {
                    cell = &m;
                    break;
                }
            for (int k = 0; k < 4; ++k) {
                const int place = cell->places[k];
                if (place == 0) continue;
                // The four places fall on the sixteenths of the beat, 24 ticks apart.
                const int t = at + 24 * k;
                f.Chord(t, {c.third, c.fifth, c.root}, place == 2 ? 74 : 54, 22);
                if (place == 2) f.Hit(t, Shift(c.root, -12), 74, 22);
            }
        }
    });
}

// ---- "Trans" (type 38) ----

namespace {

// A pitch class of the chord's scale weighing at least a drawn threshold,
// placed from 60; the root when none does.
int ScalePitch(const ChordRecord& c, const ScaleString& weights) {
    // A higher threshold admits fewer pitch classes; the scan starts at a random class and wraps,
    // so the result lies in 60 to 71 unless it falls back to the root.
    const int threshold = RandomInRange(0, 10);
    const int from = RandomInRange(0, 11);
    for (int k = 0; k < 12; ++k) {
        const int pc = (from + k) % 12;
        if (WeightOf(weights, pc) >= threshold) return 60 + pc;
    }
    return c.root;
}

}  // namespace

void Trans(ChordWalk& walk, int variant) {
    // Velocities cycle by note count within each chord, because k restarts at every chord.
    static constexpr int kVelocities[3] = {58, 38, 48};
    // Variant 0 is a 32-tick grid; any other variant mixes 24- and 48-tick steps.
    const bool triplet = variant == 0;
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        const int L = w.Length();
        ScaleString weights{};
        GetChordScaleWeights(w.Style(), c.code.text, weights);
        Figure f(w);
        int k = 0;
        for (int at = 0; at < L; ++k) {
            if (triplet) {
                // A last step shorter than 32 ticks is left silent.
                if (at + 32 > L) break;
                f.Hit(at, ScalePitch(c, weights), kVelocities[k % 3], 30);
                at += 32;
                continue;
            }
            int step = OneIn(2) ? 24 : 48;
            // A 48-tick step that would overrun shrinks to 24; when even 24 won't fit, the chord
            // ends. For example, in a 96-tick chord a 48 drawn at 72 becomes 24.
            if (at + step > L) step = 24;
            if (at + step > L) break;
            // Sixteenths last 8 to 20 ticks and eighths 16 to 32.
            const int length = step == 24 ? RandomInRange(8, 20) : RandomInRange(16, 32);
            f.Hit(at, ScalePitch(c, weights), kVelocities[k % 3], length);
            at += step;
        }
    });
}

// ---- "Oldays Guitar" (type 44) ----

void OldaysGuitar(ChordWalk& walk) {
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        Figure f(w);
        auto strum = [&](int at, int length) {
            // Each strum draws its own velocity, from 64 to 79.
            const int v = 64 + RandomInRange(0, 15);
            f.Chord(at, {Shift(c.fifth, -12), c.root, c.third, c.fifth}, v, length, 2);
        };
        for (int at = 0; at + kBeat <= w.Length(); at += kBeat) {
            // Half the beats get one 94-tick strum; the others get two strums, at the beat and 48
            // ticks later.
            if (OneIn(2)) {
                strum(at, 94);
            } else {
                strum(at, 46);
                strum(at + 48, 28);  // the top voice 22 long
            }
        }
    });
}

// ---- "Parade" (type 56) ----

void Parade(ChordWalk& walk, int density) {
    // The line repeats every 16 steps: 384 ticks in straight feel, 512 in triplet feel.
    const int step = Triplet(walk) ? 32 : 24;
    // 0 silent, 1 root, 2 third or fifth, 3 fifth, 4 root or root + 12,
    // 5 scale step above the fifth, 6 three scale steps below the fifth,
    // 7 a neighbour or chord tone at a draw, 8 root + 12, 9 third.
    static constexpr int kLineA[16] = {1, 7, 0, 7, 2, 7, 4, 0, 4, 5, 0, 6, 3, 5, 0, 0};
    static constexpr int kLineB[16] = {8, 0, 3, 7, 9, 0, 3, 0, 1, 7, 3, 0, 9, 5, 7, 0};
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        // The line is drawn per chord: A at the odds OneIn(3) gives, B otherwise.
        const int* line = OneIn(3) ? kLineA : kLineB;
        // Reset per chord, so the first sounded note of each chord is never changed into a repeat.
        int previous = 0;
        Figure f(w);
        for (int j = 0; (j + 1) * step <= w.Length(); ++j) {
            const int place = j % 16;
            int pitch = 0;
            // Every fourth place is accented at 64; case 7 overrides its velocity to 48.
            int velocity = place % 4 == 0 ? 64 : 48;
            switch (line[place]) {
                case 1:
                    pitch = c.root;
                    break;
                case 2:
                    pitch = OneIn(2) ? c.third : c.fifth;
                    break;
                case 3:
                    pitch = c.fifth;
                    break;
                case 4:
                    pitch = OneIn(2) ? c.root : Shift(c.root, 12);
                    break;
                case 5:
                    pitch = c.fifth ? NextUsable(w.Style(), c, c.fifth + 1, 1) : 0;
                    break;
                case 6:
                    if (c.fifth) {
                        pitch = c.fifth;
                        // Each pass searches downward from one below the current pitch, so three
                        // passes give the third usable pitch below the fifth.
                        for (int s = 0; s < 3; ++s)
                            pitch = NextUsable(w.Style(), c, pitch - 1, -1);
                    }
                    break;
                case 7:
                    // Sparser neighbours at low density.
                    if (OneIn(density < 60 ? 4 : 3))
                        pitch = NextUsable(w.Style(), c, c.root + 2, 1);
                    else if (OneIn(4))
                        pitch = c.third;
                    velocity = 48;
                    break;
                case 8:
                    pitch = Shift(c.root, 12);
                    break;
                case 9:
                    pitch = c.third;
                    break;
                default:
                    break;
            }
            // A silent place leaves previous unchanged, so the repeat check below compares against
            // the last sounded note.
            if (pitch <= 0) continue;
            // A step of one or two semitones from the last note becomes a
            // repeat of it.
            const int apart = std::abs(pitch - previous);
            // With previous 60, a drawn 62 sounds as 60; a drawn 63 or the same 60 is kept as is.
            if (previous > 0 && apart >= 1 && apart <= 2) pitch = previous;
            f.Hit(j * step, pitch, velocity, 15);
            previous = pitch;
        }
    });
}

// ---- "Kecak" (type 57) ----

void Kecak(ChordWalk& walk) {
    const int step = Triplet(walk) ? 32 : 24;
    constexpr int kLowest = 46;
    constexpr int kVoices = 4;
    constexpr int kThreshold = 8;
    // On/off per voice over sixteen steps: the voices interlock.
    static constexpr bool kCells[kVoices][16] = {
        {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0},
        {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1},
        {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
        {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    };
    walk.ForEachChord([&](ChordWalk& w) {
        const ChordRecord& c = w.Chord();
        ScaleString weights{};
        GetChordScaleWeights(w.Style(), c.code.text, weights);
        // The cluster: each voice the next pitch within an octave above the
        // last that weighs enough over the chord.
        int cluster[kVoices];
        int n = 0;
        int from = kLowest;
        for (int v = 0; v < kVoices; ++v) {
            int found = 0;
            // The search window is the 12 pitches from `from`, capped at 127; a voice that finds
            // nothing ends the cluster, so n can be below kVoices.
            for (int p = from; p < from + 12 && p <= 127; ++p)
                if (WeightOf(weights, p) >= kThreshold) {
                    found = p;
                    break;
                }
            if (!found) break;
            cluster[n++] = found;
            // The next voice searches above this one, so the cluster rises strictly.
            from = found + 1;
        }
        // If no pitch qualifies, one voice at 46 is used.
        if (n == 0) cluster[n++] = kLowest;
        Figure f(w);
        const int steps = w.Length() / step;
        // One chord in 6 strikes the whole cluster at 127 only every 16 steps.
        if (OneIn(6)) {
            for (int j = 0; j < steps; j += 16)
                for (int v = 0; v < n; ++v)
                    f.Hit(j * step, cluster[v], 127, 15);
            return;
        }
        // Voice v's pattern is rotated by turn × v steps, so voice 0 never moves and turn 0 keeps
        // every voice's pattern as written.
        const int turn = RandomInRange(0, 2);
        // Each hit is then dropped at odds between 4 and 12, set once per chord.
        const int dropOdds = RandomInRange(2, 6);
        for (int j = 0; j < steps; ++j) {
            // Within every 16 steps the velocity ramps from 32 to 122, then restarts.
            const int velocity = std::min(127, 32 + 6 * (j % 16));
            for (int v = 0; v < n; ++v) {
                if (!kCells[v][(j + turn * v) % 16]) continue;
                if (OneIn(dropOdds * 2)) continue;
                f.Hit(j * step, cluster[v], OneIn(2) ? velocity : velocity + 10, 15);
            }
        }
    });
}

}  // namespace rhythm
