// The 39 drum styles. Each turns the spans of its run into hits through the
// layers of the run; the tables come from kDrumStyleData. Every per-span
// variation works on a copy of a table.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

#include "accomp/drum_style_data.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "core/shell_services.h"

// Shared by every run. The triplet "Rockabilly" form alternates its two figures by its parity and
// resets it to 0 on its other triplet spans.
std::atomic<int> RockabillyFigureCount{0};

namespace drums {
namespace {

const DrumStyleData& Data(int style) {
    // Indexes kDrumStyleData by style number; every caller here passes a constant.
    return kDrumStyleData[style];
}

int StraightOrTriplet(const DrumRun& run, int straight, int triplet) {
    return run.Triplet() ? triplet : straight;
}

// Straight by the offbeat layer at `step`, triplet by steps of 32.
void FixedStyle(DrumRun& run, const DrumKindTable& straight, int step,
                const DrumKindTable& triplet) {
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            // Triplet spans step through the triplet table every 32 ticks. Straight spans go
            // through the offbeat layer, which opens with a lead hit when a span starts half a
            // beat into a 96-tick unit.
            run.Steps(triplet, s.length, 32);
        } else {
            run.Offbeat(straight, s, step);
        }
    });
}

// Straight by the plain step layer.
void PlainStyle(DrumRun& run, const DrumKindTable& straight, int step, const DrumKindTable& triplet,
                int tripletStep) {
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(triplet, s.length, tripletStep);
        } else {
            run.Steps(straight, s.length, step);
        }
    });
}

void Put(DrumKindTable& table, int at, int kind) {
    // Writes at or past table.size() are dropped, so a figure placed near the end is cut off
    // rather than wrapped.
    if (at >= 0 && at < static_cast<int>(table.size())) table[static_cast<std::size_t>(at)] = kind;
}

// The cell written into the table from position `at`.
void PutCell(DrumKindTable& table, int at, const DrumKindTable& cell, int count) {
    for (int i = 0; i < count; ++i)
        Put(table, at + i, cell[static_cast<std::size_t>(i)]);
}

// The table from position `from` on, for a layer that starts in mid-span.
DrumKindTable From(const DrumKindTable& table, int from) {
    DrumKindTable out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = table[(i + static_cast<std::size_t>(from)) % table.size()];
    return out;
}

// The per-span figure of "Bossa Nova", "Latin" and "Trans": three kinds at a
// random place, or one kind with, at even chance, two more after it.
struct Figure {
    int run[3];
    int single;
    int after[2];
};
constexpr Figure kBossaFigure = {{12, 13, 13}, 11, {12, 13}};
constexpr Figure kTransFigure = {{4, 4, 4}, 38, {4, 4}};

void ApplyFigure(DrumKindTable& table, const Figure& f) {
    // About two spans in three keep the table unchanged.
    if (!Chance(3)) return;
    // r is 0..11 and the figure reaches at most r+5, so it lies within the first 17 entries.
    const int r = RandomInRange(0, 11);
    if (Chance(3)) {
        for (int i = 0; i < 3; ++i)
            Put(table, r + i, f.run[i]);
    } else {
        Put(table, r + 1, f.single);
        if (Chance(2)) {
            Put(table, r + 3, f.after[0]);
            Put(table, r + 5, f.after[1]);
        }
    }
}

// ---- Styles ----

// The plain eighths of "8 Beat" written note by note.
void EightBeatDirect(DrumRun& run) {
    // Spans with an index up to half the count take key 37 on the third eighth; later spans take
    // key 38.
    const int half = run.SpanCount() / 2;
    run.ForEachSpan([&](const DrumSpan& s) {
        // One step every 48 ticks; a remainder under 48 is left for the span loop, which makes the
        // span's time pass whole.
        const int count = s.length / 48;
        for (int j = 0; j < count; ++j) {
            // Steps 0, 4, 7, 8, 12, 15 and so on: each fourth step and the last of each eight.
            if (j % 4 == 0 || j % 8 == 7) {
                // Notes written before Advance fall on the same step and sound together.
                run.Note(42, 80, 1);
                run.Note(36, j % 2 == 0 ? 64 : 48, 1);
            } else if (j % 4 == 2) {
                run.Note(s.index <= half ? 37 : 38, 70, 1);
                run.Note(36, 64, 1);
            } else {
                run.Note(42, 48, 1);
            }
            run.Advance(48);
        }
    });
}

void EightBeat(DrumRun& run) {
    const DrumStyleData& d = Data(1);
    if (run.Triplet() && run.ThreeFour()) {
        DrumKindTable table = d.extra[0];
        const SoundModule module = FormatOf(AppSettings.ComposeOutputType).module;
        // On modules other than XG and GS, kinds 3 and 39 become 21 and kind 38 becomes 22 in this
        // copy.
        if (module != SoundModule::Xg && module != SoundModule::Gs) {
            for (int& k : table) {
                if (k == 3 || k == 39) {
                    k = 21;
                } else if (k == 38) {
                    k = 22;
                }
            }
        }
        run.ForEachSpan([&](const DrumSpan& s) { run.Steps(table, s.length, 32); });
        // With no spans there is no last span to repeat, so the ending is skipped.
        if (run.SpanCount() == 0) return;
        // The ending: the last span once more without its first accents,
        // then one long hit.
        DrumKindTable last = table;
        // Entries 0 and 3 are silenced in the repeat, then kind 40 sounds 285 ticks with a 3-tick
        // gap.
        last[0] = kDrumRest;
        last[3] = kDrumRest;
        run.Steps(last, run.Spans().back().length, 32);
        run.Hit(40, 285, 3, 0);
        return;
    }
    if (run.Triplet()) {
        PlainStyle(run, d.triplet, 32, d.triplet, 32);
    } else if (!run.ThreeFour()) {
        // Below density 100 the eighths are written note by note; from 100 up the offbeat table
        // layer plays them.
        if (run.Density() < 100) {
            EightBeatDirect(run);
        } else {
            FixedStyle(run, d.straight, 48, d.triplet);
        }
    } else {
        // setting716 equal to 2 gives 24-tick steps with the second velocity table; any other
        // value gives 48-tick steps with the first.
        const bool sixteenths = run.Style().setting716 == 2;
        run.ForEachSpan([&](const DrumSpan& s) {
            if (sixteenths) {
                run.Velocities(d.extra[2], d.velocities[1], s.length, 24);
            } else {
                run.Velocities(d.extra[1], d.velocities[0], s.length, 48);
            }
        });
    }
}

void March(DrumRun& run) {
    const DrumStyleData& d = Data(3);
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(d.triplet, s.length, 32);
            return;
        }
        const DrumKindTable* table = &d.extra[0];
        // 384- and 192-tick spans each take their own table one time in three; every other span
        // uses the first extra table.
        if (s.length == 384 && Chance(3)) {
            table = &d.extra[1];
        } else if (s.length == 192 && Chance(3)) {
            table = &d.extra[2];
        }
        run.Velocities(*table, d.velocities[0], s.length, 24);
    });
}

// Kinds drawn once for the whole run.
DrumKindTable RunTable(int highest) {
    // Drawn once before the span loop, so every span of the run plays the same random table.
    DrumKindTable table{};
    for (int& k : table)
        k = RandomInRange(1, highest);
    return table;
}

void EightBeatRandom(DrumRun& run) {
    const DrumKindTable table = RunTable(6);
    FixedStyle(run, table, 48, table);
}

void Japanese(DrumRun& run) {
    const DrumStyleData& d = Data(10);
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(d.triplet, s.length, 32);
        } else if (run.Density() < 60) {
            NoteGrid grid = d.grids[0];
            // Half the time the second grid's sounding voices are laid into the first grid's free
            // voices.
            if (Chance(2)) OverlayNoteGrid(grid, d.grids[0], d.grids[1]);
            // PlayNoteGridSpan takes the pending delta and returns the new one, so its result
            // replaces cursor.
            run.cursor = PlayNoteGridSpan(s.length, run.cursor, grid, run.Track(), run.Channel());
        } else if (run.Density() < 80) {
            run.Offbeat(d.extra[0], s, 48);
        } else {
            run.Offbeat(Chance(4) ? d.extra[2] : d.extra[1], s, 48);
        }
    });
}

void Swing(DrumRun& run) {
    const DrumStyleData& d = Data(11);
    run.ForEachSpan([&](const DrumSpan& s) {
        DrumKindTable table = run.Triplet() ? d.triplet : d.straight;
        const int beat = run.Triplet() ? 3 : 4;
        for (int i = 0; i < static_cast<int>(table.size()); ++i) {
            // Positions off the beat, that is not a multiple of 3 (triplet) or 4, are each
            // replaced one time in eight by one of the first five extra kinds.
            if (i % beat != 0 && Chance(8)) Put(table, i, d.extra[0][RandomInRange(0, 4)]);
        }
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

void SixteenBeatRandom(DrumRun& run) {
    unsigned char previous = 'V';
    bool drawn = false;
    DrumKindTable base{};
    run.ForEachSpan([&](const DrumSpan& s) {
        // A new random table is drawn on the first span and whenever the block letter changes.
        // Spans of one block share it, so the starting 'V' matters only before drawn is set.
        if (!drawn || s.letter != previous) {
            if (run.Triplet()) {
                RandomTripletTable(base);
            } else {
                RandomEightBeatTable(run.Style(), base);
            }
            previous = s.letter;
            drawn = true;
        }
        DrumKindTable table = base;
        // A fill is laid on the last chord of a block only when the span has at least 192 ticks.
        if (s.mark == 'E' && s.length >= 192) ApplyDrumFill(table);
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

void Rap(DrumRun& run) {
    const DrumStyleData& d = Data(14);
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(d.triplet, s.length, 32);
            return;
        }
        DrumKindTable table = d.straight;
        if (Chance(3)) {
            // at goes up to size-2, so both written entries fit.
            const int at = RandomInRange(0, static_cast<int>(table.size()) - 2);
            Put(table, at, 26);
            Put(table, at + 1, 26);
        }
        run.Steps(table, s.length, 24);
    });
}

void Temple(DrumRun& run) {
    run.ForEachSpan([&](const DrumSpan& s) {
        DrumKindTable table{};
        for (int i = 0; i < static_cast<int>(table.size()); ++i) {
            // Odd positions rest. An even position becomes kind 25 one time in ten, which also
            // rests the next entry and skips it. Otherwise it is kind 13, or one time in ten a
            // rest.
            if (i % 2 == 1) {
                Put(table, i, kDrumRest);
            } else if (Chance(10)) {
                Put(table, i, 25);
                Put(table, i + 1, kDrumRest);
                ++i;
            } else {
                Put(table, i, Chance(10) ? kDrumRest : 13);
            }
        }
        run.Steps(table, s.length, StraightOrTriplet(run, 48, 32));
    });
}

void HeavyEightBeat(DrumRun& run) {
    const DrumStyleData& d = Data(16);
    const bool sixteenths = run.Density() >= 120;
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(d.triplet, s.length, 32);
            return;
        }
        DrumKindTable table = sixteenths ? d.extra[0] : d.straight;
        // From the ninth span on replacements are twice as likely: each entry becomes 37 with
        // chance 1/8 (1/16 before), or else 22 with the same chance.
        const int chance = s.index >= 8 ? 8 : 16;
        for (int& k : table) {
            if (Chance(chance)) {
                k = 37;
            } else if (Chance(chance)) {
                k = 22;
            }
        }
        run.Steps(table, s.length, sixteenths ? 24 : 48);
    });
}

void Indian(DrumRun& run) {
    const DrumStyleData& d = Data(18);
    constexpr int kKinds[3] = {31, 32, 12};
    DrumKindTable base{};
    run.ForEachSpan([&](const DrumSpan& s) {
        // Every eighth span redraws the base from the three kinds. The first eight spans then get
        // 8 random rests, spans 8..15 get 3 and later ones none; positions may repeat, so fewer
        // entries may rest.
        if (s.index % 8 == 0) {
            for (int& k : base)
                k = kKinds[RandomInRange(0, 2)];
            const int rests = s.index < 8 ? 8 : (s.index < 16 ? 3 : 0);
            for (int r = 0; r < rests; ++r)
                Put(base, RandomInRange(0, 31), kDrumRest);
        }
        DrumKindTable table = base;
        // On the last span of each group of eight, half the time the extra cell is laid over the
        // first 8 entries.
        if (s.index % 8 == 7 && Chance(2)) PutCell(table, 0, d.extra[0], 8);
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

// The fills of "Mergy": true when a tom fill was laid in.
bool MergyFills(DrumKindTable& table, const DrumKindTable& fill, bool& crashNext) {
    bool filled = false;
    // A fill in the second half of the previous span puts a 37 on this span's first entry.
    if (crashNext) {
        table[0] = 37;
        crashNext = false;
    }
    // One in ten spans takes the fill over entries 8..15 and sets the 37 for the next span. Of the
    // rest, one in twenty takes it over entries 0..7 with no carry.
    if (Chance(10)) {
        PutCell(table, 8, fill, 8);
        crashNext = true;
        filled = true;
    } else if (Chance(20)) {
        PutCell(table, 0, fill, 8);
        filled = true;
    }
    // Independent of the fills, entry 0 also becomes 37 one time in eight.
    if (Chance(8)) table[0] = 37;
    return filled;
}

void Mergy(DrumRun& run) {
    const DrumStyleData& d = Data(19);
    bool crashNext = false;
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            run.Steps(d.triplet, s.length, 32);
            return;
        }
        DrumKindTable table = d.straight;
        MergyFills(table, d.extra[0], crashNext);
        run.Steps(table, s.length, 24);
    });
}

void Progre(DrumRun& run) {
    const DrumStyleData& d = Data(20);
    bool crashNext = false;
    run.ForEachSpan([&](const DrumSpan& s) {
        const int L = s.length;
        if (run.Triplet()) {
            // A triplet span over 96 ticks, one time in seven, plays its last 96 ticks as four
            // 19-tick steps and one 20-tick step. The rotated tables carry on from the entry where
            // the head stopped.
            if (L > 96 && Chance(7)) {
                const int head = L - 96;
                run.Steps(d.triplet, head, 32);
                const DrumKindTable tail = From(d.triplet, head / 32);
                run.Steps(tail, 76, 19);
                run.Steps(From(tail, 4), 20, 20);
            } else {
                run.Steps(d.triplet, L, 32);
            }
            return;
        }
        DrumKindTable table = d.straight;
        // In the first eight spans one in three uses the second extra table.
        if (s.index < 8 && Chance(3)) table = d.extra[1];
        // After span 15, half the time 1..4 random positions get a random kind 1..24.
        if (s.index > 15 && Chance(2)) {
            const int n = RandomInRange(1, 4);
            for (int i = 0; i < n; ++i)
                Put(table, RandomInRange(0, 31), RandomInRange(1, 24));
        }
        const bool filled = MergyFills(table, d.extra[0], crashNext);
        if (L <= 96) {
            run.Steps(table, L, 24);
            return;
        }
        const int head = L - 96;
        run.Steps(table, head, 24);
        const DrumKindTable tail = From(table, head / 24);
        // The last 96 ticks break into odd steps one time in two after a fill, one in ten
        // otherwise. The split is 6×13+18 or 4×19+20.
        if (Chance(filled ? 2 : 10)) {
            if (Chance(2)) {
                run.Steps(tail, 78, 13);
                run.Steps(From(tail, 6), 18, 18);
            } else {
                run.Steps(tail, 76, 19);
                run.Steps(From(tail, 4), 20, 20);
            }
        } else {
            // Otherwise the tail keeps even steps: 32 ticks one time in four, else 24.
            run.Steps(tail, 96, Chance(4) ? 32 : 24);
        }
    });
}

void RandomMix(DrumRun& run) {
    const DrumKindTable table = RunTable(31);
    PlainStyle(run, table, 48, table, 32);
}

void Xmas(DrumRun& run) {
    const DrumStyleData& d = Data(22);
    unsigned char previous = 0;
    run.ForEachSpan([&](const DrumSpan& s) {
        const bool change = s.letter != previous;
        previous = s.letter;
        DrumKindTable table{};
        for (int i = 0; i < static_cast<int>(table.size()); ++i) {
            // On a block change each entry sounds with chance 1/2; otherwise even entries sound
            // with chance 1/3 and odd ones 1/6, each with one of the first three extra kinds.
            const int chance = change ? 2 : (i % 2 == 0 ? 3 : 6);
            Put(table, i, Chance(chance) ? d.extra[0][RandomInRange(0, 2)] : kDrumRest);
        }
        // One span in ten opens with kind 40 whatever was drawn.
        if (Chance(10)) table[0] = 40;
        run.Steps(table, s.length, StraightOrTriplet(run, 48, 32));
    });
}

void Rockabilly(DrumRun& run) {
    const DrumStyleData& d = Data(23);
    unsigned char previous = 0;
    run.ForEachSpan([&](const DrumSpan& s) {
        const bool change = s.letter != previous;
        previous = s.letter;
        if (run.Triplet()) {
            // Triplet spans of 192 or 384 ticks in blocks B and F alternate the two figures by the
            // counter's parity. Any other triplet span resets the counter.
            if ((s.length == 192 || s.length == 384) && (s.letter == 'B' || s.letter == 'F')) {
                ++RockabillyFigureCount;
                run.Steps(RockabillyFigureCount % 2 ? d.extra[1] : d.extra[2], s.length, 32);
                return;
            }
            RockabillyFigureCount = 0;
        }
        DrumKindTable table = run.Triplet() ? d.triplet : d.straight;
        // RandomInRange(0, 15) | 1 gives an odd position, 1..15.
        if (Chance(4)) Put(table, RandomInRange(0, 15) | 1, 3);
        // The last chord of a block lays the 5-entry extra cell from position 6.
        if (s.mark == 'E') PutCell(table, 6, d.extra[0], 5);
        // On a block change, half the time entry 0 becomes 37.
        if (change && Chance(2)) table[0] = 37;
        run.Steps(table, s.length, StraightOrTriplet(run, 48, 32));
    });
}

void BossaFamily(DrumRun& run, const DrumKindTable& straight, const DrumKindTable& triplet,
                 const Figure& figure, bool tripletFigure) {
    run.ForEachSpan([&](const DrumSpan& s) {
        DrumKindTable table = run.Triplet() ? triplet : straight;
        // Triplet tables take the figure only when tripletFigure is set; both callers here pass
        // false.
        if (!run.Triplet() || tripletFigure) ApplyFigure(table, figure);
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

void BossaNova(DrumRun& run) {
    const DrumStyleData& d = Data(24);
    BossaFamily(run, run.ThreeFour() ? d.extra[0] : d.straight, d.triplet, kBossaFigure, false);
}

void Latin(DrumRun& run) {
    const DrumStyleData& d = Data(25);
    BossaFamily(run, d.straight, d.triplet, kBossaFigure, false);
}

void Trans(DrumRun& run) {
    const DrumStyleData& d = Data(26);
    run.ForEachSpan([&](const DrumSpan& s) {
        // One straight span in nine plays the extra table whole instead of a figure.
        if (!run.Triplet() && Chance(9)) {
            run.Steps(d.extra[0], s.length, 24);
            return;
        }
        DrumKindTable table = run.Triplet() ? d.triplet : d.straight;
        ApplyFigure(table, kTransFigure);
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

void Create(DrumRun& run) {
    // The created patterns are read once, before the span loop.
    const CreatedDrumTable rows = CreatedDrumPatternsSnapshot();
    // A preview is recognised by the first span's letter 'x'.
    const bool preview = run.SpanCount() > 0 && run.Spans().front().letter == 'x';
    run.ForEachSpan([&](const DrumSpan& s) {
        int row;
        if (preview) {
            // Only 0..2 name a row; 'x' and anything else is the first.
            row = s.mark < kCreatedDrumRows ? s.mark : 0;
        } else {
            // Block A plays row 0, block B row 1 and any other letter row 2.
            row = s.letter == 'A' ? 0 : (s.letter == 'B' ? 1 : 2);
        }
        DrumKindTable table{};
        std::copy(rows[static_cast<std::size_t>(row)].begin(),
                  rows[static_cast<std::size_t>(row)].end(), table.begin());
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

// A key the custom grid strikes at a step, and its velocity.
struct GridStrike {
    int key = 0;
    int velocity = 0;
};

void Custom(DrumRun& run) {
    const GridPart& grid = run.Style().customHarmony.grid[0][kGridDrum];
    const int step = StraightOrTriplet(run, 24, 32);
    const int columns = StraightOrTriplet(run, 16, 12);
    // The keys of each column, top row first, read from the grid once: a row
    // strikes where its cell is set and its key is a MIDI key.
    std::array<std::array<GridStrike, kGridRows>, kGridSteps> strikes{};
    std::array<int, kGridSteps> strikeCount{};
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < kGridRows; ++row) {
            const int code = grid.pnInterval[row];
            // A code of 0..92 keeps key code+35 within 35..127; cells other than 1 and other codes
            // are skipped.
            if (grid.Cell(row, column) != 1 || code < 0 || code > 127 - 35) continue;
            const int key = code + 35;
            // Keys 42 and 46 strike at 49, the others at 64.
            strikes[column][strikeCount[column]++] = {key, key == 42 || key == 46 ? 49 : 64};
        }
    }
    run.ForEachSpan([&](const DrumSpan& s) {
        const int count = s.length / step;
        for (int i = 0; i < count; ++i) {
            const int column = i % columns;
            for (int k = 0; k < strikeCount[column]; ++k)
                run.Note(strikes[column][k].key, strikes[column][k].velocity, step - 1);
            // A column with no strikes writes a silent key-0 note, so the step still holds its
            // place.
            if (strikeCount[column] == 0) run.Note(0, 0, step - 1);
            run.Advance(step);
        }
    });
}

void Borero(DrumRun& run) {
    const DrumStyleData& d = Data(29);
    PlainStyle(run, d.straight, 24, d.triplet, 16);
}

void Polka(DrumRun& run) {
    const DrumStyleData& d = Data(30);
    run.ForEachSpan([&](const DrumSpan& s) {
        if (run.Triplet()) {
            // Triplet spans use 16-tick steps over the triplet table.
            run.Steps(d.triplet, s.length, 16);
            return;
        }
        // Every third span plays the extra table. The others put kind 3 at one random position if
        // that position rests.
        DrumKindTable table = s.index % 3 == 2 ? d.extra[0] : d.straight;
        if (s.index % 3 != 2) {
            const int at = RandomInRange(0, 31);
            if (table[static_cast<std::size_t>(at)] == kDrumRest) Put(table, at, 3);
        }
        run.Steps(table, s.length, 24);
    });
}

void Gagaku(DrumRun& run) {
    const DrumStyleData& d = Data(31);
    run.ForEachSpan([&](const DrumSpan& s) {
        DrumKindTable table = run.Triplet() ? d.triplet : d.straight;
        // 0..3 entries get kind 16 or 19 at even chance, within positions 0..23 for triplet feel
        // and 0..31 for straight.
        const int additions = RandomInRange(0, 3);
        for (int i = 0; i < additions; ++i)
            Put(table, RandomInRange(0, run.Triplet() ? 23 : 31), Chance(2) ? 16 : 19);
        run.Steps(table, s.length, StraightOrTriplet(run, 24, 32));
    });
}

void GlamRock(DrumRun& run) {
    const DrumStyleData& d = Data(32);
    run.ForEachSpan([&](const DrumSpan& s) {
        // Spans of block B switch to the extra tables.
        const bool b = s.letter == 'B';
        if (run.Triplet()) {
            run.Steps(b ? d.extra[1] : d.triplet, s.length, 32);
        } else {
            run.Steps(b ? d.extra[0] : d.straight, s.length, 48);
        }
    });
}

void ChaChaCha(DrumRun& run) {
    const DrumStyleData& d = Data(33);
    run.ForEachSpan(
        [&](const DrumSpan& s) {
            NoteGrid grid = d.grids[0];
            for (int layer = 1; layer < d.gridCount; ++layer) {
                // The first overlay is laid two times in three and each later one half the time.
                // Each goes over the grid built so far, into a fresh grid that is then copied
                // back.
                const bool laid = layer == 1 ? RandomInRange(1, 3) != 1 : Chance(2);
                if (!laid) continue;
                NoteGrid next;
                OverlayNoteGrid(next, grid, d.grids[layer]);
                grid = next;
            }
            run.cursor = PlayNoteGridSpan(s.length, run.cursor, grid, run.Track(), run.Channel());
        },
        run.Triplet());
}

// Every 48 ticks a 24-tick note: kick on even steps, two drums on odd ones.
void ParadeFigure(DrumRun& run, const DrumSpan& s) {
    // One figure step every 48 ticks; a remainder is left for the span loop.
    const int count = s.length / 48;
    for (int j = 0; j < count; ++j) {
        if (j % 2 == 0) {
            run.Note(36, 80, 24);
        } else {
            run.Note(54, 80, 24);
            run.Note(39, 70, 24);
        }
        run.Advance(48);
    }
}

void Parade(DrumRun& run) {
    run.ForEachSpan([&](const DrumSpan& s) { ParadeFigure(run, s); }, run.Triplet());
}

void Flamenco(DrumRun& run) {
    const DrumStyleData& d = Data(35);
    // The pair of keys is drawn once for the whole run.
    const int pair = RandomInRange(0, 2);
    const int first = d.extra[0][static_cast<std::size_t>(2 * pair)];
    const int second = d.extra[0][static_cast<std::size_t>(2 * pair + 1)];
    const int firstVelocity = first == 83 ? 50 : 80;
    int secondVelocity = 80;
    run.ForEachSpan([&](const DrumSpan& s) {
        // secondVelocity climbs by 1 per span from 81 and goes back to 80 after 100.
        secondVelocity = secondVelocity >= 100 ? 80 : secondVelocity + 1;
        // From span 10 on, one span in eight drops the second key.
        const bool dropSecond = s.index >= 10 && Chance(8);
        const int step = StraightOrTriplet(run, 48, 16);
        const int cycle = StraightOrTriplet(run, 8, 24);
        const DrumKindTable& figure = run.Triplet() ? d.extra[1] : d.extra[2];
        const int count = s.length / step;
        for (int j = 0; j < count; ++j) {
            int what = figure[static_cast<std::size_t>(j % cycle)];
            // In straight feel an empty step plays the second key one time in four.
            if (!run.Triplet() && what == 0 && Chance(4)) what = 2;
            if (what == 1) {
                // Odd steps accent the first key by a quarter: 80 becomes 100, 50 becomes 62.
                run.Note(first, j % 2 == 1 ? firstVelocity + firstVelocity / 4 : firstVelocity, 1);
            } else if (what == 2 && !dropSecond) {
                run.Note(second, secondVelocity, 1);
            }
            run.Advance(step);
        }
    });
}

void ChildRhythm(DrumRun& run) {
    const DrumStyleData& d = Data(36);
    if (run.Triplet()) {
        run.ForEachSpan([&](const DrumSpan& s) { ParadeFigure(run, s); }, true);
        return;
    }
    // Above density 100 the note grid plays; at or below it the keys are written step by step.
    if (run.Density() > 100) {
        run.ForEachSpan([&](const DrumSpan& s) {
            run.cursor =
                PlayNoteGridSpan(s.length, run.cursor, d.grids[0], run.Track(), run.Channel());
        });
        return;
    }
    run.ForEachSpan([&](const DrumSpan& s) {
        const int count = s.length / 48;
        for (int j = 0; j < count; ++j) {
            if (j % 2 == 0) {
                run.Note(69, 80, 24);
            } else {
                run.Note(82, 50, 24);
            }
            // A 16-step cycle adds a second key on set steps. Step 0 adds one only on spans whose
            // index % 4 is 2, and steps 2 and 6 are louder from span 8.
            switch (j % 16) {
                case 0:
                    if (s.index % 4 == 2) run.Note(46, 80, 24);
                    break;
                case 1:
                    run.Note(81, 80, 24);
                    break;
                case 2:
                case 6:
                    run.Note(83, s.index >= 8 ? 80 : 50, 24);
                    break;
                case 3:
                    run.Note(83, 60, 24);
                    break;
                case 10:
                case 14:
                    run.Note(39, 80, 24);
                    break;
                case 12:
                    run.Note(77, 80, 24);
                    break;
                case 15:
                    run.Note(84, 80, 24);
                    break;
                default:
                    break;
            }
            run.Advance(48);
        }
    });
}

void Waltz(DrumRun& run) {
    const DrumStyleData& d = Data(37);
    // Density 120 or more picks the dense table.
    const bool dense = run.Density() >= 120;
    const DrumKindTable* table;
    if (run.ThreeFour()) {
        // In 3/4 a setting716 of 2 wins over density.
        table = run.Style().setting716 == 2 ? &d.extra[2] : (dense ? &d.extra[1] : &d.extra[0]);
    } else {
        table = dense ? &d.extra[3] : &d.straight;
    }
    run.ForEachSpan([&](const DrumSpan& s) { run.Offbeat(*table, s, 48); });
}

void JazzWaltz(DrumRun& run) {
    const DrumStyleData& d = Data(38);
    const DrumKindTable& table = run.ThreeFour() ? d.extra[0] : d.straight;
    run.ForEachSpan([&](const DrumSpan& s) { run.Offbeat(table, s, 48); });
}

// Three against two over each pair of units; a last single unit gets the
// first half of the figure.
void PolyRhythm(DrumRun& run) {
    run.ForEachSpan([&](const DrumSpan& s) {
        // A span that is not a multiple of 96 ticks gets a single hit, and its time passes through
        // the span loop.
        if (s.length % 96 != 0) {
            run.Note(36, 64, 1);
            return;
        }
        // The 192-tick unit is used only below density 100 and when the span divides by 192.
        const int unit = run.Density() < 100 && s.length % 192 == 0 ? 192 : 96;
        const int units = s.length / unit;
        for (int u = 0; u < units; u += 2) {
            run.Note(77, 64, 1);
            run.Note(61, 64, 1);
            // Two thirds of a unit, then the rest of it. With unit 96 that is 64 then 32, and the
            // second unit splits 32 then 64, so integer division loses no tick.
            run.Advance(2 * unit / 3);
            run.Note(77, 64, 1);
            run.Advance(unit - 2 * unit / 3);
            if (u + 1 < units) {
                run.Note(61, 64, 1);
                run.Advance(unit / 3);
                run.Note(77, 64, 1);
                run.Advance(unit - unit / 3);
            }
        }
    });
}

using StyleFunction = void (*)(DrumRun&);

void SixteenBeat(DrumRun& run) {
    FixedStyle(run, Data(2).straight, 24, Data(2).triplet);
}
void Folklore(DrumRun& run) {
    FixedStyle(run, Data(5).straight, 24, Data(5).triplet);
}
void Chinese(DrumRun& run) {
    FixedStyle(run, Data(6).straight, 48, Data(6).triplet);
}
void African(DrumRun& run) {
    FixedStyle(run, Data(7).straight, 48, Data(7).triplet);
}
void House(DrumRun& run) {
    const DrumStyleData& d = Data(8);
    const bool ethnic = run.Style().voice[kPartDrum] == kEthnicSet;
    FixedStyle(run, ethnic ? d.extra[0] : d.straight, 24, d.triplet);
}
void Blues(DrumRun& run) {
    FixedStyle(run, Data(9).straight, 24, Data(9).triplet);
}
void Techno(DrumRun& run) {
    FixedStyle(run, Data(13).straight, 24, Data(13).triplet);
}
void Enka(DrumRun& run) {
    FixedStyle(run, Data(17).straight, 48, Data(17).triplet);
}

// Entry 0 is null; RunDrumStyle rejects numbers outside 1..kDrumStyleCount before indexing.
constexpr StyleFunction kStyles[kDrumStyleCount + 1] = {
    nullptr,
    EightBeat,
    SixteenBeat,
    March,
    EightBeatRandom,
    Folklore,
    Chinese,
    African,
    House,
    Blues,
    Japanese,
    Swing,
    SixteenBeatRandom,
    Techno,
    Rap,
    Temple,
    HeavyEightBeat,
    Enka,
    Indian,
    Mergy,
    Progre,
    RandomMix,
    Xmas,
    Rockabilly,
    BossaNova,
    Latin,
    Trans,
    Create,
    Custom,
    Borero,
    Polka,
    Gagaku,
    GlamRock,
    ChaChaCha,
    Parade,
    Flamenco,
    ChildRhythm,
    Waltz,
    JazzWaltz,
    PolyRhythm,
};

}  // namespace

void RunDrumStyle(int style, DrumRun& run) {
    if (style < 1 || style > kDrumStyleCount) return;
    kStyles[style](run);
}

}  // namespace drums
