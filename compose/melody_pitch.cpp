/*
 * Chooses the pitches and lengths of one melody part over a block's list of chord events, plus
 * ending figures and pitch variations. GenerateMelodyPart walks the chord events and turns each
 * into a ChordRecord with its scale weights. WriteChordNotes then draws note lengths from the
 * rhythm code and pitches by the part's algorithm (1 to 7), passes them through repetition and the
 * shared finishing rules, and appends them to the output list. Directions, the last first-note
 * draw, the step sequence and the second voice persist in ComposerState across calls, while
 * BlockPass carries the block's pitch history and repetition memory.
 */
#include "compose/melody_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compose/chord_weights.h"
#include "compose/composer_state.h"
#include "compose/melody_rhythm.h"
#include "compose/note_choice.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// The scale code whose pitches go through MinorThirdCorrection.
constexpr int kScaleHarmonic = 21;
// The scale in which WriteEndingRun never ends on the raised half note.
constexpr int kNoRunScale = 13;

// Note and bar lengths in ticks, 96 to the quarter note.
constexpr int kSixteenthTicks = 24;
constexpr int kTripletEighthTicks = 32;
constexpr int kEighthTicks = 48;
constexpr int kQuarterTicks = 96;
constexpr int kHalfTicks = 192;
constexpr int kBarTicks34 = 288;
constexpr int kBarTicks78 = 336;
constexpr int kBarTicks44 = 384;
// The span the melody's ending figures are measured against: a bar and a
// half of 4/4.
constexpr int kEndingTicks = kBarTicks44 + kHalfTicks;

// A part index outside the style's slots reads a default-built settings record instead of indexing
// past the array.
const MelodySettings& Settings(const MusicStyle& style, int part) {
    static MelodySettings none{};
    if (part < 0 || part >= kStylePartSlots) return none = MelodySettings{};
    return style.melody[part];
}

int Lower(const MusicStyle& style, int part) {
    return std::clamp(Settings(style, part).lowerLimit, 0, 127);
}
int Upper(const MusicStyle& style, int part) {
    return std::clamp(Settings(style, part).upperLimit, 0, 127);
}
// Parts outside the slots count as density 100.
int Density(const MusicStyle& style, int part) {
    return part >= 0 && part < kStylePartSlots ? style.density[part] : 100;
}
int Dissonance(const MusicStyle& style, int part) {
    return std::clamp(Settings(style, part).dissonance, 0, 10);
}
// True one time in n.
bool Chance(int n) {
    return RandomInRange(1, n) == 1;
}
bool IsMinor(const MusicStyle& style) {
    return style.key == 2;
}
// The double modulo keeps negative pitches in 0..11: -1 gives 11.
int PitchClass(int pitch) {
    return ((pitch % 12) + 12) % 12;
}
// The direction of a move from a to b: +1, -1, or a coin for none.
int Toward(int from, int to) {
    if (to > from) return 1;
    if (to < from) return -1;
    return RandomInRange(0, 1) ? 1 : -1;
}
bool InRange(const MusicStyle& style, int pitch, int part) {
    return pitch >= Lower(style, part) && pitch <= Upper(style, part);
}

// Steps until the pitch is a triad (or chord) tone inside the range, in the
// given direction first, then the other. A tone the scale holds (combined
// weight 1 or more) is preferred to one outside it; the pitch itself comes
// back when no tone is found.
int SnapInRange(const MusicStyle& style, const ChordRecord& chord, int pitch, int direction,
                int part, bool triad) {
    // A rootless chord or a non-positive pitch comes back untouched. The search first wants scale
    // weight 1 or more, then any weight. Each time it tries the given direction, then the
    // opposite, at most 24 semitones each way and within 0..127.
    if (chord.root == 0 || pitch <= 0) return pitch;
    ScaleString weights;
    GetChordScaleWeights(style, chord.code.text, weights);
    for (int needed : {1, 0}) {
        for (int dir : {direction >= 0 ? 1 : -1, direction >= 0 ? -1 : 1}) {
            int p = pitch;
            for (int i = 0; i < 24 && p >= 0 && p <= 127; ++i, p += dir) {
                bool tone = triad ? chord.IsTriadPitch(p) : chord.IsChordTone(p);
                if (tone && InRange(style, p, part) && WeightOf(weights, p) >= needed) return p;
            }
        }
    }
    return pitch;
}

// Between two moved candidates: the one whose move from p1 has the sense of
// the unmoved candidate's move (the nearer to p1 when both do).
int ChooseBySense(int p1, int unmoved, int a, int b) {
    // sense is -1, 0 or +1 for below, at or above p1. Example: p1 60, unmoved 64 (rising), a 62, b
    // 58: only a rises, so a wins. When neither matches, a is returned.
    auto sense = [&](int x) { return (x > p1) - (x < p1); };
    int want = sense(unmoved);
    bool okA = sense(a) == want;
    bool okB = sense(b) == want;
    if (okA && okB) {
        if (a == p1) return b;
        return std::abs(a - p1) <= std::abs(b - p1) ? a : b;
    }
    if (okA) return a;
    if (okB) return b;
    return a;
}

// Packs the event's length, clamped to 16 bits, into the harmony entry's two length bytes so
// ChordRecord can be built from the chord code and the two-character number text. The exact length
// is then set afterwards.
ChordRecord RecordOf(const MusicStyle& style, const NoteEvent& e, int fixedBassPitch) {
    HarmonyStructureEntry entry{};
    int length = std::clamp(e.length, 0, 0xFFFF);
    entry.lengthHigh = static_cast<std::uint8_t>(length >> 8);
    entry.lengthLow = static_cast<std::uint8_t>(length & 0xFF);
    for (int i = 0; i < 4; ++i)
        entry.chord.text[i] = e.chordCode[i];
    char text[3] = {e.numberText[0], e.numberText[1], '\0'};
    ChordRecord chord(style, entry, text, fixedBassPitch);
    chord.length = e.length;
    return chord;
}

struct RepeatEntry {
    int length = 0;
    // kNoPreviousInterval marks a slot with no step to repeat.
    int interval = kNoPreviousInterval;
};

// What the writer remembers of a block's chords for rhythm and melody
// repetition. Chords and notes past kRepetitionSlots are not remembered.
struct RepetitionMemory {
    std::vector<int> chordLength;
    std::vector<std::array<RepeatEntry, kRepetitionSlots>> notes;

    // The first earlier chord of the same length, or -1.
    int EarlierChord(int chord, int length) const {
        // Only chords before this one are searched. Example: lengths 384, 192, 384 give -1, -1 and
        // then 0 for the third chord.
        int n = std::min<int>(chord, static_cast<int>(chordLength.size()));
        for (int i = 0; i < n; ++i)
            if (chordLength[i] == length) return i;
        return -1;
    }
    // Slots beyond kRepetitionSlots are dropped. Growing the note rows grows chordLength too,
    // filled with -1, which no chord length matches, so the two vectors stay the same size.
    void Record(int chord, int note, int length, int interval) {
        if (chord < 0 || chord >= kRepetitionSlots || note < 0 || note >= kRepetitionSlots) return;
        if (static_cast<int>(notes.size()) <= chord) {
            notes.resize(chord + 1);
            chordLength.resize(chord + 1, -1);
        }
        notes[chord][note] = RepeatEntry{length, interval};
    }
    void SetChordLength(int chord, int length) {
        if (chord < 0 || chord >= kRepetitionSlots) return;
        if (static_cast<int>(notes.size()) <= chord) {
            notes.resize(chord + 1);
            chordLength.resize(chord + 1, -1);
        }
        chordLength[chord] = length;
    }
    const RepeatEntry* Entry(int chord, int note) const {
        if (chord < 0 || chord >= static_cast<int>(notes.size()) || note < 0 ||
            note >= kRepetitionSlots)
            return nullptr;
        return &notes[chord][note];
    }
};

// Setting 2 always repeats, 1 repeats half the time, and any other value never does.
bool RepeatSettingActive(int setting) {
    return setting == 2 || (setting == 1 && Chance(2));
}

}  // namespace

// Maps an interval class to semitones: class 3 is 5 semitones and class 7 an octave. Classes
// outside 0..7 give unison.
int IntervalOfClass(int intervalClass) {
    static constexpr int kIntervals[8] = {0, 1, 3, 5, 6, 8, 10, 12};
    if (intervalClass < 0 || intervalClass > 7) return 0;
    return kIntervals[intervalClass];
}

// Counts diatonic steps in a semitone distance, ignoring its sign: 7 per octave plus the table's
// step within the octave. Example: 14 semitones gives 7 + 1 = 8.
int ToDiatonicStep(int semitones) {
    static constexpr int kSteps[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    int s = std::abs(semitones);
    return 7 * (s / 12) + kSteps[s % 12];
}

// Any metre other than 3/4 and 7/8 gets the 4/4 bar.
int BarLength(const MusicStyle& style) {
    if (style.timeSignature == kMetre34) return kBarTicks34;
    if (style.timeSignature == kMetre78) return kBarTicks78;
    return kBarTicks44;
}

// Not clamped: limits 48 and 84 give 66, and callers clamp where they need MIDI pitches.
int PartMiddle(const MusicStyle& style, int part) {
    return (Settings(style, part).upperLimit + Settings(style, part).lowerLimit) / 2;
}

// Minor keys centre on pitch class 9 and major keys on 12, which TonicIn reduces mod 12 to 0.
int TonicPitchClass(const MusicStyle& style) {
    return IsMinor(style) ? 9 : 12;
}

// ---- Algorithm 1 ----

AnchorPoints PickAnchorPoints(const MusicStyle& style, const ScaleString& firstWeights,
                              int blockLength, int part) {
    AnchorPoints points;
    // A non-positive block length is reported, and the span then comes out below 3, so no points
    // are returned.
    if (blockLength <= 0) ShowErrorMessage(kMelodyPointsError);
    // The last point lies one, two or three block lengths out, drawn at random; with c = 1 the
    // block ends exactly on it.
    const int c = RandomInRange(1, 3);
    const std::int64_t span = static_cast<std::int64_t>(std::max(blockLength, 0)) * c;
    // Four distinct times need a span of at least 3.
    if (span < 3 || span > 0x7FFFFFFF) return points;
    const int lower = Lower(style, part);
    const int upper = Upper(style, part);
    const int need = std::min(9, Dissonance(style, part));
    int pc = -1;
    // The first pitch class is redrawn until its weight in the first chord reaches the part's
    // dissonance, capped at 9. After 100 failures the top-weight class is used instead.
    for (int i = 0; i < 100 && pc < 0; ++i) {
        int candidate = RandomInRange(0, 11);
        if (WeightOf(firstWeights, candidate) >= need) pc = candidate;
    }
    if (pc < 0) pc = RandomTopWeightPitch(firstWeights);
    const int middle = (lower + upper) / 2;
    points.count = 4;
    points.time[0] = 0;
    // Puts the chosen class in the octave of the range middle: middle 66 with class 0 gives 60.
    points.pitch[0] = middle - PitchClass(middle) + pc;
    points.time[3] = static_cast<double>(span);
    points.pitch[3] = RandomInRange(lower, upper);
    const int s = static_cast<int>(span);
    int a = 0;
    int b = 0;
    // The two inner times are redrawn until they are distinct and strictly inside 0..span. A
    // failed draw leaves 1 and 2, so those stand after 1000 failures, and with span at least 3
    // they are still distinct inner times.
    for (int tries = 0; tries < 1000; ++tries) {
        a = RandomInRange(0, s);
        b = RandomInRange(0, s);
        if (a != b && a != 0 && b != 0 && a != s && b != s) break;
        a = 1;  // the fallback when every draw coincided
        b = 2;
    }
    points.time[1] = a;
    points.time[2] = b;
    points.pitch[1] = RandomInRange(lower, upper);
    points.pitch[2] = RandomInRange(lower, upper);
    return points;
}

// Evaluates the Lagrange polynomial through the anchor points at t, skipping point pairs with
// equal times instead of dividing by zero. The sum is truncated and made non-negative, and
// anything above 127 or not a number becomes 127. Without points the range middle is used.
int AnchorPitchAt(const MusicStyle& style, const AnchorPoints& points, int t, int part) {
    if (points.count == 0) return std::clamp(PartMiddle(style, part), 0, 127);
    double sum = 0;
    for (int i = 0; i < points.count; ++i) {
        double term = points.pitch[i];
        for (int j = 0; j < points.count; ++j) {
            if (j == i) continue;
            double d = points.time[i] - points.time[j];
            if (d == 0) continue;
            term *= (t - points.time[j]) / d;
        }
        sum += term;
    }
    double v = std::fabs(std::trunc(sum));
    if (!(v <= 127)) v = 127;  // NaN or beyond the MIDI range
    return static_cast<int>(v);
}

// ---- The weight correction ----

int AdjustPitchToWeight(const MusicStyle& style, ComposerState& state, int pitch,
                        const ScaleString& weights, int length, int previousClass, int previous,
                        int flag, int part) {
    // Dissonance 10 is treated as 9, so the draw RandomInRange(d, 9) keeps d no higher than its
    // top.
    int d = Dissonance(style, part);
    if (d == 10) d = 9;
    int w;
    // The wanted weight w is drawn from the dissonance up to 9, but from 4 up when dissonance is 3
    // or less. The exception is a sixteenth after a class-1 note, which keeps the dissonance as
    // its floor. Example: dissonance 2 and an eighth note give w in 4..9.
    if (length == kSixteenthTicks && previousClass == 1)
        w = RandomInRange(d, 9);
    else if (d > 3)
        w = RandomInRange(d, 9);
    else
        w = RandomInRange(4, 9);
    const int lower = Lower(style, part);
    const int upper = Upper(style, part);
    const int densityClass = TempoToClass(Density(style, part));
    int p = std::clamp(pitch, 0, 127);
    // Each pass tests the pitch against w, then moves it a semitone towards the previous pitch (or
    // redraws it in the range) and folds it by 11 back inside the limits. Every hundredth pass
    // lowers w by pass / 100, so w falls by 1, 3, 6 and so on in total. After 800 passes 0 is
    // returned.
    for (int pass = 1; pass <= 800; ++pass) {
        // Landing on the previous pitch raises w by one, to at most 9, so a repeat needs a
        // stronger weight. With flag set, a repeated quarter note gives 0 instead.
        if (previous > 0 && p == previous) {
            if (flag && length == kQuarterTicks) return 0;
            w = std::min(w + 1, 9);
        }
        if (pass % 100 == 0) w -= pass / 100;
        // The negative-weight report is shown once per ComposerState.
        if (w < 0 && !state.NegativeWeightReported) {
            state.NegativeWeightReported = true;
            ShowErrorMessage(kAdjustmentWeightError);
        }
        if (WeightOf(weights, p) >= w) return p;
        if (previous > 0)
            p += Toward(p, previous);
        else
            p = RandomInRange(lower, upper);
        if (p >= upper) p -= 11;
        if (p <= lower) p += 11;
        p = std::clamp(p, 0, 127);
        // A move of more than 23 semitones from the previous pitch returns the previous pitch.
        // Only density classes 2 to 4, with the pitch in 70..110 and no flag, may go on, and even
        // then Chance(kOdds[class]) still returns the previous pitch.
        if (previous > 0 && std::abs(p - previous) > 23) {
            bool chance = densityClass >= 2 && densityClass <= 4 && p >= 70 && p <= 110 && !flag;
            if (!chance) return previous;
            static constexpr int kOdds[5] = {1, 1, 7, 5, 2};
            if (Chance(kOdds[densityClass])) return previous;
        }
    }
    if (p < 0) ShowErrorMessage(kAdjustmentError);
    return 0;
}

// ---- Algorithm 6 ----

namespace {

// The first pitch of a phrase: near the middle of the range, drawn close to
// the last first pitch and snapped to a triad tone; the direction is drawn
// afresh.
int FirstPitchOfPhrase(const MusicStyle& style, ComposerState& st, const ChordRecord& chord,
                       int part, int& dir) {
    // The draw g (0..10) is repeated until it lies within 4 of the last phrase's draw, up to 100
    // times, so each phrase opens near the last one. The pitch starts g - 18 from the range
    // middle, 18 to 8 below it, then snaps upward to a triad tone.
    int g = 0;
    for (int i = 0; i < 100; ++i) {
        g = RandomInRange(0, 10);
        if (std::abs(g - st.FirstNoteDraw) <= 4) break;
    }
    st.FirstNoteDraw = g;
    int pitch = (Upper(style, part) + Lower(style, part)) / 2 + g - 18;
    pitch = SnapInRange(style, chord, pitch, 1, part, true);
    // The direction goes up one time in three.
    dir = Chance(3) ? 1 : -1;
    return pitch;
}

// A step from the previous pitch by an interval class drawn again while the
// melody table's odds refuse it; by the table's strictness the diatonic steps
// from the two pitches before count too. Every 1728 tries the strictness
// drops, so the draw ends. h: the interval class drawn.
int DrawTableStep(const MusicStyle& style, const MelodyHistory& past, int part, int& dir, int& h) {
    const int lower = Lower(style, part);
    const int upper = Upper(style, part);
    int strictness = style.melodyTableStrictness;
    if (strictness < 0 || strictness > 2) strictness = 0;
    const auto& row = style.melodyTableInterval;
    int r = RandomInRange(0, 99);
    int candidate = past.previous;
    for (int tryNo = 1;; ++tryNo) {
        // The odds draw r is renewed every 12 tries and the direction flips every 144 tries, so a
        // refused step is not retried against the same odds forever.
        if (tryNo > 1 && (tryNo - 1) % 12 == 0) r = RandomInRange(0, 99);
        if (tryNo % 144 == 0) dir = -dir;
        // Up to 50 draws look for a class whose step stays in range, and from the 26th draw on the
        // direction flips each time. If none fits, the last candidate stands even outside the
        // range.
        for (int draw = 1; draw <= 50; ++draw) {
            if (draw >= 26) dir = -dir;
            h = RandomInRange(0, 7);
            candidate = past.previous + dir * IntervalOfClass(h);
            if (candidate >= lower && candidate <= upper) break;
        }
        // Every 1728 tries the strictness drops by one; once it is 0, the loop ends with the
        // current candidate.
        if (tryNo % 1728 == 0) {
            if (strictness == 0) break;
            --strictness;
        }
        // test refuses a candidate 8 or more diatonic steps from the older pitch, or one whose
        // table value for that distance is met by r.
        auto test = [&](int older) {
            if (older == 0) return false;
            int step = ToDiatonicStep(candidate - older);
            if (step >= 8) return true;
            return r >= 100 - row[step];
        };
        // A is true when r exceeds 100 less the class's table value. Example: row[h] 30 and r 80:
        // 80 > 70, so the step is drawn again.
        bool A = r > 100 - row[h];
        bool B = past.before != 0 && test(past.before);
        bool C = past.third != 0 && test(past.third);
        // Strictness 2 also checks the pitch three back, strictness 1 only the one two back, and 0
        // only the class odds.
        bool retry = strictness == 2 ? (A || B || C) : strictness == 1 ? (A || B) : A;
        if (!retry) break;
    }
    return candidate;
}

// The drawn pitch fitted to the chord: towards a chord weight by the part's
// dissonance while the chord goes on, onto a triad tone at its end.
int FitToChord(const MusicStyle& style, const ChordRecord& chord, int pitch, int p1, int dir,
               bool chordEnds, int part) {
    if (chordEnds) return SnapInRange(style, chord, pitch, dir, part, true);
    const int dissonance = Dissonance(style, part);
    if (dissonance < 9) {
        // Dissonance below 4 looks for weight 1 and treats more than 7 semitones as a leap; 4 to 8
        // looks for weight 3 and allows 8. After a leap the search turns back towards p1. Example:
        // p1 60, pitch 70, dissonance 2: 10 > 7, so the search goes down.
        int threshold = dissonance < 4 ? 1 : 3;
        int leap = dissonance < 4 ? 7 : 8;
        int step = pitch - p1 > leap ? -1 : p1 - pitch > leap ? 1 : dir;
        return StepPitchToChordWeightInRange(style, chord, pitch, step, threshold, part);
    }
    // At dissonance 9 and 10 both directions seek weight 5, and ChooseBySense keeps the one moving
    // the same way as the drawn pitch.
    int a = StepPitchToChordWeightInRange(style, chord, pitch, 1, 5, part);
    int b = StepPitchToChordWeightInRange(style, chord, pitch, -1, 5, part);
    return ChooseBySense(p1, pitch, a, b);
}

// The melody table's corrections of a chosen pitch (1 or more): no two
// non-chord tones in a row at high dissonance, a seventh resolved by step,
// long notes on chord tones, no leap past an octave. length may be cut.
int CorrectChosenPitch(const MusicStyle& style, const ComposerState& st, const ChordRecord& chord,
                       int pitch, int p1, int dir, int& length, int part) {
    const bool isTone = chord.IsChordTone(pitch);
    // A second non-chord tone in a row at dissonance 9 or more is snapped to a triad tone.
    if (p1 && !chord.IsChordTone(p1) && !isTone && Dissonance(style, part) >= 9)
        pitch = SnapInRange(style, chord, pitch, dir, part, true);
    // After a seventh, a non-chord pitch 3 or more semitones away becomes the key-scale step from
    // the seventh in the current direction, and the note is cut to at most an eighth.
    if (p1 && chord.IsSeventhPitch(p1) && !chord.IsChordTone(pitch) && std::abs(pitch - p1) >= 3) {
        pitch = StepPitchToKeyScale(style, p1 + dir, dir);
        if (length > kEighthTicks) length = kEighthTicks;
    }
    if (style.mtAdjustL == 1) {
        // Under mtAdjustL, a non-chord tone of a quarter or more (more than a quarter at basic
        // beat 3) is halved, and a note still a quarter or longer is snapped to a chord tone.
        // Example: a 192-tick non-chord tone becomes 96 and is then snapped.
        const int longNote = style.basicBeat == 3 ? kQuarterTicks : kQuarterTicks - 1;
        if (!chord.IsChordTone(pitch) && length > longNote) length /= 2;
        if (length >= kQuarterTicks) pitch = SnapInRange(style, chord, pitch, dir, part, false);
    }
    if (style.mtNoCnt == 1 && !st.PreviousWasChordTone)
        pitch = SnapInRange(style, chord, pitch, dir, part, false);
    // A leap past an octave is pulled back by one octave: p1 60 and pitch 75 give 63.
    if (p1 && std::abs(pitch - p1) > 12) pitch += pitch > p1 ? -12 : 12;
    return pitch;
}

// The direction of the next note: turned by the melody table's direction
// odds of the interval class h.
void DrawNextDirection(const MusicStyle& style, int h, int& dir) {
    // Each round tosses a coin. Heads turns the direction when t < q + 50, and tails keeps it when
    // t < 50 - q. After 100 undecided rounds the direction stays, so larger table values make
    // turns likelier.
    const int q = style.melodyTableDirection[h];
    for (int i = 0; i < 100; ++i) {
        int coin = RandomInRange(0, 1);
        int t = RandomInRange(0, 100);
        if (coin == 1 && t < q + 50) {
            dir = -dir;
            break;
        }
        if (coin == 0 && t < 50 - q) break;
    }
}

}  // namespace

int ChooseMelodyPitch(const MusicStyle& style, ComposerState& st, const MelodyHistory& history,
                      const ChordRecord& chord, int position, int& length, int limit, int part) {
    // Pitches below 12 count as none, so rests and very low pitches in the history start a phrase.
    auto useful = [](int p) { return p < 12 ? 0 : p; };
    const MelodyHistory past{useful(history.previous), useful(history.before),
                             useful(history.third)};
    const int p1 = past.previous;
    // A new phrase also begins whenever the position does not move past the one from the last
    // call.
    const bool phraseStart = p1 == 0 || position == 0 || position <= st.ChoosePosition;
    st.ChoosePosition = position;
    int& dir = st.MelodyDirection;
    if (dir != 1 && dir != -1) dir = 1;
    // A pitch 12 or more below the lower limit turns the melody up; one within 12 of the upper
    // limit, or above it, turns it down. Example: upper 84 and p1 74: 74 >= 72, so down.
    if (p1 != 0 && p1 <= Lower(style, part) - 12) dir = 1;
    if (p1 != 0 && p1 >= Upper(style, part) - 12) dir = -1;

    int pitch = 0;
    int h = 0;
    // Without a usable previous pitch the phrase opens near the middle. Otherwise a table step is
    // drawn and fitted, and it snaps to a triad tone when this note reaches the chord's end
    // (position + length >= limit).
    if (p1 == 0) {
        pitch = FirstPitchOfPhrase(style, st, chord, part, dir);
    } else {
        pitch = DrawTableStep(style, past, part, dir, h);
        pitch = FitToChord(style, chord, pitch, p1, dir, position + length >= limit, part);
    }
    // Under mtAdjustF at a phrase start, two snaps onward and one back give the candidates b and
    // c. ChooseBySense keeps the one going the way the drawn pitch went.
    if (style.mtAdjustF == 1 && phraseStart && pitch > 0) {
        int a = SnapInRange(style, chord, pitch, dir, part, true);
        int b = SnapInRange(style, chord, a, dir, part, true);
        int c = SnapInRange(style, chord, b, -dir, part, true);
        pitch = ChooseBySense(p1 ? p1 : pitch, pitch, b, c);
    }
    if (pitch > 0) pitch = CorrectChosenPitch(style, st, chord, pitch, p1, dir, length, part);
    // h stays 0 for a phrase's first pitch, so the class-0 direction odds apply then.
    DrawNextDirection(style, h, dir);
    // After a chord tone, with p1 on a triad tone and two pitches of history, the note may become
    // a rest, more often in denser parts: density class k gives odds of k in 17.
    if (st.PreviousWasChordTone && p1 && past.before && chord.IsTriadPitch(p1) &&
        RandomInRange(0, 16) < TempoToClass(Density(style, part)))
        pitch = 0;
    // Pitches above 12 are moved by octaves into the range, at most 11 octaves each way; rests and
    // pitches up to 12 are left as they are.
    if (pitch > 12) {
        for (int i = 0; i < 11 && pitch < Lower(style, part); ++i)
            pitch += 12;
        for (int i = 0; i < 11 && pitch > Upper(style, part); ++i)
            pitch -= 12;
    }
    st.PreviousWasChordTone = pitch > 0 && chord.IsChordTone(pitch);
    return pitch;
}

// ---- Algorithm 2 ----

int NextFreePitch(const MusicStyle& style, ComposerState& state, int previous, int part) {
    int& dir = state.WalkDirection;
    if (dir != 1 && dir != -1) dir = 1;
    int base = previous > 0 ? previous : PartMiddle(style, part);
    // The direction turns one time in four. The step is 1 or 2 semitones two times in three;
    // otherwise 0, 3-4, 5-6 and 7-12 each take half of what remains.
    if (Chance(4)) dir = -dir;
    int step;
    if (RandomInRange(1, 3) <= 2)
        step = RandomInRange(1, 2);
    else if (Chance(2))
        step = 0;
    else if (Chance(2))
        step = RandomInRange(3, 4);
    else if (Chance(2))
        step = RandomInRange(5, 6);
    else
        step = RandomInRange(7, 12);
    int result = base + dir * step;
    // A result outside the range is still returned; only the direction turns for the next call.
    if (!InRange(style, result, part)) dir = -dir;
    return result;
}

int NextWalkPitch(const MusicStyle& style, const MelodyHistory& history, const ChordRecord& chord,
                  int part) {
    const int lower = Lower(style, part);
    const int upper = Upper(style, part);
    const int a = history.previous;
    const int b = history.before;
    int result;
    // Without a previous pitch, the walk starts in the octave of the lower limit on the root,
    // third or fifth, each by its own chance, or else anywhere in the range.
    if (a <= 0) {
        int octave = lower - PitchClass(lower);
        if (chord.root && Chance(3))
            result = octave + chord.root % 12;
        else if (chord.third && Chance(2))
            result = octave + chord.third % 12;
        else if (chord.fifth && Chance(2))
            result = octave + chord.fifth % 12;
        else
            result = RandomInRange(lower, upper);
    } else if (b <= 0) {
        // With one previous pitch, two times in three the offsets 9, 4, 2, -2 and 0 are tried in
        // turn at one in three each. If none is taken the note is a rest; the remaining third
        // moves up 10.
        if (RandomInRange(1, 3) <= 2) {
            static constexpr int kOffsets[5] = {9, 4, 2, -2, 0};
            result = 0;  // a rest when no link of the chain is taken
            for (int offset : kOffsets) {
                if (Chance(3)) {
                    result = a + offset;
                    break;
                }
            }
            if (result == 0) return 0;
        } else {
            result = a + 10;
        }
    } else {
        // Offsets by how the last two pitches relate.
        int offsets[7];
        // Each case orders the offsets it tries. Repeated pitches move by step or leap, a root or
        // a pitch near either limit moves away, a move larger than 4 is answered by a step back
        // against it, and smaller moves continue the same way.
        if (a == b)
            offsets[0] = 2, offsets[1] = -2, offsets[2] = 4, offsets[3] = -4, offsets[4] = 9,
            offsets[5] = 10, offsets[6] = 0;
        else if (chord.root && PitchClass(a) == chord.root % 12)
            offsets[0] = 4, offsets[1] = 9, offsets[2] = -4, offsets[3] = 2, offsets[4] = 0,
            offsets[5] = -2, offsets[6] = 10;
        else if (a >= upper - 4)
            offsets[0] = -4, offsets[1] = -2, offsets[2] = 0, offsets[3] = -4, offsets[4] = -2,
            offsets[5] = 2, offsets[6] = 4;
        else if (a <= lower + 4)
            offsets[0] = 4, offsets[1] = 2, offsets[2] = 9, offsets[3] = 10, offsets[4] = 0,
            offsets[5] = 2, offsets[6] = 4;
        else if (std::abs(a - b) > 4)
            offsets[0] = a > b ? -2 : 2, offsets[1] = a > b ? -4 : 4, offsets[2] = 0,
            offsets[3] = -2, offsets[4] = 2, offsets[5] = 9, offsets[6] = 10;
        else
            offsets[0] = a > b ? 2 : -2, offsets[1] = a > b ? 4 : -4, offsets[2] = 0,
            offsets[3] = 9, offsets[4] = 10, offsets[5] = -2, offsets[6] = 2;
        // If no offset is taken, the move is a random one of up to 6 semitones either way.
        result = a + RandomInRange(-6, 6);
        for (int offset : offsets) {
            if (Chance(3)) {
                result = a + offset;
                break;
            }
        }
    }
    if (result > upper) result = upper;
    if (result < lower) result = lower;
    // A pitch a semitone under the chord root is moved down one more.
    if (chord.root && PitchClass(result + 1) == chord.root % 12) result -= 1;
    return std::clamp(result, 0, 127);
}

int RandomWalkPitch(const MusicStyle& style, ComposerState& state, const MelodyHistory& history,
                    const ChordRecord& chord, const ScaleString& weights, bool firstOfChord,
                    int part) {
    // The first note of a chord needs weight 8 and later notes need 5. Up to 10000 candidates are
    // drawn and the last one stands if none qualifies; a rest from the walk returns at once.
    const bool walk = Settings(style, part).algorithmParameter != 0;
    const int need = firstOfChord ? 8 : 5;
    int candidate = 0;
    for (int i = 0; i < 10000; ++i) {
        candidate = walk ? NextWalkPitch(style, history, chord, part)
                         : NextFreePitch(style, state, history.previous, part);
        if (candidate <= 0) return 0;
        if (WeightOf(weights, candidate) >= need) break;
    }
    return std::clamp(candidate, 0, 127);
}

// ---- Algorithms 3 and 4 ----

std::array<int, kLadderSize> BuildScaleLadder(const MusicStyle& style, const ScaleString& weights,
                                              int part) {
    std::array<int, kLadderSize> ladder{};
    // The ladder's rungs are pitches of the chord's scale weight or more, centred on index 10. For
    // a chord whose weights all fall short, its highest weight serves instead.
    int need = kChordScaleWeight;
    bool any = false;
    for (int pc = 0; pc < 12; ++pc)
        any = any || WeightOf(weights, pc) >= need;
    if (!any) {
        // A chord outside the scale: the ladder runs over its highest digit.
        need = 0;
        for (int pc = 0; pc < 12; ++pc)
            need = std::max(need, WeightOf(weights, pc));
    }
    auto fits = [&](int p) { return WeightOf(weights, p) >= need; };
    const int lower = Lower(style, part);
    const int upper = Upper(style, part);
    int start = std::clamp(PartMiddle(style, part), 0, 127);
    // The start is the first fitting pitch at or above the range middle, or below it when none
    // fits up to 127.
    while (start < 127 && !fits(start))
        ++start;
    while (start > 0 && !fits(start))
        --start;
    ladder[10] = start;
    int p = start;
    for (int i = 11; i < kLadderSize; ++i) {
        int q = p + 1;
        while (q <= 127 && !fits(q))
            ++q;
        // A next pitch beyond the upper limit or 127 is not taken, so the top rung repeats; the
        // bottom behaves the same below the lower limit.
        if (q <= 127 && q <= upper) p = q;
        ladder[i] = p;
    }
    p = start;
    for (int i = 9; i >= 0; --i) {
        int q = p - 1;
        while (q >= 0 && !fits(q))
            --q;
        if (q >= 0 && q >= lower) p = q;
        ladder[i] = p;
    }
    return ladder;
}

int ScaleLadderPitch(const MusicStyle& style, const ScaleString& weights, int step, int part) {
    // The ladder is rebuilt on every call. Step 0 is the start and step 3 is the third fitting
    // pitch above it; steps outside -10..10 are clamped.
    auto ladder = BuildScaleLadder(style, weights, part);
    return ladder[10 + std::clamp(step, -10, 10)];
}

int NextStepOfSequence(ComposerState& st, bool chordStart, int algorithm, int previousClass) {
    // A new chord redraws the step sequence and restarts it at position 1, so algorithm 3's first
    // note reads position 2.
    if (chordStart) {
        st.StepPosition = 1;
        st.StepSequence.Draw();
    }
    // Algorithm 4 advances by the previous note's length in sixteenths, and other algorithms by
    // one. Example: after an eighth (class 2), position 1 moves to 3.
    int advance = algorithm == 4 ? std::max(previousClass, 0) : 1;
    st.StepPosition = (st.StepPosition + advance) % kStepSequenceLength;
    return st.StepSequence[st.StepPosition];
}

// ---- Figures and corrections ----

int SplitIntoFigure(const MusicStyle& style, int pitch, int length, int previous,
                    const ScaleString& weights, int part, int pitches[3], int lengths[3]) {
    pitches[0] = pitch;
    lengths[0] = length;
    // Only notes of a quarter or more, on pitches above 11, are split; otherwise the single note
    // stands.
    if (length < kQuarterTicks || pitch <= 11) return 1;
    // Denser parts split less often.
    int densityClass = TempoToClass(Density(style, part));
    // A split happens one time in 2 + density class.
    if (RandomInRange(1, 2 + densityClass) != 1) return 1;
    // A neighbour figure (pitch, a semitone below, pitch) is chosen by the melody table's class-1
    // odds. Example: 192 ticks gives 48, 48 and 96.
    if (RandomInRange(0, 99) < style.melodyTableInterval[1]) {
        pitches[0] = pitch;
        pitches[1] = pitch - 1;
        pitches[2] = pitch;
        lengths[0] = length / 4;
        lengths[1] = length / 4;
        lengths[2] = length - 2 * (length / 4);
        return 3;
    }
    // Otherwise a passing figure: the midpoint between the previous pitch and this one, nudged by
    // up to 2 onto a scale pitch in range, then the pitch itself. Example: previous 60, pitch 67,
    // length 96: 63 or a neighbour for 48 ticks, then 67 for 48.
    int half = previous > 11 ? (previous + pitch) / 2 : pitch;
    for (int d : {0, 1, -1, 2, -2}) {
        if (WeightOf(weights, half + d) >= 1 && InRange(style, half + d, part)) {
            half += d;
            break;
        }
    }
    pitches[0] = half;
    pitches[1] = pitch;
    lengths[0] = length / 2;
    lengths[1] = length - length / 2;
    return 2;
}

int MinorThirdCorrection(int pitch, const ChordRecord& chord) {
    // Pitch class 3 is raised to 4 one time in three when the chord holds class 4, and one time in
    // four otherwise. Class 7 rises to 8, and 8 falls to 7, when the chord holds the target class
    // and not the class the pitch is in.
    if (pitch <= 0) return pitch;
    auto holds = [&](int pc) {
        for (int tone : {chord.root, chord.third, chord.fifth, chord.seventh})
            if (tone && PitchClass(tone) == pc) return true;
        return false;
    };
    int pc = PitchClass(pitch);
    if (pc == 3 && Chance(holds(4) ? 3 : 4)) return std::min(pitch + 1, 127);
    if (pc == 7 && holds(8) && !holds(7)) return std::min(pitch + 1, 127);
    if (pc == 8 && holds(7) && !holds(8)) return pitch - 1;
    return pitch;
}

// ---- The writer ----

namespace {

// What the writer carries from note to note over a block.
struct BlockPass {
    // Holds references to the style, the state and the settings, so it is used only within one
    // GenerateMelodyPart call.
    const MusicStyle& style;
    ComposerState& state;
    int part;
    const MelodySettings& s;
    int algorithm;
    AnchorPoints anchors{};
    RepetitionMemory memory{};
    MelodyHistory history{};
    int previousClass = 0;
    int restsInRow = 0;  // syncopation rests made in a row
};

// The chord being filled.
struct ChordPass {
    ChordRecord chord;
    ScaleString weights{};
    int index = 0;     // among the block's chords
    int length = 0;    // the ticks its notes fill
    int phrase = 0;    // the rhythm's phrase length
    int earlier = -1;  // an earlier chord of the same length, or -1
};

// The chord events of a list and their summed length.
struct BlockSize {
    int chords = 0;
    int length = 0;
};

// Negative lengths count as 0, and events other than chords are skipped.
BlockSize SizeOfBlock(const NoteList& chords) {
    BlockSize size;
    for (int i = 0; i < chords.Count(); ++i) {
        const NoteEvent* e = chords.Event(i);
        if (e->kind != note_kind::kChord) continue;
        ++size.chords;
        size.length += std::max(e->length, 0);
    }
    return size;
}

// Algorithm 1's points over the block, from the weights of its first chord
// (of C major when it has none).
AnchorPoints BlockAnchors(const MusicStyle& style, const NoteList& chords, int blockLength,
                          int part) {
    const NoteEvent* first = nullptr;
    for (int i = 0; i < chords.Count() && !first; ++i)
        if (chords.Event(i)->kind == note_kind::kChord) first = chords.Event(i);
    char code[4] = {'C', 'M', 'P', 'S'};
    // A first chord whose code begins "No" also takes the fallback code.
    if (first && !(first->chordCode[0] == 'N' && first->chordCode[1] == 'o'))
        for (int k = 0; k < 4; ++k)
            code[k] = first->chordCode[k];
    ScaleString w;
    GetChordScaleWeights(style, code, w);
    return PickAnchorPoints(style, w, blockLength, part);
}

// A chord of a length its metre does not have is reported (but in custom
// progressions).
void CheckChordMetre(const MusicStyle& style, int given) {
    // The check only reports; the chord is still written at its given length. 3/4 accepts 288 and
    // 576, 7/8 only 336, and 4/4 anything.
    if (style.chordGenerationMethod == 8) return;
    if (style.timeSignature == kMetre34 && given != kBarTicks34 && given != 2 * kBarTicks34)
        ShowErrorMessage(kMetre34Error);
    if (style.timeSignature == kMetre78 && given != kBarTicks78) ShowErrorMessage(kMetre78Error);
}

// The ticks a chord fills: its length less what the chord before borrowed.
// Note-length style 9 in straight 4/4 borrows an eighth from the next chord
// two times in three, never from a two-bar chord or past the last chord.
int LengthToFill(const MusicStyle& style, int given, int& carry, bool style9, bool chordFollows) {
    // Example: two 384-tick chords, the first borrowing: it fills 432 and carries 48, and the next
    // fills 384 - 48 = 336, plus 48 if it borrows in turn. The last chord never borrows, so the
    // block's total stays the same.
    int length = given - carry;
    carry = 0;
    if (style9 && style.timeSignature == kMetre44 && style.basicBeat != 3 &&
        given != 2 * kBarTicks44 && chordFollows && RandomInRange(1, 3) <= 2) {
        carry = kEighthTicks;
        length += kEighthTicks;
    }
    return std::max(length, 0);
}

// Tension on a pitch of 1 or more, then the pitch folded into the range.
int TensionFolded(const MusicStyle& style, int pitch, const ChordRecord& chord, int previous,
                  int length, int part) {
    if (pitch > 0) pitch = ApplyTension(style, pitch, 0, chord, previous, length, part);
    FoldIntoPartRange(style, part, pitch);
    return pitch;
}

// The pitch the part's algorithm (1-7) gives a note t ticks into the phrase
// and p into the chord; algorithm 6 may cut the length.
int PitchByAlgorithm(const BlockPass& pass, const ChordPass& c, int t, int p, int& length,
                     bool firstOfChord) {
    const MusicStyle& style = pass.style;
    const MelodyHistory& history = pass.history;
    const ChordRecord& chord = c.chord;
    const int part = pass.part;
    int pitch = 0;
    switch (pass.algorithm) {
        // Algorithm 1 follows the anchor curve at t, then corrects it to a weight, applies tension
        // and steps it to a chord weight of 5, moving up when it lies below the previous pitch and
        // down otherwise.
        case 1:
            pitch = AnchorPitchAt(style, pass.anchors, t, part);
            pitch = AdjustPitchToWeight(style, pass.state, pitch, c.weights, length,
                                        pass.previousClass, history.previous, 0, part);
            FoldIntoPartRange(style, part, pitch);
            pitch = ApplyTension(style, pitch, 0, chord, history.previous, length, part);
            FoldIntoPartRange(style, part, pitch);
            if (pitch > 0)
                pitch = StepPitchToChordWeightInRange(style, chord, pitch,
                                                      pitch < history.previous ? 1 : -1, 5, part);
            return pitch;
        // Algorithm 2 walks; the free walk (parameter 0) also gets the weight correction, and one
        // note in eight becomes a rest.
        case 2:
            pitch =
                RandomWalkPitch(style, pass.state, history, chord, c.weights, firstOfChord, part);
            if (pass.s.algorithmParameter == 0 && pitch > 0)
                pitch = AdjustPitchToWeight(style, pass.state, pitch, c.weights, length,
                                            pass.previousClass, history.previous, 0, part);
            FoldIntoPartRange(style, part, pitch);
            if (Chance(8)) pitch = 0;
            return TensionFolded(style, pitch, chord, history.previous, length, part);
        case 3:
        case 4: {
            int step =
                NextStepOfSequence(pass.state, firstOfChord, pass.algorithm, pass.previousClass);
            pitch = ScaleLadderPitch(style, c.weights, step, part);
            // Algorithm 3 repeats the previous pitch on eighths and triplet eighths two times in
            // three before the weight correction.
            if (pass.algorithm == 3 && history.previous > 0 &&
                (length == kEighthTicks || length == kTripletEighthTicks) &&
                RandomInRange(1, 3) <= 2)
                pitch = history.previous;
            pitch = AdjustPitchToWeight(style, pass.state, pitch, c.weights, length,
                                        pass.previousClass, history.previous, 0, part);
            FoldIntoPartRange(style, part, pitch);
            return TensionFolded(style, pitch, chord, history.previous, length, part);
        }
        case 5:
            pitch = NoteChoiceFive(style, pass.state, history.previous, c.weights, length, p, chord,
                                   pass.previousClass, history.before, c.length, part);
            return TensionFolded(style, pitch, chord, history.previous, length, part);
        case 6:
            pitch = ChooseMelodyPitch(style, pass.state, history, chord, p, length, c.length, part);
            return TensionFolded(style, pitch, chord, history.previous, length, part);
        // Algorithm 7 gives the range middle every time.
        case 7:
            return PartMiddle(style, part);
        // Any other algorithm is reported and repeats the previous pitch.
        default:
            ShowErrorMessage(kAlgorithmInvalid);
            return history.previous;
    }
}

// Rhythm and melody repetition: the note at the same place of the earlier
// chord of the same length lends its length and its step from the pitch
// before.
void ApplyRepetition(const BlockPass& pass, const ChordPass& c, int noteIndex, int p, int& length,
                     int& pitch) {
    const MusicStyle& style = pass.style;
    const RepeatEntry* repeated =
        c.earlier >= 0 ? pass.memory.Entry(c.earlier, noteIndex) : nullptr;
    if (!repeated) return;
    const MelodyHistory& history = pass.history;
    const int part = pass.part;
    // Rhythm repetition takes the earlier note's length; a remembered 0 gives the rest of the
    // chord instead.
    if (RepeatSettingActive(pass.s.repeatRhythm))
        length = repeated->length > 0 ? repeated->length : c.length - p;
    // An earlier note that had no previous pitch carries no interval, so there is no melody to
    // repeat.
    if (repeated->interval == kNoPreviousInterval || !RepeatSettingActive(pass.s.repeatMelody))
        return;
    int again = 0;
    // The earlier step is applied to this note's previous pitch and passes the same weight, range
    // and tension corrections. A remembered rest gives a rest.
    if (repeated->interval != kRestInterval) {
        again = history.previous > 0 ? history.previous + repeated->interval : 0;
        again = std::clamp(again, 0, 127);
        if (again > 0)
            again = AdjustPitchToWeight(style, pass.state, again, c.weights, length,
                                        pass.previousClass, history.previous, 0, part);
        FoldIntoPartRange(style, part, again);
        if (again > 0)
            again = ApplyTension(style, again, 0, c.chord, history.previous, length, part);
        if (again > 0 && history.previous > 0 && !c.chord.IsChordTone(history.previous) &&
            !c.chord.IsTriadPitch(again))
            c.chord.NearestTriadTone(again, 1);
    }
    // The repeated pitch replaces the drawn one only when the drawn one lies in the part's range.
    if (InRange(style, pitch, part)) pitch = again;
}

// Rests the part's density asks for, by the algorithm.
int DensityRest(const MusicStyle& style, int algorithm, int part, int pitch) {
    // Density class 1 makes no rests for algorithms 1, 3 and 4; algorithm 1 at class 3, for
    // example, rests one time in 14. Classes 6 and up add rests for every algorithm, and class 8
    // adds a further one in two after its one in three.
    const int cls = TempoToClass(Density(style, part));
    if (algorithm == 1 && cls != 1 && Chance(20 - 2 * cls)) pitch = 0;
    if ((algorithm == 3 || algorithm == 4) && cls != 1 && RandomInRange(1, 10 - cls) <= 2)
        pitch = 0;
    if (cls == 6 && Chance(7)) pitch = 0;
    if (cls > 6 && Chance(3)) pitch = 0;
    if (cls == 8 && Chance(2)) pitch = 0;
    return pitch;
}

// The rules every algorithm's pitch passes: no leap past an octave (but in
// algorithm 5), syncopation rests, the part's range, density rests and the
// raised third of the harmonic minor.
int FinishPitch(BlockPass& pass, const ChordPass& c, int pitch) {
    const MusicStyle& style = pass.style;
    const MelodyHistory& history = pass.history;
    const int part = pass.part;
    // Algorithm 5 keeps its leaps; the others fold a leap past an octave back by an octave.
    if (pass.algorithm != 5 && pitch > 0 && history.previous > 0 &&
        std::abs(pitch - history.previous) > 12)
        pitch += pitch > history.previous ? -12 : 12;
    // With syncopation, half the time a repeated pitch, or one note in four, becomes a rest, up to
    // four in a row. A note kept in that half resets the run.
    if (pass.s.syncopation == 1 && Chance(2)) {
        if (pass.restsInRow < 4 && ((pitch > 0 && pitch == history.previous) || Chance(4))) {
            pitch = 0;
            ++pass.restsInRow;
        } else {
            pass.restsInRow = 0;
        }
    }
    pitch = std::clamp(pitch, 0, 127);
    // Pitches outside the part's range become rests before ClampToPartRange.
    if (pitch > 0 && !InRange(style, pitch, part)) pitch = 0;
    ClampToPartRange(style, pitch, part);
    // Density rests apply to every note but the one after a phrase's first, where they apply one
    // time in four.
    if (history.previous == 0 || history.before != 0 || Chance(4))
        pitch = DensityRest(style, pass.algorithm, part, pitch);
    if (style.scale == kScaleHarmonic) pitch = MinorThirdCorrection(pitch, c.chord);
    return pitch;
}

// Writes a note (split into a figure by algorithm 6 in scales 1 and 7),
// remembers it for repetition and moves the history on.
void WriteNote(BlockPass& pass, const ChordPass& c, int noteIndex, int length, int pitch,
               NoteList& out) {
    const MusicStyle& style = pass.style;
    MelodyHistory& history = pass.history;
    // A zero length writes nothing but is still remembered, and it is reported.
    if (length > 0) {
        int pitches[3];
        int lengths[3];
        int n = 1;
        pitches[0] = pitch;
        lengths[0] = length;
        // Only algorithm 6 in scales 1 and 7 splits notes into figures, whose lengths add up to
        // length.
        if (pass.algorithm == 6 && (style.scale == 1 || style.scale == 7))
            n = SplitIntoFigure(style, pitch, length, history.previous, c.weights, pass.part,
                                pitches, lengths);
        for (int k = 0; k < n; ++k)
            out.AppendNote(lengths[k], pitches[k]);
    }
    // The interval remembered for repetition: kRestInterval for a rest, kNoPreviousInterval when
    // there is no previous pitch, and otherwise the semitone step.
    const int interval =
        pitch == 0 ? kRestInterval
                   : (history.previous > 0 ? pitch - history.previous : kNoPreviousInterval);
    pass.memory.Record(c.index, noteIndex, length, interval);
    if (length == 0) ShowErrorMessage(kLengthAlgorithmError);
    // When algorithm 5 repeats its previous pitch the older history is kept, so its next choice
    // still sees the pitches before the repeat.
    if (pass.algorithm != 5 || pitch != history.previous) {
        history.third = history.before;
        history.before = history.previous;
    }
    history.previous = pitch;
}

// Fills one chord with notes and rests that add up to its length.
void WriteChordNotes(BlockPass& pass, const ChordPass& c, NoteList& out) {
    int p = 0;
    int t = 0;
    // p counts the ticks filled in the chord and t the ticks into the rhythm phrase, wrapping at
    // the phrase length; the loop ends when p reaches the chord length.
    for (int noteIndex = 0; p < c.length; ++noteIndex) {
        int length = NextNoteLength(pass.style, pass.state, pass.part, t, c.phrase, c.length,
                                    pass.previousClass);
        if (length <= 0) {
            // The rest of the chord is silent, so the chord's notes still
            // add up to its length.
            ShowErrorMessage(kLengthAlgorithmError);
            out.AppendNote(c.length - p, 0);
            break;
        }
        int pitch = PitchByAlgorithm(pass, c, t, p, length, noteIndex == 0);
        ApplyRepetition(pass, c, noteIndex, p, length, pitch);
        // Lengths are clipped to what the chord has left: with 96 left, a drawn 192 becomes 96.
        length = std::min(length, c.length - p);
        p += length;
        // The length class in sixteenths (an eighth is 2) feeds the next length draw, the weight
        // correction and algorithm 4's sequence.
        pass.previousClass = length / kSixteenthTicks;
        pitch = FinishPitch(pass, c, pitch);
        WriteNote(pass, c, noteIndex, length, pitch, out);
        t += length;
        if (t >= c.phrase) t = 0;
        // A length of 0 or less fills the chord's remainder with a rest and stops.
        if (length <= 0) {
            out.AppendNote(c.length - p, 0);
            break;
        }
    }
    if (p > c.length) ShowErrorMessage(kChordLengthError);
}

}  // namespace

int GenerateMelodyPart(const MusicStyle& style, ComposerState& state, int part,
                       const NoteList& chords, NoteList& out, int fixedBassPitch) {
    out.Clear();
    const MelodySettings& s = Settings(style, part);
    // A nonzero holdPedal byte is written as a value event before each chord's notes, with a 0
    // value between chords and at the end.
    const std::uint8_t mixByte =
        part >= 0 && part < kStylePartSlots ? style.mix[part].holdPedal : 0;
    const bool style9 = s.noteLength == 9;
    const BlockSize block = SizeOfBlock(chords);
    BlockPass pass{style, state, part, s, s.algorithm};
    // Algorithm 1's curve spans the whole block, so it is fixed before the chords are walked.
    if (pass.algorithm == 1) pass.anchors = BlockAnchors(style, chords, block.length, part);
    int carry = 0;  // ticks borrowed from the next chord (note-length style 9)
    int chordIndex = -1;
    for (int i = 0; i < chords.Count(); ++i) {
        const NoteEvent* event = chords.Event(i);
        if (event->kind != note_kind::kChord) continue;
        ++chordIndex;
        if (mixByte != 0) {
            if (chordIndex > 0) out.AppendValue(0, 0);
            out.AppendValue(0, mixByte);
        }
        ChordPass c{RecordOf(style, *event, fixedBassPitch)};
        out.AppendChord(&c.chord);
        const int given = std::max(event->length, 0);
        CheckChordMetre(style, given);
        c.index = chordIndex;
        // Repetition matches chords by their given length, not the filled one, so borrowed ticks
        // do not break the match.
        c.length = LengthToFill(style, given, carry, style9, chordIndex + 1 < block.chords);
        pass.memory.SetChordLength(chordIndex, given);
        c.earlier = pass.memory.EarlierChord(chordIndex, given);
        GetChordScaleWeights(style, c.chord.code.text, c.weights);
        // Note-length style 9 phrases by the chord, and other styles by the bar.
        c.phrase = style9 ? std::max(c.length, 1) : BarLength(style);
        WriteChordNotes(pass, c, out);
    }
    if (mixByte != 0) out.AppendValue(0, 0);
    return 1;
}

// ---- Endings ----

namespace {

ScaleString TonicWeights(const MusicStyle& style) {
    ScaleString w;
    GetChordScaleWeights(style, "CMPS", w);
    return w;
}

// Rests are written as 0 without folding; pitches are folded into the range and clamped to MIDI.
void AppendFolded(const MusicStyle& style, NoteList& out, int part, int length, int pitch) {
    if (pitch > 0) FoldIntoPartRange(style, part, pitch);
    out.AppendNote(length, std::clamp(pitch, 0, 127));
}

// The tonic class in the octave of the pitch: pitch 67 gives 60 in major and 69 in minor.
int TonicIn(const MusicStyle& style, int pitch) {
    int base = std::clamp(pitch, 12, 127);
    base -= PitchClass(base);
    return base + TonicPitchClass(style) % 12;
}

}  // namespace

// Moves up to eight semitones in one direction and writes each pitch weighing more than 1: a
// quarter for weight 5 or more (or when the melody's ornament is 1), else an eighth. The run stops
// at weight 9, then ends on a half note at the first weight-9 pitch from a fourth higher, or on a
// quarter at the last pitch.
void WriteEndingRun(const MusicStyle& style, int part, int pitch, NoteList& out) {
    const ScaleString w = TonicWeights(style);
    const int dir = Chance(2) ? 1 : -1;
    const bool classical = style.melody[kPartMelody].ornament == 1;
    int p = std::clamp(pitch, 12, 127);
    for (int i = 0; i < 8; ++i) {
        p = std::clamp(p + dir, 12, 127);
        const int weight = WeightOf(w, p);
        if (weight > 1)
            AppendFolded(style, out, part, weight >= 5 || classical ? kQuarterTicks : kEighthTicks,
                         p);
        if (weight >= 9) break;
    }
    if (style.scale != kNoRunScale && Chance(2)) {
        int q = std::min(p + 5, 127);
        for (int i = 0; i < 8 && WeightOf(w, q) < 9 && q < 127; ++i)
            ++q;
        AppendFolded(style, out, part, kHalfTicks, q);
    } else {
        AppendFolded(style, out, part, kQuarterTicks, p);
    }
}

void WriteEndingTonic(const MusicStyle& style, int part, int pitch, NoteList& out) {
    AppendFolded(style, out, part, kHalfTicks, TonicIn(style, pitch));
}

void WriteCadenceFigure(const MusicStyle& style, int part, int pitch, NoteList& out) {
    const ScaleString w = TonicWeights(style);
    int p = std::clamp(pitch, 12, 127);
    int total;
    // A pitch not already at weight 9 moves on to weight 5 for a sixteenth, then to weight 9 for
    // an eighth; otherwise an eighth rest stands in. total is what kEndingTicks leaves after that
    // opening, 504 or 528.
    if (WeightOf(w, p) != 9) {
        const int dir = Chance(2) ? 1 : -1;
        for (int i = 0; i < 12 && WeightOf(w, p) < 5; ++i)
            p = std::clamp(p + dir, 12, 127);
        AppendFolded(style, out, part, kSixteenthTicks, p);
        for (int i = 0; i < 12 && WeightOf(w, p) < 9; ++i)
            p = std::clamp(p + dir, 12, 127);
        AppendFolded(style, out, part, kEighthTicks, p);
        total = kEndingTicks - kSixteenthTicks - kEighthTicks;
    } else {
        out.AppendNote(kEighthTicks, 0);
        total = kEndingTicks - kEighthTicks;
    }
    out.AppendNote(kSixteenthTicks, 0);
    // base is the pitch with its class removed. Major keys alternate it with the semitone below
    // three times; minor keys rest, then go 4 above it.
    const int base = p - PitchClass(p);
    AppendFolded(style, out, part, kEighthTicks, base);
    if (!IsMinor(style)) {
        for (int i = 0; i < 3; ++i) {
            AppendFolded(style, out, part, kSixteenthTicks, base - 1);
            AppendFolded(style, out, part, kSixteenthTicks, base);
        }
    } else {
        out.AppendNote(kEighthTicks, 0);
        AppendFolded(style, out, part, kEighthTicks, base + 4);
    }
    // The figure closes an octave below the tonic of p's octave, approached from a semitone below
    // or, in minor half the time, from a whole tone above; the final note lasts total - 96 ticks.
    const int tonic = TonicIn(style, p) - 12;
    const int neighbour = IsMinor(style) && Chance(2) ? tonic + 2 : tonic - 1;
    AppendFolded(style, out, part, kEighthTicks, neighbour);
    AppendFolded(style, out, part, kEighthTicks, tonic);
    AppendFolded(style, out, part, total - kQuarterTicks, tonic);
}

void WriteEndingWalk(const MusicStyle& style, int part, int pitch, NoteList& out) {
    const ScaleString w = TonicWeights(style);
    int p = std::clamp(pitch, 12, 127);
    int written = 0;
    int dir = Chance(2) ? 1 : -1;
    for (int i = 0; i < 16; ++i) {
        // Up to 16 rounds. While fewer than three quarters are written, one round in three is an
        // eighth rest. Otherwise the pitch moves 1 semitone, or 3-7 one time in four, then on to
        // weight 5; leaving the range turns the walk and folds the pitch back.
        if (written < 3 * kQuarterTicks && Chance(3)) {
            out.AppendNote(kEighthTicks, 0);
            written += kEighthTicks;
            continue;
        }
        int move = Chance(4) ? RandomInRange(3, 7) : 1;
        p += dir * move;
        for (int k = 0; k < 12 && WeightOf(w, p) < 5; ++k)
            p += dir;
        if (p < Lower(style, part) || p > Upper(style, part)) {
            dir = -dir;
            FoldIntoPartRange(style, part, p);
        }
        p = std::clamp(p, 12, 127);
        const int weight = WeightOf(w, p);
        // Length by weight: 9 a quarter, 5 or more an eighth, else a sixteenth. The walk stops on
        // a weight-9 pitch once a 4/4 bar is written.
        const int length = weight >= 9   ? kQuarterTicks
                           : weight >= 5 ? kEighthTicks
                                         : kSixteenthTicks;
        AppendFolded(style, out, part, length, p);
        written += length;
        if (weight >= 9 && written >= kBarTicks44) break;
    }
    // The closing tonic, an octave below, fills what is left of a bar and a half, and lasts at
    // least a quarter.
    AppendFolded(style, out, part, std::max(kEndingTicks - written, kQuarterTicks),
                 TonicIn(style, p) - 12);
}

void WritePartEnding(const MusicStyle& style, int part, int pitch, NoteList& out) {
    // Ornament 1 gives the melody part the cadence figure and adds the run for other parts;
    // non-melody parts always end on a half-note tonic.
    const bool method1 = part >= 0 && part < kStylePartSlots && style.melody[part].ornament == 1;
    if (part == kPartMelody) {
        if (method1)
            WriteCadenceFigure(style, part, pitch, out);
        else
            WriteEndingWalk(style, part, pitch, out);
    } else {
        if (method1) WriteEndingRun(style, part, pitch, out);
        WriteEndingTonic(style, part, pitch, out);
    }
}

int SecondVoiceOffset(ComposerState& st, int pitch, const ScaleString& weights, int voicing) {
    // Voicing 2 reuses the stored pitch: an octave up one time in seven, else a rest one time in
    // four. From the fourth use on, it is dropped half the time, so a new one is found next.
    if (voicing == 2 && st.SecondVoicePitch > 0) {
        int result = st.SecondVoicePitch;
        if (Chance(7))
            result = std::min(result + 12, 127);
        else if (Chance(4))
            result = 0;
        if (++st.SecondVoiceUses >= 4 && Chance(2)) {
            st.SecondVoicePitch = 0;
            st.SecondVoiceUses = 0;
        }
        return result;
    }
    if (pitch <= 0) return 0;
    // Otherwise the voice is the nearest pitch below with weight 8 within an octave, or the octave
    // below when none has it; this pitch is stored for voicing 2.
    int q = pitch - 1;
    while (q > pitch - 12 && q > 0 && WeightOf(weights, q) < 8)
        --q;
    if (WeightOf(weights, q) < 8 || q <= 0) q = std::max(pitch - 12, 0);
    st.SecondVoicePitch = q;
    st.SecondVoiceUses = 0;
    return q;
}

int VaryPitch(ComposerState& st, int pitch) {
    int result = pitch;
    // One time in 40 the pitch moves a semitone, else one time in 30 it becomes a rest, else one
    // time in 45 it rises 5 semitones. After a result of 0, the next positive result is lowered by
    // one.
    if (Chance(40))
        result += RandomInRange(0, 1) ? 1 : -1;
    else if (Chance(30))
        result = 0;
    else if (Chance(45))
        result += 5;
    if (st.VariedToZero && result > 0) result -= 1;
    result = std::clamp(result, 0, 127);
    st.VariedToZero = result == 0;
    return result;
}
