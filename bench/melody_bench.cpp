// Melody parts: the note length and the table-driven note choice per note,
// the clash removal on a 40-bar, two-part tune, and the part effects per
// effect value on a 40-bar melody (value 0, no effect, is the baseline of
// the copy every run starts from).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "baseline_ratio.h"
#include "compose/chord_record.h"
#include "compose/chord_weights.h"
#include "compose/clash_removal.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/melody_rhythm.h"
#include "compose/note_choice.h"
#include "compose/part_effects.h"
#include "compose/part_track.h"
#include "core/utilities.h"
#include "midi/f0_data.h"
#include "platform/message_sink.h"
#include "style/music_style.h"
#include "style/style_table.h"

namespace {

// Every tune here is 40 bars long.
constexpr int kBars = 40;
// Ticks in one bar. The length class used below is length / 24, so a full bar of 384 is class 16
// and a 48-tick note is class 2.
constexpr int kBar = 384;

// Sets every melody part to the same range (60 to 84) with ornaments and effects off, and resets
// the composer state. Seeding with 11 makes each run draw the same random picks.
void SetUpStyle(int noteLength) {
    InitMusicStyle(WorkingStyle);
    WorkingStyle.scale = 1;
    WorkingStyle.key = 1;
    WorkingStyle.keyOffset = 0;
    WorkingStyle.basicBeat = 0;
    for (MelodySettings& m : WorkingStyle.melody) {
        m.noteLength = noteLength;
        m.lowerLimit = 60;
        m.upperLimit = 84;
        m.ornament = 0;
        m.effect = 0;
    }
    ResetComposerState(TheComposition);
    SeedRandomWith(11);
}

// Packs the length into two bytes, high byte first: 384 gives high 1 and low 128. Exactly four
// characters of code are copied, with no terminator, so code must have at least four.
HarmonyStructureEntry Entry(const char* code, int length) {
    HarmonyStructureEntry e{};
    e.lengthHigh = static_cast<std::uint8_t>(length >> 8);
    e.lengthLow = static_cast<std::uint8_t>(length & 0xFF);
    for (int i = 0; i < 4; ++i)
        e.chord.text[i] = code[i];
    return e;
}

// Walks chords of one bar, as the melody writer does; the ticks walked.
long long WalkBars(int bars, std::vector<int>* lengths) {
    // Each bar is filled with lengths from NextNoteLength until the position reaches 384. Each
    // length's class is fed back in as previousClass for the next call.
    long long ticks = 0;
    int previousClass = 0;
    for (int bar = 0; bar < bars; ++bar) {
        for (int p = 0; p < kBar;) {
            int length = NextNoteLength(TheComposition.style, TheComposition.composer, kPartMelody,
                                        p, kBar, kBar, previousClass);
            // Clamping to what is left of the bar makes every bar end exactly at 384. The caller's
            // tick check relies on this.
            length = std::min(length, kBar - p);
            if (lengths) lengths->push_back(length);
            previousClass = length / 24;
            p += length;
            ticks += length;
        }
    }
    return ticks;
}

// Arguments: the note-length style.
void BM_NextNoteLength(benchmark::State& state) {
    // The range argument is the note-length style, one of the values registered below.
    SetUpStyle(static_cast<int>(state.range(0)));
    long long notes = 0, ticks = 0, bars = 0;
    std::vector<int> lengths;
    for (auto _ : state) {
        lengths.clear();
        ticks += WalkBars(kBars, &lengths);
        notes += static_cast<long long>(lengths.size());
        bars += kBars;
    }
    // With every length clamped into its bar, each iteration must add exactly 40 × 384 = 15360
    // ticks.
    if (ticks != bars * kBar) state.SkipWithError("the lengths did not fill the bars");
    state.SetItemsProcessed(notes);
    // The inverted rate reports time per note rather than notes per second.
    state.counters["ns/note"] = benchmark::Counter(
        static_cast<double>(notes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NoteChoiceFive(benchmark::State& state) {
    SetUpStyle(1);
    const char* codes[] = {"CMPS", "AmPs", "FMPS", "GMPs"};
    std::vector<ChordRecord> chords;
    std::vector<ScaleString> weights(4);
    for (int i = 0; i < 4; ++i) {
        chords.emplace_back(TheComposition.style, Entry(codes[i], kBar), nullptr,
                            TheComposition.fixedBassPitch);
        GetChordScaleWeights(WorkingStyle, codes[i], weights[static_cast<std::size_t>(i)]);
    }
    // The six lengths sum to 96+48+48+96+24+72 = 384. The cycle therefore wraps exactly as the
    // position returns to 0, and the min only guards that boundary.
    static constexpr int kLengths[] = {96, 48, 48, 96, 24, 72};
    long long notes = 0, sounding = 0;
    int previous = 0, before = 0, previousClass = 0, k = 0, chord = 0, p = 0;
    for (auto _ : state) {
        const int length = std::min(kLengths[k++ % 6], kBar - p);
        const auto c = static_cast<std::size_t>(chord);
        int pitch =
            NoteChoiceFive(TheComposition.style, TheComposition.composer, previous, weights[c],
                           length, p, chords[c], previousClass, before, kBar, kPartMelody);
        sounding += pitch > 0;
        // previous and before hold the last two different pitches. A repeated pitch does not shift
        // them.
        if (pitch != previous) {
            before = previous;
            previous = pitch;
        }
        previousClass = length / 24;
        p += length;
        // At the end of each bar the walk moves on to the next of the four chords, wrapping after
        // the fourth.
        if (p >= kBar) {
            p = 0;
            chord = (chord + 1) % 4;
        }
        ++notes;
    }
    if (sounding == 0) state.SkipWithError("no note sounded");
    state.SetItemsProcessed(notes);
}

// A 40-bar melody in eighths and quarters on channel 0 and a second part in
// quarters on channel 1, as notes with length.
std::unique_ptr<MidiF0Data> TwoPartTune() {
    // Channel 0 gets a note every 48 ticks, 320 in all, each with a delta from the previous note.
    // At every 96 ticks a channel 1 note is added at delta 0, 160 in all, over the overlapping
    // range 55 to 79, so the two parts strike together.
    SetUpStyle(1);
    MidiTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    long long last = 0;
    for (long long t = 0; t < kBars * kBar; t += 48) {
        track.AddNote(0, static_cast<int>(t - last), RandomInRange(60, 84), 90,
                      RandomInRange(1, 2) * 45);
        last = t;
        if (t % 96 == 0) track.AddNote(1, 0, RandomInRange(55, 79), 80, 90);
    }
    track.AppendEndOfTrackAt(96);
    return std::make_unique<MidiF0Data>(track, 96);
}

int CountNotes(const MidiF0Data& tune) {
    return tune.Track()->CountNotes();
}

// The copy is made with timing paused because RemoveClashes changes the tune in place. Each
// iteration must start from the untouched source.
void BM_RemoveClashes(benchmark::State& state) {
    const auto source = TwoPartTune();
    const int before = CountNotes(*source);
    int after = before;
    for (auto _ : state) {
        state.PauseTiming();
        MidiF0Data tune(*source);
        state.ResumeTiming();
        RemoveClashes(tune, 0, 1);
        after = CountNotes(tune);
    }
    // At least one note must be gone and some must remain.
    if (after >= before || after == 0) state.SkipWithError("no clash was removed");
    state.counters["notes"] = before;
    state.counters["removed"] = before - after;
}

// Each event is duplicated with new, so effects applied to out leave the source's events
// unchanged.
void CopyTrack(PartTrack& out, const PartTrack& in) {
    for (int i = 0; i < in.EventCount(); ++i)
        out.AppendEvent(new MidiEvent(*in.Event(i)));
}

// A 40-bar melody from the rhythm and the note choice, on a bendable voice,
// closed as the part writer closes it.
std::unique_ptr<PartTrack> Melody() {
    // Every bar uses the one chord CMPS. p % kBar gives the note's place within its bar.
    SetUpStyle(1);
    auto track = std::make_unique<PartTrack>();
    track->AddProgramChange(0, 40);
    ChordRecord chord(TheComposition.style, Entry("CMPS", kBar), nullptr,
                      TheComposition.fixedBassPitch);
    ScaleString weights;
    GetChordScaleWeights(WorkingStyle, "CMPS", weights);
    std::vector<int> lengths;
    WalkBars(kBars, &lengths);
    int previous = 0, before = 0, delta = 0, previousClass = 0, p = 0;
    for (int length : lengths) {
        int pitch =
            NoteChoiceFive(TheComposition.style, TheComposition.composer, previous, weights, length,
                           p % kBar, chord, previousClass, before, kBar, kPartMelody);
        // Each note's delta is the previous note's length, so notes follow back to back. Sounding
        // 3 ticks short leaves a small gap; the first delta is 0.
        track->AddNoteEvent(0, delta, pitch, 64, length - 3);
        before = previous;
        previous = pitch;
        previousClass = length / 24;
        delta = length;
        p += length;
    }
    PadTrackEnd(*track);
    return track;
}

// Arguments: the effect value (8, 9 and 12 are the melody's special effects).
void BM_ApplyPartEffects(benchmark::State& state) {
    // Messages are recorded instead of shown, and the sink is cleared at the end.
    platform::SetMessageSink(std::make_shared<platform::RecordingMessageSink>());
    const auto source = Melody();
    const int value = static_cast<int>(state.range(0));
    int events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WorkingStyle.melody[kPartMelody].effect = value;
        PartTrack track;
        CopyTrack(track, *source);
        state.ResumeTiming();
        ApplyPartEffects(TheComposition.style, TheComposition.composer, track, kPartKindMelody);
        events = track.EventCount();
    }
    // Value 0 is the no-effect baseline and is exempt. Any other value must change the event
    // count.
    if (value != 0 && events == source->EventCount()) state.SkipWithError("the effect did nothing");
    state.counters["events"] = source->EventCount();
    state.counters["after"] = events;
    platform::SetMessageSink(nullptr);
}

}  // namespace

BENCHMARK(BM_NextNoteLength)->Arg(1)->Arg(7)->Arg(8)->Arg(9)->Arg(10);
BENCHMARK(BM_NoteChoiceFive);
BENCHMARK(BM_RemoveClashes)->Unit(benchmark::kMicrosecond);
// The arguments are the effect values measured, with 0 as the baseline.
BENCHMARK(BM_ApplyPartEffects)
    ->Arg(0)
    ->Arg(5)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(12)
    ->Arg(13)
    ->Arg(17)
    ->Arg(18)
    ->Arg(19)
    ->Arg(20)
    ->Arg(21)
    ->Arg(22)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Each effect value is reported as a ratio against the /0 run.
    return bench::RunWithBaselineRatios(argc, argv,
                                        {{"BM_ApplyPartEffects", "BM_ApplyPartEffects/0"}});
}
