// Block labels, the drum track frame, the style dispatcher and the run that
// carries a style over the label list.
#include "accomp/drum_track.h"

#include <algorithm>
#include <utility>

#include "accomp/drum_run.h"
#include "compose/composition.h"
#include "core/output_formats.h"
#include "core/settings.h"

// Builds one label per chord for every block number in blockSequence. label[0] is '@' plus the
// block number, so block 1 gives 'A' and block 2 gives 'B'. label[1] is 'E' on a block's last
// chord and 'X' on the others. For example, block 2 with three chords adds "BX", "BX", "BE", each
// as long as its chord.
void BuildBlockLabels(const MusicStyle& style, ComposeInformation& info) {
    info.labels.Clear();
    char label[4] = {0, 'X', 'X', 'X'};
    // Capping the count at kMaxBlocks keeps b - 1 inside blockChords. The sequence length is
    // clamped the same way to keep i inside blockSequence.
    const int blocks = std::min(static_cast<int>(info.blockCount), kMaxBlocks);
    const int sequence =
        std::clamp(static_cast<int>(info.blockSequenceLength), 0, kMaxBlockSequence);
    for (int i = 0; i < sequence; ++i) {
        const int b = info.blockSequence[i];
        // Block numbers are 1-based. An out-of-range number, or a block with no chord list, shows
        // an error and is skipped, while the rest of the sequence is still labelled.
        if (b < 1 || b > blocks || !info.blockChords[b - 1]) {
            // No chord list stands behind that number.
            ShowErrorMessage(kDrumLabelError);
            continue;
        }
        const NoteList& chords = *info.blockChords[b - 1];
        for (int j = 0; j < chords.Count(); ++j) {
            label[0] = static_cast<char>(static_cast<unsigned char>('@' + b));
            label[1] = j == chords.Count() - 1 ? 'E' : 'X';
            info.labels.AppendLabel(chords.Event(j)->length, label);
        }
    }
    // Outside convert mode, two closing labels repeat the last label written. They are 384 ticks
    // long under kMetre44 and 288 otherwise.
    if (PanelMode.load() != kPanelModeConvert) {
        const int closing = style.timeSignature == kMetre44 ? 384 : 288;
        info.labels.AppendLabel(closing, label);
        info.labels.AppendLabel(closing, label);
    }
}

// Returns 40 for rhythm pattern 1 on a triplet beat, on an Xg or Gs module, when the metre is
// kMetre34 or the drum voice is not kElectricSet. Returns 49 for pattern 18 on Gs, and 0 in every
// other case.
int ChooseDrumKitProgram(const MusicStyle& style) {
    const SoundModule module = FormatOf(AppSettings.ComposeOutputType).module;
    const int pattern = style.rhythmPattern;
    if (pattern == 1 && style.basicBeat == kTripletBeat &&
        (style.timeSignature == kMetre34 || style.voice[kPartDrum] != kElectricSet) &&
        (module == SoundModule::Xg || module == SoundModule::Gs)) {
        return 40;
    }
    if (pattern == 18 && module == SoundModule::Gs) return 49;
    return 0;
}

// Does nothing when the drum part is unused. Otherwise the heap-allocated track is handed to the
// tracks vector, and count rises with it.
void BuildDrumTrack(const Composition& composition, std::vector<ComposeTrackData*>& tracks,
                    int& count) {
    const MusicStyle& style = composition.style;
    if (style.voice[kPartDrum] == kVoiceNotUsed) return;
    auto* track = new ComposeTrackData(note_mode::kLength, static_cast<int>(WorkBufferSize));
    SetupChannel(style, *track, kDrumChannel, ChooseDrumKitProgram(style), style.mix[kPartDrum], 0,
                 composition.composer.outputType);
    // A silent note with key 0, velocity 0 and length 1 sits GetLeadInTicks after the track start,
    // so the pattern begins after the lead-in.
    track->AddNoteEvent(kDrumChannel, GetLeadInTicks(style), 0, 0, 1);
    GenerateDrumPattern(style, kDrumChannel, composition.info.labels, *track,
                        style.density[kPartDrum]);
    PadTrackEnd(*track);
    tracks.push_back(track);
    ++count;
}

// An out-of-range rhythm pattern shows an error and leaves the track untouched. Otherwise the
// style writes its spans, and Finish writes any gap still pending.
void GenerateDrumPattern(const MusicStyle& style, int channel, const NoteList& labels,
                         ComposeTrackData& track, int density, DrumSpanLog* log) {
    const int drumStyle = style.rhythmPattern;
    if (drumStyle < 1 || drumStyle > kDrumStyleCount) {
        ShowErrorMessage(kDrumPatternError);
        return;
    }
    drums::DrumRun run(style, channel, labels, track, density, log);
    drums::RunDrumStyle(drumStyle, run);
    run.Finish();
}

namespace drums {

// ---- The run ----

DrumRun::DrumRun(const MusicStyle& style, int channel, const NoteList& labels,
                 ComposeTrackData& track, int density, DrumSpanLog* log)
    : style_(style), channel_(channel), track_(track), density_(density), log_(log) {
    // Label lengths are laid end to end, so lengths 96 and 192 give spans starting at 0 and 96.
    // Negative lengths count as 0.
    long long start = 0;
    spans_.reserve(static_cast<std::size_t>(labels.Count()));
    for (int i = 0; i < labels.Count(); ++i) {
        const NoteEvent* e = labels.Event(i);
        DrumSpan span;
        span.start = start;
        span.length = std::max(0, static_cast<int>(e->length));
        span.letter = static_cast<unsigned char>(e->label[0]);
        span.mark = static_cast<unsigned char>(e->label[1]);
        span.index = i;
        spans_.push_back(span);
        start += span.length;
    }
    // origin_ is the track time already written before the run. accounted_ makes sure those events
    // are never added to lastTime_, so lastTime_ counts from the first span.
    for (int i = 0; i < track.EventCount(); ++i)
        origin_ += track.Event(i)->delta;
    accounted_ = track.EventCount();
}

// Must be called before a style writes a span's events. ShuffleSpan rewrites only the events after
// spanFirstEvent_, timing them from spanLastTime_.
void DrumRun::BeginSpan() {
    spanFirstEvent_ = track_.EventCount();
    spanLastTime_ = lastTime_;
}

// Shuffling comes first, because it rewrites the deltas that are then summed into lastTime_.
void DrumRun::EndSpan(const DrumSpan& span, bool shuffle) {
    if (shuffle) ShuffleSpan(span);
    for (; accounted_ < track_.EventCount(); ++accounted_)
        lastTime_ += track_.Event(accounted_)->delta;
    // The cursor points at the span's end, whatever the style left in it.
    cursor = static_cast<int>(std::max(0LL, span.start + span.length - lastTime_));
    if (log_) log_->spanEventEnd.push_back(track_.EventCount());
}

void DrumRun::ShuffleSpan(const DrumSpan& span) {
    const int first = spanFirstEvent_;
    const int n = track_.EventCount() - first;
    if (n <= 0) return;
    std::vector<long long> times(static_cast<std::size_t>(n));
    long long t = spanLastTime_;
    // Turns the span's deltas into times counted from the run's start. The grouping below relies
    // on these times not decreasing.
    for (int i = 0; i < n; ++i) {
        t += track_.Event(first + i)->delta;
        times[static_cast<std::size_t>(i)] = t;
    }
    // The first two onsets of each 96-tick unit of the tune go to their
    // shuffle places, every note of an onset with it; later onsets keep
    // their times.
    constexpr int kUnit = 96;
    const long long lastTick = span.start + std::max(span.length, 1) - 1;
    int i = 0;
    while (i < n) {
        // Units are measured on the whole track's time (origin_ plus the run time). Each pass
        // takes the contiguous events that fall inside one unit.
        const long long base = (origin_ + times[static_cast<std::size_t>(i)]) / kUnit * kUnit;
        int j = i;
        while (j < n && origin_ + times[static_cast<std::size_t>(j)] < base + kUnit)
            ++j;
        long long onsets[2] = {};
        int placed = 0;
        for (int k = i; k < j && placed < 2; ++k) {
            const long long at = times[static_cast<std::size_t>(k)];
            // Events sharing a time count as one onset, so a chord moves as a whole.
            if (placed == 0 || onsets[placed - 1] != at) onsets[placed++] = at;
        }
        long long offsets[2] = {};
        long long targets[2] = {};
        for (int k = 0; k < placed; ++k)
            offsets[k] = origin_ + onsets[k] - base;
        if (placed == 1) {
            MidiTrackData::PlaceOneNote(kUnit, offsets, targets);
        } else if (placed == 2) {
            MidiTrackData::PlaceTwoNotes(kUnit, offsets, targets);
        }
        for (int k = i; k < j; ++k) {
            long long& at = times[static_cast<std::size_t>(k)];
            for (int o = 0; o < placed; ++o) {
                if (at == onsets[o]) {
                    // Targets are turned back into run time and clamped into the span, so no event
                    // leaves its span.
                    at = std::clamp(base + targets[o] - origin_, span.start, lastTick);
                    break;
                }
            }
        }
        i = j;
    }
    // Moved notes take their place in time order.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        order[static_cast<std::size_t>(k)] = k;
    // The stable sort keeps events that share a time in their original order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return times[static_cast<std::size_t>(a)] < times[static_cast<std::size_t>(b)];
    });
    std::vector<MidiEvent*> events(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        events[static_cast<std::size_t>(k)] = track_.Event(first + k);
    long long previous = spanLastTime_;
    for (int k = 0; k < n; ++k) {
        const int from = order[static_cast<std::size_t>(k)];
        MidiEvent* e = events[static_cast<std::size_t>(from)];
        const long long at = times[static_cast<std::size_t>(from)];
        // Deltas are rebuilt in sorted order, starting from the time before the span.
        e->delta = static_cast<int>(at - previous);
        previous = at;
        // Put the event at position first + k by swapping it there.
        int where = first + k;
        // Positions before first + k already hold placed events, so the event sought is found at
        // or after first + k.
        while (where < track_.EventCount() && track_.Event(where) != e)
            ++where;
        if (where != first + k && where < track_.EventCount()) track_.SwapEvents(first + k, where);
    }
}

void DrumRun::Steps(const DrumKindTable& kinds, int span, int step) {
    LayDrumSteps(style_, cursor, span, channel_, track_, kinds, step, &report_);
}

// span.start is passed as well as the span length, and the off-beat steps are counted from there.
void DrumRun::Offbeat(const DrumKindTable& kinds, const DrumSpan& span, int step) {
    // Half a beat late is counted from the start of the label list.
    LayDrumStepsOffbeat(style_, cursor, span.length, channel_, track_, kinds, step, span.start,
                        &report_);
}

void DrumRun::Velocities(const DrumKindTable& kinds, const DrumVelocityTable& velocities, int span,
                         int step) {
    LayDrumStepsWithVelocities(style_, cursor, span, channel_, track_, kinds, step, velocities,
                               &report_);
}

void DrumRun::Hit(int kind, int length, int gap, int velocity) {
    EmitDrumHit(style_, cursor, length, gap, channel_, track_, kind, velocity, &report_);
}

// The note uses up the pending gap, so cursor goes back to 0. Velocity is held to 0..127, and the
// length is at least 1.
void DrumRun::Note(int key, int velocity, int length) {
    track_.AddNoteEvent(channel_, cursor, key, std::clamp(velocity, 0, 127), std::max(length, 1));
    cursor = 0;
}

// A leftover gap is written as a silent event, so the track reaches the last span's end.
void DrumRun::Finish() {
    if (cursor > 0) track_.AddNoteEvent(channel_, cursor, 0, 0, 1);
    cursor = 0;
}

// ---- Note grids ----

int PlayNoteGridSpan(int span, int pending, const NoteGrid& grid, ComposeTrackData& track,
                     int channel) {
    constexpr int kStep = 24;
    if (span <= 0) return pending;
    // Steps are 24 ticks, and the last step takes the remainder. A span of 60 gives steps of 24,
    // 24 and 12. The grid repeats every 16 steps.
    const int steps = (span + kStep - 1) / kStep;
    for (int s = 0; s < steps; ++s) {
        const int length = s == steps - 1 ? span - kStep * s : kStep;
        bool sounded = false;
        for (const GridVoice& v : grid[static_cast<std::size_t>(s % 16)]) {
            if (v.key < 0) continue;
            // Only the step's first voice carries the pending gap. The others get delta 0 and
            // sound with it.
            track.AddNoteEvent(channel, sounded ? 0 : pending, v.key,
                               std::clamp(v.velocity, 0, 127), 2);
            sounded = true;
        }
        // Silent steps add their length to the gap. The gap is returned, so the next call can
        // carry it on. A span of 0 or less returns it unchanged.
        pending = sounded ? length : pending + length;
    }
    return pending;
}

void OverlayNoteGrid(NoteGrid& result, const NoteGrid& base, const NoteGrid& overlay) {
    result = base;
    for (std::size_t s = 0; s < result.size(); ++s) {
        // free is not reset between overlay voices, so each one takes the next free slot, one
        // whose key is below 0. Once the step is full, its remaining overlay voices are dropped.
        std::size_t free = 0;
        for (const GridVoice& v : overlay[s]) {
            if (v.key < 0) continue;
            while (free < kGridVoices && result[s][free].key >= 0)
                ++free;
            if (free == kGridVoices) break;
            result[s][free] = v;
        }
    }
}

// ---- Random tables ----

namespace {

// full is returned unless RandomInRange(1, 3) gives 1. Otherwise one of 1, 15, 6 or bare is picked
// by coin flips.
int MainBeat(int full, int bare) {
    if (RandomInRange(1, 3) != 1) return full;
    if (Chance(2)) return 1;
    if (!Chance(2)) return Chance(2) ? 15 : 6;
    return bare;
}

int EvenOffBeat() {
    if (!Chance(4)) return 1;
    if (Chance(2)) return 15;
    return Chance(2) ? 5 : 6;
}

// Each Chance(2) that succeeds returns its value. otherwise is returned only when all three fail.
int FirstOfChain(int a, int b, int c, int otherwise) {
    if (Chance(2)) return a;
    if (Chance(2)) return b;
    if (Chance(2)) return c;
    return otherwise;
}

int LateStep() {
    if (RandomInRange(1, 3) != 1) return 1;
    return FirstOfChain(15, 2, 21, Chance(2) ? 5 : 6);
}

int OtherStep() {
    if (RandomInRange(1, 3) != 1) return 1;
    return FirstOfChain(21, 6, 15, 5);
}

}  // namespace

void RandomEightBeatTable(const MusicStyle& style, DrumKindTable& kinds) {
    const bool threeFour = style.timeSignature == kMetre34;
    const bool fourFour = style.timeSignature == kMetre44;
    for (int i = 0; i < 32; ++i) {
        // Positions cycle every 12 under kMetre34 and every 16 otherwise. Positions 12, 14 and 15
        // get their own rule only under kMetre44; elsewhere they fall to OtherStep. For example, i
        // = 20 is p 8 under kMetre34, but p 4 under kMetre44.
        const int p = threeFour ? i % 12 : i % 16;
        int kind;
        if (p == 0 || p == 8) {
            kind = MainBeat(5, 2);
        } else if (p == 4 || (p == 12 && fourFour)) {
            kind = MainBeat(4, 3);
        } else if (p == 2 || p == 6 || p == 10 || (p == 14 && fourFour)) {
            kind = EvenOffBeat();
        } else if (p == 3 || p == 7 || p == 11 || (p == 15 && fourFour)) {
            kind = LateStep();
        } else {
            kind = OtherStep();
        }
        kinds[static_cast<std::size_t>(i)] = kind;
    }
}

void RandomTripletTable(DrumKindTable& kinds) {
    // A 12-position cycle fills 24 entries.
    for (int i = 0; i < 24; ++i) {
        const int p = i % 12;
        int kind;
        if (p == 0 || p == 6 || p == 8) {
            kind = MainBeat(5, 2);
        } else if (p == 3 || p == 9) {
            kind = MainBeat(4, 3);
        } else if (p == 2 || p == 4 || p == 10) {
            kind = EvenOffBeat();
        } else if (p == 7 || p == 11) {
            kind = LateStep();
        } else {
            kind = OtherStep();
        }
        kinds[static_cast<std::size_t>(i)] = kind;
    }
    // Entries 24 to 31 copy entries 0 to 7, so the cycle continues through 32 entries.
    for (int i = 24; i < 32; ++i)
        kinds[static_cast<std::size_t>(i)] = kinds[static_cast<std::size_t>(i - 24)];
}

void ApplyDrumFill(DrumKindTable& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::size_t p = i % 16;
        // Only positions 5 to 7 and 13 to 15 of each 16 can change. Each of them stays as it is
        // whenever Chance(2) succeeds.
        if (p != 5 && p != 6 && p != 7 && p != 13 && p != 14 && p != 15) continue;
        if (Chance(2)) continue;
        if (RandomInRange(1, 3) != 1) {
            kinds[i] = 4;
        } else if (RandomInRange(1, 3) == 1) {
            kinds[i] = Chance(3) ? 1 : 23;
        } else {
            kinds[i] = 15;
        }
    }
}

}  // namespace drums
