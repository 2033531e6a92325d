/*
 * Chooses the length in ticks of each note of a melody-like part. NextNoteLength picks one
 * generator by the part's note-length setting, then cuts the result to the phrase end and the
 * chord end. The place-based generators decide from the note's offset and random draws, and some
 * keep a figure kind, a triplet run or a pending sixteenth in ComposerState between calls. The
 * template generators act only at a chord's first note (t == 0): they fill a slot array through
 * SlotWriter and a table of makers keyed by chord length, then hand out one slot per call, so each
 * chord must begin with a call at t == 0.
 */
#include "compose/melody_rhythm.h"

#include <algorithm>
#include <initializer_list>

#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// True with a chance of 1 in n; every "at 1/n" in this file refers to this.
bool Chance(int n) {
    return RandomInRange(1, n) == 1;
}

bool TripletRhythm(const MusicStyle& style) {
    return style.basicBeat == 3;
}

// ---- Template generators ----

// Writes the first slots of a template in order, never past the 32 a
// generator may write, and counts the ticks placed.
class SlotWriter {
public:
    SlotWriter(const MusicStyle& style, RhythmTemplateSlots& slots) : style(style), slots_(slots) {}

    // The style whose rhythm the templates follow.
    const MusicStyle& style;

    // Once the written limit is reached Put drops the rest of its list, so a figure at the end of
    // a template can be cut short, for example a pair where only the first value fits.
    bool Room() const { return n_ < RhythmTemplateSlots::kWrittenSlots; }
    int Placed() const { return placed_; }
    void Put(std::initializer_list<int> lengths) {
        for (int v : lengths) {
            if (!Room()) return;
            slots_.slot[static_cast<unsigned>(n_++)] = v;
            // placed_ counts only what Put wrote; Set and All leave it alone, so Placed means
            // something only for templates built by Put alone, as Mix does.
            placed_ += v;
        }
    }
    // Slots first..last (counting from 1) of the written ones.
    void Set(int first, int last, int v) {
        // Set counts from 1, clips at the written limit and moves the write position up to last,
        // so a later Put appends after the set range rather than overwriting it.
        for (int i = first; i <= last && i <= RhythmTemplateSlots::kWrittenSlots; ++i)
            slots_.slot[static_cast<unsigned>(i - 1)] = v;
        n_ = std::max(n_, std::min(last, RhythmTemplateSlots::kWrittenSlots));
    }
    void All(int v) { Set(1, RhythmTemplateSlots::kWrittenSlots, v); }

private:
    RhythmTemplateSlots& slots_;
    int n_ = 0;
    int placed_ = 0;
};

// For each slot: 96 at 1/2, else (while at most 192 ticks were placed, at
// 1/2) a figure of three, otherwise a pair.
void Mix(SlotWriter& w, std::initializer_list<int> three, std::initializer_list<int> pair) {
    // Each slot gets 96 at 1/2, the three at 1/4 while at most 192 ticks are placed, and otherwise
    // the pair; once more than 192 ticks are placed the three is never chosen and the pair's share
    // rises to 1/2.
    while (w.Room()) {
        if (Chance(2)) {
            w.Put({96});
        } else if (Chance(2) && w.Placed() <= 192) {
            w.Put(three);
        } else {
            w.Put(pair);
        }
    }
}

// 96, then slots of 48 or, at 1/4, the pair 24, 24.
void QuarterThenEighths(SlotWriter& w) {
    w.Put({96});
    while (w.Room()) {
        if (Chance(4)) {
            w.Put({24, 24});
        } else {
            w.Put({48});
        }
    }
}

// One pair of (a, b) at slots 1-2 (1/5), 2-3 (1/4), 3-4 (1/3) or 4-5 (1/2),
// or none, in a template of 96s.
void QuartersWithPair(SlotWriter& w, int a, int b) {
    w.All(96);
    // The chances are tried in turn, so each of the four pairs and the case of none comes out at
    // 1/5: slots 2-3, for example, need the 1/5 to miss and the 1/4 to hit, 4/5 × 1/4 = 1/5.
    for (int first = 1, n = 5; first <= 4; ++first, --n) {
        if (Chance(n)) {
            w.Set(first, first, a);
            w.Set(first + 1, first + 1, b);
            return;
        }
    }
}

// One of the sequences by a chain of chances, each link taken at 1/2 and
// 1/4 in turn; the last one when no link is taken.
void OneOf(SlotWriter& w, std::initializer_list<std::initializer_list<int>> sequences) {
    int k = 0;
    const int last = static_cast<int>(sequences.size()) - 1;
    for (auto it = sequences.begin(); it != sequences.end(); ++it, ++k) {
        // Even links are tried at 1/2 and odd ones at 1/4, each only after every earlier one
        // missed: with seven sequences the first is taken at 1/2, the second at 1/2 × 1/4 = 1/8
        // and the third at 1/2 × 3/4 × 1/2 = 3/16.
        if (k == last || Chance(k % 2 == 0 ? 2 : 4)) {
            w.Put(*it);
            return;
        }
    }
}

void Make48(SlotWriter& w) {
    w.Put({48});
}

void Make96(SlotWriter& w) {
    // Every slot is 96 at 1/2; otherwise every slot is 24 at 1/8 overall, else 48.
    if (Chance(2)) {
        w.All(96);
    } else {
        w.All(Chance(4) ? 24 : 48);
    }
}

void Make144(SlotWriter& w) {
    if (Chance(2)) {
        w.Put({96, 48});
    } else {
        w.Put({144});
    }
}

void Make192(SlotWriter& w) {
    if (Chance(2)) {
        // Half the time one length fills every slot: 48 at 1/3, 24 at 2/15 and 192 at 8/15 of that
        // half; otherwise the slots get pairs 24, 72 at 1/3 and single 96s, each one quarter long.
        w.All(Chance(3) ? 48 : Chance(5) ? 24 : 192);
        return;
    }
    while (w.Room()) {
        if (Chance(3)) {
            w.Put({24, 72});
        } else {
            w.Put({96});
        }
    }
}

void Make240(SlotWriter& w) {
    // Each of the four figures adds up to 240: 144+48+48 at 1/2, 96+48+96 at 1/4, and 24+120+96
    // and 144+96 at 1/8 each.
    if (!Chance(2)) {
        w.Put({144, 48, 48});
    } else if (Chance(2)) {
        w.Put({96, 48, 96});
    } else if (Chance(2)) {
        w.Put({24, 120, 96});
    } else {
        w.Put({144, 96});
    }
}

void Make288(SlotWriter& w) {
    // One length fills every slot: 96 at 1/2, 48 at 1/4, 24 at 1/4.
    w.All(Chance(2) ? 96 : Chance(2) ? 48 : 24);
}

void Make336(SlotWriter& w) {
    if (Chance(2)) {
        QuarterThenEighths(w);
    } else if (Chance(2)) {
        // Each sequence adds up to 336, for example 144+48+96+48.
        OneOf(w, {{192, 96, 48},
                  {144, 96, 96},
                  {144, 48, 48, 96},
                  {192, 48, 48, 48},
                  {144, 48, 96, 48},
                  {192, 48, 96},
                  {144, 96, 48, 48}});
    } else if (Chance(2)) {
        w.Put({336});
    } else {
        w.Put({144, 192});
    }
}

void Make384(SlotWriter& w) {
    // The 64s are offered only with "Basic Beat" 2, at 1/2; three of them fill 192 ticks, and
    // Set(4, 8, 96) then makes slots 4 to 8 quarters.
    if (w.style.basicBeat == 2 && Chance(2)) {
        w.All(64);
        if (Chance(2)) w.Set(4, 8, 96);
    } else if (Chance(3)) {
        QuartersWithPair(w, 48, 48);
    } else if (Chance(2)) {
        Mix(w, {48, 96, 48}, {48, 48});
    } else if (Chance(6)) {
        if (Chance(3)) {
            w.Put({48, 48, 48, 240});
        } else {
            w.Put({24, 360});
        }
    } else if (Chance(4)) {
        w.Put({24, 168, 24, 168});
    } else if (Chance(2)) {
        w.All(48);
        if (Chance(3)) {
            w.Set(5, RhythmTemplateSlots::kWrittenSlots, 96);
        } else if (Chance(2)) {
            w.Set(1, 4, 96);
        }
    } else if (RandomInRange(1, 5) <= 4) {
        w.All(192);
    } else {
        w.All(24);
        if (Chance(2)) {
            w.Set(9, RhythmTemplateSlots::kWrittenSlots, 48);
        } else if (Chance(2)) {
            w.Set(1, 8, 48);
        }
    }
}

void Make432(SlotWriter& w) {
    if (Chance(2)) {
        QuarterThenEighths(w);
        return;
    }
    OneOf(w, {{144, 192, 96},
              {96, 192, 144},
              {144, 192, 48, 48},
              {96, 192, 48, 96},
              {240, 192},
              {192, 240},
              {144, 96, 192},
              {96, 96, 240},
              {144, 48, 192, 48},
              {96, 48, 192, 96},
              {144, 48, 48, 192},
              {96, 48, 48, 240}});
}

void Make720(SlotWriter& w) {
    if (Chance(2)) {
        // 96 followed by 48s; the chord cut in NextNoteLength ends the chord at 720 however many
        // slots remain.
        w.All(48);
        w.Set(1, 1, 96);
    } else if (Chance(4)) {
        if (Chance(2)) {
            w.Put({144, 192, 192, 192});
        } else {
            w.Put({192, 192, 192, 144});
        }
    } else if (Chance(2)) {
        // The 144 or 192 drawn first is matched by the other at the end, so both orders add up to
        // 144 + 96 + 288 + 192 = 720.
        const int first = Chance(2) ? 144 : 192;
        w.Put({first, 96});
        if (Chance(2)) {
            w.Put({96, 192});
        } else {
            w.Put({192, 96});
        }
        w.Put({first == 144 ? 192 : 144});
    } else if (Chance(2)) {
        w.Put({384, 192, 144});
    } else {
        w.Put({336, 192, 192});
    }
}

void Make768(SlotWriter& w) {
    if (Chance(4)) {
        w.All(96);
    } else if (Chance(2)) {
        Mix(w, {48, 96, 48}, {48, 48});
    } else if (Chance(2)) {
        w.All(48);
        if (Chance(3)) {
            w.Set(1, 4, 96);
        } else if (!Chance(2)) {
            w.Set(9, RhythmTemplateSlots::kWrittenSlots, 96);
        }
    } else if (Chance(4)) {
        w.All(24);
        if (Chance(3)) {
            w.Set(9, RhythmTemplateSlots::kWrittenSlots, 48);
        } else if (Chance(2)) {
            w.Set(1, 8, 48);
        }
    } else {
        w.All(192);
    }
}

void MakeTriplet384(SlotWriter& w) {
    // The triplet makers work in units of 32: the pair 64, 32 fills one quarter and 32 + 352 fills
    // 384.
    if (Chance(3)) {
        QuartersWithPair(w, 64, 32);
    } else if (Chance(2)) {
        Mix(w, {64, 64, 64}, {64, 32});
    } else if (Chance(6)) {
        w.Put({32, 352});
    } else if (RandomInRange(1, 4) <= 3) {
        w.All(192);
    } else {
        w.Put({32, 160, 32, 160});
    }
}

void MakeTriplet768(SlotWriter& w) {
    if (Chance(4)) {
        w.All(96);
    } else if (Chance(2)) {
        Mix(w, {64, 64, 64}, {64, 32});
    } else {
        w.All(192);
    }
}

// style9Only rows serve only callers that pass style9 (the template style); the triplet flag keeps
// the triplet makers apart, which is why 384 and 768 each appear twice.
struct TemplateRow {
    int chordLength;
    bool style9Only;
    bool triplet;
    void (*make)(SlotWriter&);
};

// 576 and 672 share Make288, which fills every slot with one length, so only the chord cut tells
// them apart.
constexpr TemplateRow kTemplates[] = {
    {48, true, false, Make48},          {96, false, false, Make96},
    {144, true, false, Make144},        {192, false, false, Make192},
    {240, true, false, Make240},        {288, false, false, Make288},
    {576, false, false, Make288},       {672, false, false, Make288},
    {336, true, false, Make336},        {384, false, false, Make384},
    {432, true, false, Make432},        {720, true, false, Make720},
    {768, false, false, Make768},       {384, false, true, MakeTriplet384},
    {768, false, true, MakeTriplet768},
};

// ---- Styles ----

int FigureLength(const MusicStyle& style, int kind, int t) {
    // The kind picks where the long draw applies: kind 1 in the second half (t ≥ 192), kind 2 in
    // the first half, kind 3 from 96 to 288 and kind 4 outside that span; any other kind never
    // draws long.
    const bool firstHalf = t < 192;
    const bool middle = t >= 96 && t <= 288;
    // Whether the long draw applies at this place; kinds 3 and 4 have a
    // long draw of their own.
    bool longDraw = false;
    switch (kind) {
        case 1:
            longDraw = !firstHalf;
            break;
        case 2:
            longDraw = firstHalf;
            break;
        case 3:
            longDraw = middle;
            break;
        case 4:
            longDraw = !middle;
            break;
        default:
            break;
    }
    if (TripletRhythm(style)) {
        if (kind < 1 || kind > 4) {
            // Kinds outside 1..4 in triplet rhythm draw 1..5 with 4 and 5 folded to 1, so 32 comes
            // at 3/5 and 64 and 96 at 1/5 each.
            int e = RandomInRange(1, 5);
            return (e <= 3 ? e : 1) * 32;
        }
        // Long draws reach 12 units (384) for kinds 1 and 2 and 8 units (256) for kinds 3 and 4; a
        // draw above 3 falls back to 3 (96) at 1/3.
        int e = longDraw ? RandomInRange(3, kind <= 2 ? 12 : 8) : RandomInRange(1, 3);
        if (e > 3 && Chance(3)) e = 3;
        return e * 32;
    }
    // Without triplets, kinds 3 and 4 draw 96..240 in steps of 48; kinds 1 and 2 draw 96..384,
    // with the ninth outcome mapped to 144, so 144 comes at 2/8.
    if (longDraw && (kind == 3 || kind == 4)) return RandomInRange(2, 5) * 48;
    if (longDraw) {
        int h = RandomInRange(2, 9);
        return h <= 8 ? h * 48 : 144;
    }
    // Short draws give 96 at 1/3, else 48.
    return RandomInRange(1, 3) == 2 ? 96 : 48;
}

const MelodySettings& Settings(const MusicStyle& style, int part) {
    // A part outside the style's slots reads default settings instead of indexing past
    // style.melody.
    static const MelodySettings kNone{};
    return part >= 0 && part < kStylePartSlots ? style.melody[part] : kNone;
}

}  // namespace

bool FillRhythmTemplate(const MusicStyle& style, RhythmTemplateSlots& slots, int chordLength,
                        bool style9, bool triplet) {
    // Rows are tried in table order and the first one matching both chordLength and triplet wins;
    // a fresh SlotWriter starts at slot 1 each time.
    for (const TemplateRow& row : kTemplates) {
        if (row.chordLength != chordLength || row.triplet != triplet) continue;
        if (row.style9Only && !style9) continue;
        SlotWriter writer(style, slots);
        row.make(writer);
        return true;
    }
    return false;
}

int RhythmStyleDotted(const MusicStyle& style, const RhythmPlace& at) {
    const bool triplet = TripletRhythm(style);
    // An offset off the quarter grid gets the short note that brings the next one back onto it: 72
    // at t = 0 puts the next note at 72, which gets 24 and lands at 96; in triplet rhythm 64 + 32
    // does the same.
    if (at.t % 96 != 0) return triplet ? 32 : 24;
    if (Chance(4)) return 96;
    return triplet ? 64 : 72;
}

int RhythmStyleSix(const MusicStyle& style, const RhythmPlace& at) {
    const bool b3 = TripletRhythm(style);
    // d is drawn once per call and each offset reads its own share of it; offsets not listed get
    // the unit u. For example t = 0 with d = 1 gives 144 (160 in triplet rhythm), and t = 192 with
    // d ≤ 4 gives 96.
    const int d = RandomInRange(1, 9);
    const int u = b3 ? 32 : 48;
    switch (at.t) {
        case 0:
            if (d == 1) return b3 ? 160 : 144;
            return b3 ? 64 : u;
        case 48:
        case 64:
            return d >= 2 && d <= 6 ? 96 : u;
        case 96:
            return b3 ? 64 : u;
        case 144:
        case 160:
            return d >= 6 && d <= 8 ? 96 : u;
        case 192:
            if (d <= 4) return 96;
            if ((d == 5 || d == 9) && b3) return 64;
            return u;
        case 240:
        case 256:
            return d == 9 ? 96 : u;
        case 288:
            if (d == 4 || d == 8) return b3 ? 64 : u;
            if (d == 9) return u;
            return 96;
        case 336:
        case 352:
            return (d == 4 || d == 8 || d == 9) && !b3 ? 96 : u;
        default:
            return u;
    }
}

int RhythmStyleFigures(const MusicStyle& style, ComposerState& s, const RhythmPlace& at) {
    if (at.t == 0) {
        // The kind is drawn at the chord's first note and kept in state for its other notes;
        // chords shorter than 384 get kinds 0..2 only, longer ones 0..5 with 5 folded to 0, so
        // kind 0 comes at 1/3 there.
        int kind = at.chord < 384 ? RandomInRange(0, 2) : RandomInRange(0, 5);
        s.RhythmFigure = kind == 5 ? 0 : kind;
    }
    return FigureLength(style, s.RhythmFigure, at.t);
}

int RhythmStyleDefault(const MusicStyle& style, ComposerState& s, const RhythmPlace& at,
                       int noteStyle, int y) {
    // A triplet run lasts three calls: the starting call returns 64 and sets TripletRun to 1, and
    // the next two raise it to 2 and then 3 (reset to 0), each returning 64, so 3 × 64 fills 192
    // ticks.
    if (s.TripletRun != 0) {
        if (++s.TripletRun >= 3) s.TripletRun = 0;
        return noteStyle == 3 ? (Chance(3) ? (Chance(3) ? 288 : 192) : 96) : 64;
    }
    // g is a length class in units of 24; of the drawn classes only 1, 2, 4 and 8 (24, 48, 96 and
    // 192 ticks) survive as they are, since 3, 5, 6 and 7 are replaced below.
    int g;
    bool newRun = false;
    if (noteStyle == 5) {
        g = RandomInRange(1, 2) * 2;
    } else if (at.t % 96 != 0) {
        // Off the 48 grid (t = 24, say) the class stays at 2 or less, with syncopation 1 favouring
        // 2; on the 48 grid but off the quarter (t = 48) it may reach 4.
        if (at.t % 48 != 0) {
            g = y == 1 && Chance(2) ? 2 : RandomInRange(noteStyle, 2);
        } else if (noteStyle == 4) {
            g = RandomInRange(1, 2);
        } else {
            g = y == 1 && Chance(2) ? 4 : RandomInRange(noteStyle, 4);
        }
    } else {
        // With note-length style 4 on the beat, the second draw makes class 1 three times as
        // likely as class 2 (3/4 against 1/4).
        if (noteStyle == 4) {
            g = RandomInRange(1, 2);
            if (g == 2) g = RandomInRange(1, 2);
        } else {
            // The style is the lower bound of the draw, so a higher style gives longer notes; 9
            // folds to 2, and 10 starts a triplet run only with "Basic Beat" 1, otherwise it also
            // becomes 2.
            g = RandomInRange(noteStyle, 10);
            if (g == 9) g = 2;
            if (g == 10) {
                if (style.basicBeat == 1) {
                    newRun = true;
                } else {
                    g = 2;
                }
            }
        }
        // Syncopation 1 turns an on-beat note into a 24 at 2/3, which pushes the next note off the
        // beat.
        if (!newRun && y == 1 && RandomInRange(1, 3) <= 2) g = 1;
    }
    // A note-length style of 0 or below would draw classes of 0 or less: no note may be
    // empty.
    g = std::max(g, 1);
    // Example: a previous note of 48 ticks (class 2) and a draw of 5 give class 2 again, 48 ticks;
    // with no previous note the class is 4, 96 ticks.
    if (g == 3 || g == 5 || g == 6 || g == 7) g = at.previousClass > 0 ? at.previousClass : 4;
    int length = g * 24;
    if (newRun) {
        s.TripletRun = 1;
        length = 64;
    }
    // In triplet rhythm the drawn length is replaced: 64 at 7/8, else 32, or (at 1/4 of those) a
    // 16 that forces the next note to 16 as well, so the two together fill 32.
    if (TripletRhythm(style)) {
        if (noteStyle == 5) {
            length = Chance(3) ? 96 : RandomInRange(1, 3) * 32;
        } else if (s.SixteenthPending) {
            s.SixteenthPending = false;
            length = 16;
        } else if (Chance(8)) {
            if (Chance(4)) {
                s.SixteenthPending = true;
                length = 16;
            } else {
                length = 32;
            }
        } else {
            length = 64;
        }
    }
    // Style 3 overrides everything above: 96 at 2/3, 192 at 2/9, 288 at 1/9.
    if (noteStyle == 3) length = Chance(3) ? (Chance(3) ? 288 : 192) : 96;
    return length;
}

int RhythmStyleTemplate(const MusicStyle& style, ComposerState& state, const RhythmPlace& at) {
    RhythmTemplateSlots& slots = state.RhythmTemplate;
    if (at.t == 0) {
        // In triplet rhythm the slots are reset to the default length before the maker writes its
        // leading slots; style9 true also admits the 48, 144, 240, 336, 432 and 720 templates.
        if (TripletRhythm(style)) slots.Fill(RhythmTemplateSlots::kDefaultLength);
        if (!FillRhythmTemplate(style, slots, at.chord, true, false)) {
            slots.Fill(RhythmTemplateSlots::kDefaultLength);
        }
        slots.readIndex = 0;
    }
    // readIndex is rewound only at a chord start, so later notes of the chord read the following
    // slots in order.
    return slots.Next();
}

int RhythmStyleBuffered(const MusicStyle& style, ComposerState& s, const RhythmPlace& at) {
    RhythmTemplateSlots& slots = s.BufferedRhythmTemplate;
    if (at.t == 0) {
        const int beat = style.basicBeat;
        // Triplet rhythm refills at every chord start; only 384 and 768 have triplet templates, so
        // any other length keeps the default slots, and 672 is reported as not possible.
        if (beat == 3) {
            slots.Fill(RhythmTemplateSlots::kDefaultLength);
            if (at.chord == 672) {
                ShowErrorMessage(kCannotCreate78);
            } else {
                FillRhythmTemplate(style, slots, at.chord, false, true);
            }
            s.bufferedChordLength = at.chord;
            s.bufferedBasicBeat = beat;
        } else if (at.chord != s.bufferedChordLength || beat != s.bufferedBasicBeat ||
                   (at.previousClass > 3 && Chance(2))) {
            // The beat is remembered too: a template made for the triplet
            // rhythm must not be read out in another one.
            if (!FillRhythmTemplate(style, slots, at.chord, false, false)) {
                slots.Fill(RhythmTemplateSlots::kDefaultLength);
            }
            s.bufferedChordLength = at.chord;
            s.bufferedBasicBeat = beat;
        }
        // Without a refill the previous chord's template is read again from its first slot, so
        // chords of equal length repeat one rhythm until the 1/2 chance after a previous note of
        // 96 ticks or more renews it.
        slots.readIndex = 0;
    }
    return slots.Next();
}

int NextNoteLength(const MusicStyle& style, ComposerState& state, int part, int t, int phraseLength,
                   int chordLength, int previousClass) {
    const MelodySettings& m = Settings(style, part);
    RhythmPlace at{t, phraseLength, chordLength, previousClass};
    int length;
    switch (m.noteLength) {
        case 6: {
            RhythmPlace six = at;
            // Style 6 treats a chord longer than 384 as two bars of 384: a note at t = 432 of a
            // 768 chord is placed at 48 of the second half; only one bar is folded.
            if (six.chord > 384 && six.t >= 384) {
                six.t -= 384;
                six.chord -= 384;
            }
            length = RhythmStyleSix(style, six);
            break;
        }
        case 7:
            length = RhythmStyleFigures(style, state, at);
            break;
        case 8:
            length = RhythmStyleBuffered(style, state, at);
            break;
        case 9:
            length = RhythmStyleTemplate(style, state, at);
            break;
        case 10:
            length = RhythmStyleDotted(style, at);
            break;
        default:
            length = RhythmStyleDefault(style, state, at, m.noteLength, m.syncopation);
            break;
    }
    // Example: t = 336 in a 384 chord with a drawn 96 gives 48; the phrase cut comes first and
    // then the chord cut, so the nearer end wins.
    if (t + length > phraseLength) length = phraseLength - t;
    if (t + length > chordLength) length = chordLength - t;
    // Every note takes time, so the melody writer's walk over a chord always
    // moves on.
    return std::max(length, 1);
}
