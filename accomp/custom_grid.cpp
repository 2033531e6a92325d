/*
 * Plays a custom step grid for one chord. GridRun maps a running counter to a grid column, and
 * with paired rows it also picks the slot's own row or its mirror. PlayGridChord walks the chord's
 * whole steps and merges each step with the continuation steps after it into one sounding span. It
 * then writes that span's slot pitches through the chord walk, so the walk's delta bookkeeping
 * keeps chords aligned.
 */
#include "accomp/custom_grid.h"

#include <algorithm>

#include "compose/chord_weights.h"
#include "style/style_table.h"

bool GridRun::IsSet(int slot, int k) const {
    if (!grid || cycle <= 0) return false;
    k %= cycle;
    if (pairedRows) {
        const int half = std::max(cycle / 2, 1);
        // The doubled cycle is two halves: counter values below half read the slot's own row, the
        // rest the mirrored row kGridRows-1-slot. With cycle 32 and k 20, column 4 of the mirror
        // row is read.
        const int row = k < half ? slot : kGridRows - 1 - slot;
        return grid->Cell(row, (k % half) % kGridSteps) != 0;
    }
    return grid->Cell(slot, k % kGridSteps) != 0;
}

bool GridRun::Continues(int k) const {
    if (!grid || cycle <= 0) return false;
    k %= cycle;
    if (pairedRows) k %= std::max(cycle / 2, 1);
    return grid->pnContinuem[k % kGridSteps] != 0;
}

void PlayGridChord(ChordWalk& walk, const GridRun& run, const ChordToneRow& pitches, int& counter,
                   GridVelocity velocity) {
    if (run.cycle <= 0 || run.step <= 0) return;
    if (!run.carryCounter) counter = 0;
    // Ticks left over after the last whole step are not played here; the walk's delta carries them
    // to the next chord.
    const int steps = walk.Length() / run.step;
    int s = 0;
    int collected[kChordToneRows];
    while (s < steps) {
        const int spanStart = s * run.step;
        int sound = 0;
        int n = 0;
        for (;;) {
            sound += run.sound;
            n = 0;
            for (int slot = 0; slot < kChordToneRows; ++slot) {
                if (run.IsSet(slot, counter)) collected[n++] = pitches[slot];
            }
            // A span grows while another step of this chord follows and the grid marks it
            // continuing. Each merged step adds run.sound ticks, and n is rebuilt each pass, so
            // the slots of the last merged step are the ones played.
            const bool more = s + 1 < steps && run.Continues(counter + 1);
            counter = (counter + 1) % run.cycle;
            ++s;
            if (!more) break;
        }
        if (n == 0) {
            // With no slot set, a pitch-0 note of the span's length is written, so the step's time
            // still counts.
            walk.Note(spanStart, 0, 0, sound);
            continue;
        }
        for (int m = 0; m < n; ++m) {
            // A stroke staggers the pitches by 2 ticks but never past the
            // last tick of the sounding span.
            const int offset = run.stroke ? std::min(2 * m, sound - 1) : 0;
            // Shortening each note by its stroke offset makes every pitch of the span end on the
            // same tick.
            walk.Note(spanStart + offset, collected[m], velocity(collected[m]), sound - offset);
        }
    }
}

ScaleString ChordWeightsOf(const MusicStyle& style, const ChordRecord& chord) {
    ScaleString weights{};
    GetChordScaleWeights(style, chord.code.text, weights);
    return weights;
}

ChordToneCodes RowCodesOf(const GridPart& grid) {
    ChordToneCodes codes{};
    std::copy(std::begin(grid.pnInterval), std::end(grid.pnInterval), codes.begin());
    return codes;
}
