// Melody pitch generation and the part-track writers: one block's melody per
// algorithm 1-7, the pink-noise step sequence from the sine table (against
// the direct sum of 250000 sines as the baseline of the same run), a 40-bar
// melody through RenderPartTrack, and the header track of 100 chords.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "baseline_ratio.h"
#include "compose/chord_record.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/melody_pitch.h"
#include "compose/part_effects.h"
#include "compose/part_writer.h"
#include "compose/tune_header.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "platform/message_sink.h"
#include "style/music_style.h"
#include "style/style_table.h"

namespace {

// Answers every box with OK, so no run waits on a reply.
class SilentSink : public platform::MessageSink {
public:
    int Show(platform::BoxKind, const std::string&) override { return platform::kIdOk; }
};

void SetUpStyle(int algorithm) {
    // The static initialiser runs once per process. It installs the sink and builds the chord
    // weight table, neither of which depends on the style set below.
    static const bool once = [] {
        platform::SetMessageSink(std::make_shared<SilentSink>());
        BuildChordCodeTable(TheKnowledgeBase.chordWeights);
        return true;
    }();
    (void)once;
    InitMusicStyle(WorkingStyle);
    WorkingStyle.scale = 1;
    WorkingStyle.key = 1;
    WorkingStyle.keyOffset = 0;
    WorkingStyle.basicBeat = 0;
    for (MelodySettings& m : WorkingStyle.melody) {
        // Each melody setting is reset to its default before the fields are fixed, so nothing
        // carries over from another algorithm's run.
        m = MelodySettings{};
        m.noteLength = 3;
        m.lowerLimit = 55;
        m.upperLimit = 84;
        m.algorithm = algorithm;
        m.dissonance = 4;
    }
    ResetComposerState(TheComposition);
}

// Appends bars chords, each 384 ticks long (1 × 256 + 128), cycling through the four codes.
void FillChords(NoteList& chords, int bars) {
    static constexpr const char* kCodes[4] = {"CMPS", "AmPs", "FMPS", "GMPs"};
    chords.Clear();
    for (int i = 0; i < bars; ++i) {
        HarmonyStructureEntry e{};
        e.lengthHigh = 1;
        e.lengthLow = 128;  // 384
        e.chord.Set(kCodes[i % 4]);
        ChordRecord chord(TheComposition.style, e, "00", TheComposition.fixedBassPitch);
        chords.AppendChord(&chord);
    }
}

// Counts only note-kind events and ignores every other kind.
int CountNotes(const NoteList& list) {
    int n = 0;
    for (int i = 0; i < list.Count(); ++i)
        n += list.Event(i)->kind == note_kind::kNote;
    return n;
}

void BM_BlockMelody(benchmark::State& state) {
    const int algorithm = static_cast<int>(state.range(0));
    SetUpStyle(algorithm);
    // Seeding once, outside the loop, lets each iteration continue the random sequence instead of
    // repeating one block.
    SeedRandomWith(11);
    NoteList chords, out;
    FillChords(chords, 4);
    long notes = 0;
    for (auto _ : state) {
        GenerateMelodyPart(TheComposition.style, TheComposition.composer, kPartMelody, chords, out,
                           TheComposition.fixedBassPitch);
        notes += CountNotes(out);
    }
    // Requires at least one note per bar: 4 per iteration.
    if (notes < state.iterations() * 4) state.SkipWithError("the block was not written");
    state.counters["notes/block"] = static_cast<double>(notes) / state.iterations();
}
BENCHMARK(BM_BlockMelody)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

void BM_BuildStepSequence(benchmark::State& state) {
    SetUpStyle(3);
    SeedRandomWith(5);
    StepSequence sequence{};
    long nonZero = 0;
    for (auto _ : state) {
        sequence.Draw();
        for (int i = 0; i < kStepSequenceLength; ++i)
            nonZero += sequence[i] != 0;
    }
    if (nonZero == 0) state.SkipWithError("no steps");
}
BENCHMARK(BM_BuildStepSequence)->Unit(benchmark::kMicrosecond);

// Baseline: the same values from 250000 calls of the sine.
void BM_StepSequenceDirectSines(benchmark::State& state) {
    SeedRandomWith(5);
    std::array<int, kStepSequenceLength> sequence{};
    long nonZero = 0;
    for (auto _ : state) {
        double phase[501];
        // Index 0 of phase is never used, since k starts at 1.
        for (int k = 1; k <= 500; ++k)
            phase[k] = 2.0 * std::numbers::pi * RandomInRange(0, 10000) / 10000.0;
        for (int j = 0; j < 500; ++j) {
            double sum = 0;
            for (int k = 1; k <= 500; ++k)
                sum += std::sin(k * j * 2.0 * std::numbers::pi / 500 - phase[k]) / std::sqrt(k);
            sequence[j] = std::clamp(static_cast<int>(std::lround(sum)), -10, 10);
        }
        for (int v : sequence)
            nonZero += v != 0;
    }
    if (nonZero == 0) state.SkipWithError("no steps");
}
BENCHMARK(BM_StepSequenceDirectSines)->Unit(benchmark::kMicrosecond);

void BM_RenderPartTrack40Bars(benchmark::State& state) {
    SetUpStyle(6);
    // The ornament comes from the argument (0, 1 or 15).
    AppSettings.StartAt2ndBar = 1;
    WorkingStyle.melody[kPartMelody].ornament = static_cast<int>(state.range(0));
    SeedRandomWith(3);
    NoteList chords, melody;
    FillChords(chords, 40);
    GenerateMelodyPart(TheComposition.style, TheComposition.composer, kPartMelody, chords, melody,
                       TheComposition.fixedBassPitch);
    long events = 0;
    for (auto _ : state) {
        // RenderPartTrack takes the list by non-const reference, so each iteration renders a fresh
        // copy made with timing paused.
        state.PauseTiming();
        NoteList copy;
        copy.CopyFrom(melody);
        state.ResumeTiming();
        PartTrack track;
        RenderPartTrack(TheComposition, copy, track, kPartKindMelody);
        events += track.EventCount();
    }
    // Requires at least one event per bar.
    if (events < state.iterations() * 40) state.SkipWithError("the track was not written");
    state.counters["events"] = static_cast<double>(events) / state.iterations();
}
BENCHMARK(BM_RenderPartTrack40Bars)->Arg(0)->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_BuildHeaderTrack100Chords(benchmark::State& state) {
    SetUpStyle(6);
    AppSettings.WriteChords = 1;
    AppSettings.StartAt2ndBar = 1;
    TheComposition.info.Reset();
    TheComposition.info.ClearChords();
    static constexpr const char* kCodes[5] = {"CMPS", "AmPs", "FMPS", "GMPs", "bmds"};
    // 100 chords cycle through five codes. Those at i % 7 == 0 (0, 7, …, 98: 15 chords) get 4 as
    // the third argument.
    for (int i = 0; i < 100; ++i) {
        HarmonyStructureEntry e{};
        e.lengthHigh = 1;
        e.lengthLow = 128;
        e.chord.Set(kCodes[i % 5]);
        TheComposition.info.AddChord(TheComposition.style, e, i % 7 == 0 ? 4 : 0,
                                     TheComposition.fixedBassPitch);
    }
    long markers = 0;
    for (auto _ : state) {
        TrackList tracks;
        int count = 0;
        BuildHeaderTrack(TheComposition, tracks, count);
        // Counts marker meta events on the header track, expecting at least one per chord.
        for (int i = 0; i < tracks[0]->EventCount(); ++i)
            markers += tracks[0]->Event(i)->IsMeta(meta_type::kMarker);
        // The header track is freed here each iteration.
        delete tracks[0];
    }
    if (markers < state.iterations() * 100) state.SkipWithError("chords were not named");
}
BENCHMARK(BM_BuildHeaderTrack100Chords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The step sequence is reported as a ratio against the direct-sine baseline.
    return bench::RunWithBaselineRatios(argc, argv,
                                        {{"BM_BuildStepSequence", "BM_StepSequenceDirectSines"}});
}
