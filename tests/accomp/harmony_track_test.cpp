// The harmony-pattern dispatcher and its tracks: the frame a type is run
// in, the doubled harmony, the environmental sounds, and the custom step
// grid's worked figures.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "accomp/bass_track.h"
#include "accomp/harmony_track.h"
#include "compose/chord_progression.h"
#include "compose/chord_steps.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "core/utilities.h"
#include "tests/accomp/backing_test_util.h"
#include "tests/support/test_support.h"

using backing_test::BackingFixture;
using backing_test::Chords;
using backing_test::Note;
using backing_test::Notes;
using backing_test::Sounding;
using testing_support::Sink;

namespace {

// Fixture for the harmony tests: each test starts from a composition with no chords and a blank
// custom harmony block, and only the grid intervals below are set, so a test draws only the cells
// and flags it needs.
class HarmonyTest : public BackingFixture {
protected:
    // The base fixture's setup runs first so that the resets below act on the state it has already
    // prepared.
    void SetUp() override {
        BackingFixture::SetUp();
        TheComposition.info.Reset();
        TheComposition.info.ClearChords();
        WorkingStyle.customHarmony = CustomHarmonyBlock{};
        // Both the harmony and sub-harmony parts of grid set 0 get the same intervals, 7 + r, so
        // row r has interval 7 + r. With a C chord the tests read row 0 as key 60, row 1 as 62 and
        // row 2 as 64.
        for (int t : {kGridHarmony, kGridSubHarmony}) {
            GridPart& grid = WorkingStyle.customHarmony.grid[0][t];
            for (int r = 0; r < kGridRows; ++r)
                grid.pnInterval[r] = 7 + r;  // root, root + 2, third, ... upwards
        }
    }
    // Chords and labels are cleared before the base teardown because some tests append block
    // labels to the shared composition, and those would otherwise carry into later tests.
    void TearDown() override {
        TheComposition.info.ClearChords();
        TheComposition.info.labels.Clear();
        BackingFixture::TearDown();
    }
    // Tests reach grid set 0's harmony part through this to set cells and continuation flags.
    GridPart& Grid() { return WorkingStyle.customHarmony.grid[0][kGridHarmony]; }

    // Runs the custom harmony type on a fresh track with an empty melody and the composition's
    // labels. The list it returns keeps silent steps as key-0 entries, so every step of the grid
    // shows up with its time.
    std::vector<Note> Custom(const Chords& chords, int channel = kHarmonyChannel) {
        ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
        NoteList melody;
        GenerateHarmonyPattern(WorkingStyle, channel, track, kHarmonyTypeCustom, 0, 100, melody, chords.List(),
                               TheComposition.info.labels, ShortestLeadingRest(TheComposition));
        std::vector<Note> notes = Notes(track);
        notes.erase(notes.begin());  // the empty first event
        return notes;
    }
    // Replaces the composition's chord list, the one the Build functions read, adding each entry
    // with the composition's style and fixed bass pitch.
    void UseComposeChords(const std::vector<std::pair<const char*, int>>& list) {
        TheComposition.info.ClearChords();
        for (const auto& [code, length] : list)
            TheComposition.info.AddChord(TheComposition.style, compose_test::Entry(code, length), 0,
                                         TheComposition.fixedBassPitch);
    }
};

// Onset times in event order, for comparing against an expected time grid.
std::vector<long long> Times(const std::vector<Note>& notes) {
    std::vector<long long> out;
    for (const Note& n : notes)
        out.push_back(n.time);
    return out;
}

// For type 2, density 119 gives type 1's variant plus two, 120 through 139 give variant 1, and
// from 140 the variant is 0. Types 0 and 62 give -1.
TEST_F(HarmonyTest, ContinuousStrokeTakesItsStrumByTheDensityThresholds) {
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 2, 119), HarmonyVariant(WorkingStyle, 1, 119) + 2);
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 2, 120), 1);
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 2, 139), 1);
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 2, 140), 0);
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 0, 100), -1);
    EXPECT_EQ(HarmonyVariant(WorkingStyle, 62, 100), -1);
}

// A bad pattern type still yields exactly one track that carries the part's program and pan but no
// sounding notes, and the error text is reported once per build.
TEST_F(HarmonyTest, InvalidTypesShowTheErrorAndKeepTheFrame) {
    WorkingStyle.voice[kPartHarmony] = 24;
    WorkingStyle.mix[kPartHarmony].panpot = 30;
    WorkingStyle.mix[kPartHarmony].delay = 0;
    UseComposeChords({{"CMPS", 384}});
    for (int type : {0, 48, 62}) {
        // The sink is cleared on every pass so that the count of one applies to each type on its
        // own.
        Sink().Clear();
        WorkingStyle.harmonyPattern = type;
        std::vector<ComposeTrackData*> tracks;
        int count = 0;
        NoteList melody;
        BuildHarmonyTrack(TheComposition, count, tracks, melody);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(Sink().Count(), 1u) << type;
        EXPECT_NE(Sink().Texts()[0].find("backing pattern error!"), std::string::npos);
        EXPECT_EQ(tracks[0]->GetChannelProgram(kHarmonyChannel), 24);
        EXPECT_EQ(tracks[0]->FindControlValue(kPanController), 30);
        EXPECT_TRUE(Sounding(*tracks[0]).empty());
        // The caller owns each track that the builder appends, so each test deletes what it
        // receives.
        delete tracks[0];
    }
}

// With the three parts set to not used and the melody voicing 0, none of the four builders adds a
// track or raises the count.
TEST_F(HarmonyTest, UnusedPartsGiveNoTrack) {
    WorkingStyle.voice[kPartHarmony] = kVoiceNotUsed;
    WorkingStyle.voice[kPartSubHarmony] = kVoiceNotUsed;
    WorkingStyle.voice[kPartEnvironment] = kVoiceNotUsed;
    WorkingStyle.melody[kPartMelody].voicing = 0;
    std::vector<ComposeTrackData*> tracks;
    int count = 0;
    NoteList melody;
    BuildHarmonyTrack(TheComposition, count, tracks, melody);
    BuildSubHarmonyTrack(TheComposition, count, tracks, melody);
    BuildEnvironmentTrack(TheComposition, count, tracks);
    BuildSecondMelodyTrack(TheComposition, count, tracks);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(tracks.empty());
}

TEST_F(HarmonyTest, AnyOctaveShiftFromAStyleFileFoldsLikeTenOctaves) {
    // Every part is moved by the shift, and "Enka" at 120 also folds its
    // chord under the shifted ceiling: both read the style's raw value.
    WorkingStyle.voice[kPartHarmony] = 24;
    WorkingStyle.density[kPartHarmony] = 120;
    WorkingStyle.mix[kPartHarmony].delay = 0;
    UseComposeChords({{"CMPS", 384}, {"FMPS", 384}, {"GMPS", 384}, {"CMPS", 384}});
    auto notes = [](int type, int octave) {
        WorkingStyle.harmonyPattern = type;
        WorkingStyle.octave[kHarmonyChannel] = octave;
        // Reseeding before each build makes the random choices match from run to run, so any
        // difference in the notes comes from the octave value alone.
        SeedRandomWith(7);
        std::vector<ComposeTrackData*> tracks;
        int count = 0;
        NoteList melody;
        BuildHarmonyTrack(TheComposition, count, tracks, melody);
        std::vector<std::array<long long, 4>> out;
        for (const Note& n : Notes(*tracks[0]))
            out.push_back({n.time, n.key, n.velocity, n.length});
        for (ComposeTrackData* t : tracks)
            delete t;
        return out;
    };
    // Shifts of ±10, ±1000 and INT_MAX/INT_MIN must give the same notes, and every key must stay
    // within 0..127. Type 1 must sound at ±10, and type 22's sounding is checked only at +10,
    // after the loop.
    for (int type : {1, 22}) {
        for (int sign : {1, -1}) {
            const auto ten = notes(type, 10 * sign);
            if (type == 1) {
                ASSERT_FALSE(ten.empty()) << sign;
            }
            for (const auto& n : ten) {
                EXPECT_GE(n[1], 0);
                EXPECT_LE(n[1], 127);
            }
            EXPECT_EQ(notes(type, sign > 0 ? INT_MAX : INT_MIN), ten) << type;
            EXPECT_EQ(notes(type, 1000 * sign), ten) << type;
        }
    }
    EXPECT_FALSE(notes(22, 10).empty());
}

TEST_F(HarmonyTest, DelayedHarmonyIsDoubledOnChannel11WithPansHeldInRange) {
    WorkingStyle.voice[kPartHarmony] = 24;
    WorkingStyle.harmonyPattern = kHarmonyTypeCustom;
    Grid().Cell(0, 0) = 1;
    UseComposeChords({{"CMPS", 384}});
    struct Case {
        int pan, copy, first;
    };
    // The two tracks' pans sit 40 either side of the part's pan, clamped to 0..127. Pan 20 gives a
    // copy at 0 (20 − 40 = −20 clamped) and a first track at 60. Pan 100 gives 60 and 127 (140
    // clamped). Pan 64 gives 24 and 104.
    for (const Case& c : {Case{20, 0, 60}, Case{100, 60, 127}, Case{64, 24, 104}}) {
        WorkingStyle.mix[kPartHarmony].panpot = static_cast<std::uint8_t>(c.pan);
        WorkingStyle.mix[kPartHarmony].delay = 10;
        std::vector<ComposeTrackData*> tracks;
        int count = 0;
        NoteList melody;
        // With a delay the builder adds two tracks: tracks[0] is the delayed copy and tracks[1] is
        // the first harmony.
        BuildHarmonyTrack(TheComposition, count, tracks, melody);
        ASSERT_EQ(count, 2);
        ComposeTrackData& copy = *tracks[0];
        ComposeTrackData& first = *tracks[1];
        // The copy's notes are moved off the harmony channel entirely, to the double channel
        // checked below.
        EXPECT_EQ(copy.CountEventsOfChannel(kHarmonyChannel), 0);
        EXPECT_EQ(copy.FindControlValue(kPanController), c.copy) << c.pan;
        EXPECT_EQ(first.FindControlValue(kPanController), c.first) << c.pan;
        const std::vector<Note> a = Sounding(first);
        const std::vector<Note> b = Sounding(copy);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        // The copy's first note lags the first track's note by exactly the part's delay of 10
        // ticks.
        EXPECT_EQ(b[0].time, a[0].time + 10);
        EXPECT_EQ(b[0].channel, kHarmonyDoubleChannel);
        // The copy is detuned by the fine-tuning RPN just before its first
        // note.
        bool detuned = false;
        // The scan starts after the first event and stops at the first note with a nonzero key, so
        // only the events that set up the copy before it sounds are checked.
        for (int i = 1; i < copy.EventCount(); ++i) {
            const MidiEvent* e = copy.Event(i);
            if (e->IsNoteWithLength() && e->note != 0) break;
            detuned |= e->kind == event_kind::kControlChange && e->subtype == 6 && e->value == 56;
        }
        EXPECT_TRUE(detuned);
        for (ComposeTrackData* t : tracks)
            delete t;
    }
    // No delay: one track.
    WorkingStyle.mix[kPartHarmony].delay = 0;
    std::vector<ComposeTrackData*> tracks;
    int count = 0;
    NoteList melody;
    // With no delay, no copy track is made.
    BuildHarmonyTrack(TheComposition, count, tracks, melody);
    EXPECT_EQ(count, 1);
    delete tracks[0];
}

// One 384-tick chord: an optional opening wave at time 0, then closing waves at 384 and at 768,
// the last on key 72.
TEST_F(HarmonyTest, SeashoreOnOneChordPlaysOneWaveAndTheTwoClosingWaves) {
    WorkingStyle.voice[kPartEnvironment] = kSeashore;
    UseComposeChords({{"CMPS", 384}});
    std::vector<ComposeTrackData*> tracks;
    int count = 0;
    BuildEnvironmentTrack(TheComposition, count, tracks);
    ASSERT_EQ(count, 1);
    // The wave itself may be a silent one, dropped when the track closes.
    const std::vector<Note> heard = Sounding(*tracks[0]);
    ASSERT_TRUE(heard.size() == 2u || heard.size() == 3u);
    if (heard.size() == 3u) {
        EXPECT_EQ(heard[0].time, 0);
    }
    EXPECT_EQ(heard.back().time, 768);
    EXPECT_EQ(heard.back().key, 72);
    EXPECT_EQ(heard[heard.size() - 2].time, 384);
    delete tracks[0];
}

// Three 768-tick chords run 2304 ticks, and waves fall every 384 ticks from 0 through 2304 + 384 =
// 2688, which is eight onsets.
TEST_F(HarmonyTest, SeashoreKeepsItsWavesGoingOverLongChords) {
    const Chords chords({{"CMPS", 768}, {"FMPS", 768}, {"GMPs", 768}});
    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    SeedRandomWith(3);
    EnvironmentSeashore(track, chords.List());
    const std::vector<Note> notes = Notes(track);  // silent waves still keep their place
    std::vector<long long> expected;
    // The loop's bound includes the closing wave one 384-tick step past the tune's end.
    for (long long t = 0; t <= 2304 + 384; t += 384)
        expected.push_back(t);
    EXPECT_EQ(Times(notes), expected);
}

// With no chords, each of the three environment instruments writes no events. An instrument value
// outside them (5) is reported once and also writes nothing.
TEST_F(HarmonyTest, EnvironmentsOnAnEmptyTuneWriteNothingAndAWrongInstrumentIsReported) {
    for (int instrument : {kSeashore, kBirdTweet, kApplause}) {
        WorkingStyle.voice[kPartEnvironment] = instrument;
        ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
        GenerateEnvironmentSound(WorkingStyle, track, Chords().List());
        EXPECT_EQ(track.EventCount(), 0) << instrument;
    }
    Sink().Clear();
    WorkingStyle.voice[kPartEnvironment] = 5;
    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    GenerateEnvironmentSound(WorkingStyle, track, Chords({{"CMPS", 384}}).List());
    EXPECT_EQ(Sink().Count(), 1u);
    EXPECT_EQ(track.EventCount(), 0);
}

// Over chords of 384, 192 and 384 ticks, applause sounds three notes. The first is on key 71, the
// second starts at 96, and the third starts at 96 + 576 = 672 and lasts 376 ticks.
TEST_F(HarmonyTest, ApplauseOpensAndClosesTheTune) {
    const Chords chords({{"CMPS", 384}, {"GMPs", 192}, {"FMPS", 384}});
    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    EnvironmentApplause(track, chords.List());
    const std::vector<Note> notes = Sounding(track);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].key, 60 + 11);
    EXPECT_EQ(notes[1].time, 96);
    EXPECT_EQ(notes[2].time, 96 + 576);
    EXPECT_EQ(notes[2].length, 376);
}

// Pitches of the second melody track built over four notes of 60 with key
// changes at notes 1 and 3.
std::vector<int> SecondMelodyAfterKeyChanges(int s1, int s2) {
    // The two key-change slots are saved here and restored before returning, because the
    // composition is shared by every test in the binary.
    const int savedMark[2] = {TheComposition.keyChanges.mark[0], TheComposition.keyChanges.mark[1]};
    const int savedBlocks[2] = {TheComposition.keyChanges.blocks[0],
                                TheComposition.keyChanges.blocks[1]};
    const int savedShift[2] = {TheComposition.keyChanges.shift[0],
                               TheComposition.keyChanges.shift[1]};
    TheComposition.keyChanges.mark[0] = 1;
    TheComposition.keyChanges.mark[1] = 3;
    TheComposition.keyChanges.blocks[0] = TheComposition.keyChanges.blocks[1] = 0;
    TheComposition.keyChanges.shift[0] = s1;
    TheComposition.keyChanges.shift[1] = s2;
    // The second melody is rebuilt from scratch, so only the four notes appended here are sounded.
    TheComposition.info.secondMelody.Clear();
    for (int i = 0; i < 4; ++i)
        TheComposition.info.secondMelody.AppendNote(96, 60);
    std::vector<ComposeTrackData*> tracks;
    int count = 0;
    BuildSecondMelodyTrack(TheComposition, count, tracks);
    std::vector<int> keys;
    // Keys are collected from every returned track in order, and each track is deleted once it has
    // been read.
    for (ComposeTrackData* t : tracks) {
        for (const Note& n : Sounding(*t))
            keys.push_back(n.key);
        delete t;
    }
    for (int i = 0; i < 2; ++i) {
        TheComposition.keyChanges.mark[i] = savedMark[i];
        TheComposition.keyChanges.blocks[i] = savedBlocks[i];
        TheComposition.keyChanges.shift[i] = savedShift[i];
    }
    return keys;
}

// With transpose 1 and limits 36..96, shifts of 5 then 3 give 60, 65, 65, 68. The first shift
// applies from note 1, and note 3 reaches 68, which is 5 + 3 above 60. Shifts of 2 then 11 give
// 60, 50, 50, 61.
TEST_F(HarmonyTest, SecondMelodyChangesKeyWithTheTune) {
    WorkingStyle.melody[kPartMelody].voicing = 1;
    WorkingStyle.melody[kPartMelody].ornament = 0;
    WorkingStyle.melody[kPartMelody].effect = 0;
    WorkingStyle.melody[kPartMelody].upperLimit = 96;
    WorkingStyle.melody[kPartMelody].lowerLimit = 36;
    WorkingStyle.transpose = 1;
    EXPECT_EQ(SecondMelodyAfterKeyChanges(5, 3), (std::vector<int>{60, 65, 65, 68}));
    EXPECT_EQ(SecondMelodyAfterKeyChanges(2, 11), (std::vector<int>{60, 50, 50, 61}));
}

// ---- The custom grid ----

TEST_F(HarmonyTest, CustomGridPlaysRowsOnTheirStepsAndSilentStepsKeepTime) {
    // Row 0 is marked on steps 0, 4, 8 and 12. One 384-tick chord splits into 16 steps of 24
    // ticks.
    for (int s : {0, 4, 8, 12})
        Grid().Cell(0, s) = 1;
    // Marked steps sound key 60 (row 0's interval 7 over C) for 15 ticks, and the other twelve
    // steps still appear as key-0 placeholders at their times.
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 384}}));
    ASSERT_EQ(notes.size(), 16u);
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(notes[s].time, 24 * s);
        if (s % 4 == 0) {
            EXPECT_EQ(notes[s].key, 60);
            EXPECT_EQ(notes[s].length, 15);
        } else {
            EXPECT_EQ(notes[s].key, 0);
        }
    }
}

// Continuation flags on steps 1..3 extend step 0's note to a length of 60. Row 2, marked at step
// 3, is expected at time 0 with key 64, and the next note starts at step 4, at 96 ticks.
TEST_F(HarmonyTest, CustomContinuationLengthensTheNoteAcrossItsSteps) {
    for (int s : {0, 1, 2, 3, 4, 8, 12})
        Grid().Cell(0, s) = 1;
    Grid().Cell(2, 3) = 1;  // collected at the span's last step
    for (int s : {1, 2, 3})
        Grid().pnContinuem[s] = 1;
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 384}}));
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[0].time, 0);
    EXPECT_EQ(notes[0].length, 60);
    EXPECT_EQ(notes[1].time, 0);
    EXPECT_EQ(notes[1].key, 64);
    EXPECT_EQ(notes[2].time, 96);
}

// With a stroke, three rows on step 0 start 2 ticks apart. Note m starts at 2m and lasts 15 − 2m,
// so every note ends at the same tick.
TEST_F(HarmonyTest, CustomStrokeStaggersThePitchesAndStopsAtTheLastTick) {
    WorkingStyle.customHarmony.stroke[kGridHarmony] = 1;
    for (int r = 0; r < 3; ++r)
        Grid().Cell(r, 0) = 1;
    std::vector<Note> notes = Custom(Chords({{"CMPS", 24}}));
    ASSERT_EQ(notes.size(), 3u);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(notes[m].time, 2 * m);
        EXPECT_EQ(notes[m].length, 15 - 2 * m);
    }
    // All 14 rows: the offsets stop at the 15th tick, every note keeps one
    // tick and the next chord starts on time.
    for (int r = 0; r < kGridRows; ++r)
        Grid().Cell(r, 0) = 1;
    for (int r = 0; r < kGridRows; ++r)
        Grid().pnInterval[r] = 7;
    // All 14 rows now share interval 7. Offsets of 2m would pass the step, so they stop at tick
    // 14, each note still lasts at least 1 tick, and note 14 opens the second chord at 24.
    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
    NoteList melody;
    GenerateHarmonyPattern(WorkingStyle, kHarmonyChannel, track, kHarmonyTypeCustom, 0, 100, melody,
                           Chords({{"CMPS", 24}, {"CMPS", 24}}).List(), TheComposition.info.labels,
                           ShortestLeadingRest(TheComposition));
    notes = Sounding(track);
    ASSERT_EQ(notes.size(), 28u);
    for (int m = 0; m < kGridRows; ++m) {
        EXPECT_EQ(notes[m].time, std::min(2 * m, 14));
        EXPECT_GE(notes[m].length, 1);
    }
    EXPECT_EQ(notes[14].time, 24);
}

// Step s marks row s mod 14, so each step sounds a different row. The two 192-tick chords hold 8
// steps of 24 ticks each.
TEST_F(HarmonyTest, CustomContinuesThePatternIntoTheNextChordWhenAsked) {
    for (int s = 0; s < 16; ++s)
        Grid().Cell(s % kGridRows, s) = 1;
    // With continuation on, the second chord picks up at grid step 8 instead of step 0. Without
    // it, the pattern restarts, so again[8] matches again[0].
    WorkingStyle.customHarmony.continueMajor[kGridHarmony] = 1;
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 192}, {"CMPS", 192}}));
    ASSERT_EQ(notes.size(), 16u);
    // Step 8 of the grid sounds row 8 at the second chord's first step.
    EXPECT_EQ(notes[8].time, 192);
    EXPECT_NE(notes[8].key, notes[0].key);
    WorkingStyle.customHarmony.continueMajor[kGridHarmony] = 0;
    const std::vector<Note> again = Custom(Chords({{"CMPS", 192}, {"CMPS", 192}}));
    EXPECT_EQ(again[8].key, again[0].key);
}

// In triplet 3/4 a step is 32 ticks, so the 288-tick chord holds nine steps and step 8 falls at
// 256. The 100-tick chord fits three whole steps (96 ticks), which gives twelve entries, and the
// first note lasts 23 ticks.
TEST_F(HarmonyTest, CustomTripletThreeFourRunsNineStepsOf32) {
    WorkingStyle.basicBeat = 3;
    WorkingStyle.timeSignature = kMetre34;
    Grid().Cell(0, 0) = 1;
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 288}, {"CMPS", 100}}));
    // Nine steps, then three whole steps of the 100-tick chord.
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes[8].time, 256);
    EXPECT_EQ(notes[9].time, 288);
    EXPECT_EQ(notes[9].key, 60);
    EXPECT_EQ(notes[0].length, 23);
}

// An unsupported metre of 5 reports once across both chords, and the grid runs as a two-step
// cycle: row 0 sounds on even steps and is silent on odd ones.
TEST_F(HarmonyTest, CustomOddMetreShowsTheErrorOncePerTrack) {
    WorkingStyle.timeSignature = 5;
    Grid().Cell(0, 0) = 1;
    Sink().Clear();
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 96}, {"CMPS", 96}}));
    EXPECT_EQ(Sink().Count(), 1u);
    // A two-step cycle: row 0 on every other step.
    EXPECT_EQ(notes[2].key, 60);
    EXPECT_EQ(notes[1].key, 0);
}

TEST_F(HarmonyTest, CustomSecondGridTakesOverAtABlockChange) {
    // Selector 2 lets grid set 1 play inside a block labelled B. Labels A and B cover the first
    // two 96-tick chords, so the third chord lies past them and returns to grid 0.
    WorkingStyle.customHarmony.useX[kGridHarmony] = 2;
    Grid().Cell(0, 0) = 1;
    GridPart& second = WorkingStyle.customHarmony.grid[1][kGridHarmony];
    // Grid set 1 marks row 1, whose interval 8 gives key 62 over C, so its notes can be told apart
    // from grid 0's key 60.
    second.Cell(1, 0) = 1;
    for (int r = 0; r < kGridRows; ++r)
        second.pnInterval[r] = 7 + r;
    TheComposition.info.labels.Clear();
    TheComposition.info.labels.AppendLabel(96, "AXXX");
    TheComposition.info.labels.AppendLabel(96, "BXXX");
    const std::vector<Note> notes = Custom(Chords({{"CMPS", 96}, {"CMPS", 96}, {"CMPS", 96}}));
    // Only entries with positive velocity are kept, which drops the silent-step placeholders.
    const std::vector<Note> heard = [&] {
        std::vector<Note> h;
        for (const Note& n : notes)
            if (n.velocity > 0) h.push_back(n);
        return h;
    }();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].key, 60);
    EXPECT_EQ(heard[1].key, 62);  // the second grid in block B
    EXPECT_EQ(heard[2].key, 60);  // past the labels: the first grid again
    // A selector outside 0..2 writes nothing.
    WorkingStyle.customHarmony.useX[kGridHarmony] = 3;
    EXPECT_TRUE(Custom(Chords({{"CMPS", 96}})).empty());
}

}  // namespace
