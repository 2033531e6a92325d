/*
 * Brings a composed tune's bar count within one bar of the style's tune length by rewriting one
 * chord length per step. FitToTuneLength measures, then repeats the 4/4 or 3/4 step, and keeps the
 * step count and the 3/4 scan limit in composition.lengthFit. Each step has ChangeFirstChord
 * rewrite the first chord whose length rule and random draw agree, then measures the whole chord
 * timeline again. MeasureTuneLength also stores the bars as the compose info's bar count.
 */
#include "compose/length_fitting.h"

#include <algorithm>

#include "compose/chord_progression.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "style/style_table.h"

namespace {

constexpr int kMaxFitSteps = 1000;
constexpr int kStillSteps = 6;        // 4/4: a change without effect from here on stops
constexpr int kFinerSteps = 3;        // after this many steps the finer lengths come in
constexpr int kBlockDropSteps = 500;  // 3/4: after this many the scan leaves out a block
constexpr int kLowestScanLimit = 2;

// With one chord per block, block length 4 or chord generation method 8, the chords stay as
// generated.
bool NotFitted(const MusicStyle& style) {
    return style.chordsInBlock == 1 || style.blockLength == 4 || style.chordGenerationMethod == 8;
}

// Calls change(length) on the chord events of blocks 1..blocks in order until
// it gives a new length.
template <typename Change>
bool ChangeFirstChord(NoteListArray& lists, int blocks, Change change) {
    // The block count is clamped to 0..kMaxBlocks before the lists are indexed; a lambda result of
    // 0 leaves the chord and moves the scan on.
    const int limit = std::clamp(blocks, 0, kMaxBlocks);
    for (int block = 0; block < limit; ++block) {
        NoteList& list = *lists[block];
        for (int e = 0; e < list.Count(); ++e) {
            NoteEvent& event = *list.Event(e);
            if (event.kind != note_kind::kChord) continue;
            const int changed = change(event.length);
            if (changed != 0) {
                event.length = changed;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int BeatsPerBarOf(int timeSignature) {
    return timeSignature == kMetre44 ? 4 : 3;
}

int MeasureTuneLength(Composition& composition) {
    composition.lengthFit.measuredLength =
        BuildChordTimeline(composition) / BeatsPerBarOf(composition.style.timeSignature);
    composition.info.barCount = composition.lengthFit.measuredLength;
    return composition.lengthFit.measuredLength;
}

bool ShortenOneChord(NoteListArray& lists, int blocks, int steps) {
    return ChangeFirstChord(lists, blocks, [steps](int length) {
        // Example: a 768-tick chord becomes 192 one time in three; failing that, from the fourth
        // step on, it becomes 96 half the time.
        if (length >= 384 && RandomInRange(1, 3) == 1) return 192;
        if (steps > kFinerSteps && length >= 192 && RandomInRange(1, 2) == 1) return 96;
        return 0;
    });
}

bool LengthenOneChord(NoteListArray& lists, int blocks, int steps) {
    return ChangeFirstChord(lists, blocks, [steps](int length) {
        // The draws are tried in order: a 96-tick chord may jump to 384, else to 768, and only
        // after step 3 to 192.
        if (length < 384 && RandomInRange(1, 3) == 1) return 384;
        if (length < 768 && RandomInRange(1, 3) == 1) return 768;
        if (steps > kFinerSteps && length < 192 && RandomInRange(1, 2) == 1) return 192;
        return 0;
    });
}

bool ShortenOneTripleChord(NoteListArray& lists, int blocks) {
    return ChangeFirstChord(lists, blocks, [](int length) {
        return length > 575 && RandomInRange(1, 3) == 1 ? 288 : 0;
    });
}

bool LengthenOneTripleChord(NoteListArray& lists, int blocks) {
    // Up to 576, the longer of the two 3/4 lengths, so that a tune of
    // 288-tick chords can grow.
    return ChangeFirstChord(lists, blocks, [](int length) {
        return length < 576 && RandomInRange(1, 3) == 1 ? 576 : 0;
    });
}

bool FitLengthCommonTime(Composition& composition, int& state) {
    if (NotFitted(composition.style)) return true;
    const int before = composition.lengthFit.measuredLength;
    const int target = composition.style.tuneLength;
    // On target the step changes nothing and only counts towards the 1000-step stop.
    if (before == target) return ++state > kMaxFitSteps;
    if (before > target)
        ShortenOneChord(composition.info.blockChords, composition.info.blockCount, state);
    else
        LengthenOneChord(composition.info.blockChords, composition.info.blockCount, state);
    // From the sixth step on, a step that left the bar count where it was ends the fitting,
    // whether nothing changed or the change was smaller than a bar.
    if (MeasureTuneLength(composition) == before && state >= kStillSteps) return true;
    return ++state > kMaxFitSteps;
}

bool FitLengthTripleTime(Composition& composition, int& state) {
    if (NotFitted(composition.style)) return true;
    // The scan limit starts at the block count on the first step.
    if (state == 0) composition.lengthFit.tripleScanLimit = composition.info.blockCount;
    const int target = composition.style.tuneLength;
    if (composition.lengthFit.measuredLength > target) {
        // If the tune is still too long after 500 steps, each step scans one block fewer, down to
        // 2 blocks.
        if (state > kBlockDropSteps && composition.lengthFit.tripleScanLimit > kLowestScanLimit)
            --composition.lengthFit.tripleScanLimit;
        ShortenOneTripleChord(composition.info.blockChords, composition.lengthFit.tripleScanLimit);
        MeasureTuneLength(composition);
    } else if (composition.lengthFit.measuredLength < target) {
        LengthenOneTripleChord(composition.info.blockChords, composition.lengthFit.tripleScanLimit);
        MeasureTuneLength(composition);
    }
    return ++state > kMaxFitSteps;
}

int FitToTuneLength(Composition& composition,
                    const std::function<bool(bool commonTime)>& beforeStep) {
    const int target = composition.style.tuneLength;
    const int metre = composition.style.timeSignature;
    int bars = MeasureTuneLength(composition);
    composition.lengthFit.state = 0;
    if (metre != kMetre44 && metre != kMetre34) return bars;
    const bool common = metre == kMetre44;
    // Example: a target of 32 accepts 31 to 33 bars; the loop runs until the count lands there or
    // a step says stop.
    while (bars > target + 1 || bars < target - 1) {
        if (beforeStep && !beforeStep(common)) return -1;
        const bool done = common ? FitLengthCommonTime(composition, composition.lengthFit.state)
                                 : FitLengthTripleTime(composition, composition.lengthFit.state);
        bars = composition.lengthFit.measuredLength;
        if (done) break;
    }
    return bars;
}
