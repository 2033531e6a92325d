// Worked figures of the stab and dance-rhythm harmony types, the faults
// their figures must not show, and the track rules over every rhythm type.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "accomp/harmony_track.h"
#include "accomp/rhythm_figure.h"
#include "compose/chord_steps.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "tests/accomp/backing_test_util.h"
#include "tests/support/test_support.h"

using backing_test::BackingFixture;
using backing_test::Chords;
using backing_test::KeepsBackingRules;
using backing_test::Note;
using testing_support::Sink;

namespace {

// Fixture for running one harmony rhythm type over a chord list. SetUp and TearDown put back the
// globals the tests change, so each test starts from seed 5, an empty message sink, the ending
// flag at 0 and empty shell melody lists.
class RhythmTest : public BackingFixture {
protected:
    void SetUp() override {
        BackingFixture::SetUp();
        // A bass voice is set so the figures are composed with a bass part in use; the sweep test
        // below also tries kVoiceNotUsed here.
        WorkingStyle.voice[kPartBass] = 33;
        // Tests count the sink's messages (none for an even cycle, one "Beat Error!" for an uneven
        // chord), so earlier messages must not be counted.
        Sink().Clear();
        // A fixed seed makes any figure drawn at random repeat from run to run; tests that need
        // other forms reseed themselves.
        SeedRandomWith(5);
    }
    void TearDown() override {
        // LastChordOfTheTechnoFollowsTheComposerFlag sets this global to 1; left set, it would
        // change the ending of later tests.
        rhythm::RhythmEndingFlag = 0;
        // RhythmicOpensUnderTheMelodysLeadingRest appends a rest and a note here;
        // ShortestLeadingRest reads these lists, so leftovers would give later tests a pickup.
        TheComposition.melodies.startup.Clear();
        TheComposition.melodies.imported.Clear();
        BackingFixture::TearDown();
    }
    // The sounding notes of a type over the chords.
    std::vector<Note> Run(const Chords& chords, int type, int density = 100) {
        // A fresh track sized to the work buffer on each call, so notes of an earlier run never
        // mix in. The pattern starts at time 0 with the fixture's melody and labels, and Sounding
        // returns what it wrote.
        ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
        GenerateHarmonyPattern(WorkingStyle, kHarmonyChannel, track, type, 0, density, melody_, chords.List(),
                               labels_, ShortestLeadingRest(TheComposition));
        return backing_test::Sounding(track);
    }
    // Empty unless a test appends to them: the tango and sweep tests add labels, and the sweep
    // also adds two melody notes.
    NoteList melody_;
    NoteList labels_;
};

// Notes starting exactly at time, in the order Sounding gave them; empty if none start there, so
// tests check the size before reading [0].
std::vector<Note> At(const std::vector<Note>& notes, long long time) {
    std::vector<Note> out;
    for (const Note& n : notes)
        if (n.time == time) out.push_back(n);
    return out;
}

// A multiset, so a voicing compares equal whatever order its voices were written in, while a
// doubled key still counts twice.
std::multiset<int> Keys(const std::vector<Note>& notes) {
    std::multiset<int> keys;
    for (const Note& n : notes)
        keys.insert(n.key);
    return keys;
}

// Type 35 over a 768-tick chord then a 384-tick last chord. Each 384-tick figure strikes 3, 2, 2,
// 1, 1 and 1 notes at 0, 168, 216, 264, 288 and 312. That is 10 notes, and 312 + 67 = 379 ends the
// figure 5 ticks early.
TEST_F(RhythmTest, BossaNovaPlaysTwoFiguresOnALongChordAndHoldsTheLast) {
    const Chords chords({{"CMPs", 768}, {"FMPs", 384}});
    const ChordRecord& c = *chords.List()[0];
    const ChordRecord& last = *chords.List()[1];
    const std::vector<Note> notes = Run(chords, 35);
    for (int at : {0, 384}) {
        EXPECT_EQ(Keys(At(notes, at)), (std::multiset<int>{c.fifth - 10, c.third, c.root}));
        EXPECT_EQ(At(notes, at)[0].length, 163);
        EXPECT_EQ(Keys(At(notes, at + 168)), (std::multiset<int>{c.fifth - 10, c.third}));
        EXPECT_EQ(Keys(At(notes, at + 216)), (std::multiset<int>{c.fifth, c.root}));
        EXPECT_EQ(Keys(At(notes, at + 264)), (std::multiset<int>{c.seventh}));
        EXPECT_EQ(Keys(At(notes, at + 288)), (std::multiset<int>{c.root + 12}));
        ASSERT_EQ(At(notes, at + 312).size(), 1u);
        EXPECT_EQ(At(notes, at + 312)[0].key, c.fifth + 14);
        EXPECT_EQ(At(notes, at + 312)[0].length, 67);
    }
    for (const Note& n : notes)
        EXPECT_EQ(n.velocity, 84);
    // The last chord: seventh, third and root held to 15 before its end.
    const std::vector<Note> held = At(notes, 768);
    EXPECT_EQ(Keys(held), (std::multiset<int>{last.seventh, last.third, last.root}));
    EXPECT_EQ(held[0].length, 384 - 15);
    // Two figures of 10 notes plus the 3 held voices make 23, which shows no other note was
    // written.
    EXPECT_EQ(notes.size(), 2u * 10u + 3u);
}

// Type 60 works in 48-tick steps, and its step count runs on over chord changes. The 192-tick C
// chord fills steps 0 to 3, so F begins at step 4, which is silent, and does not restart at step
// 0.
TEST_F(RhythmTest, BassChordCycleRunsOnAcrossChords) {
    const Chords chords({{"CMPs", 192}, {"FMPs", 192}});
    const ChordRecord& c = *chords.List()[0];
    const ChordRecord& f = *chords.List()[1];
    const std::vector<Note> notes = Run(chords, 60);
    EXPECT_EQ(Keys(At(notes, 0)), (std::multiset<int>{c.root - 12}));
    EXPECT_EQ(Keys(At(notes, 48)), (std::multiset<int>{c.fifth, c.third, c.seventh - 12}));
    EXPECT_TRUE(At(notes, 96).empty());
    EXPECT_EQ(Keys(At(notes, 144)), (std::multiset<int>{c.root - 12}));
    // The second chord starts at position 4 (silent), then 5, 6 and 7.
    EXPECT_TRUE(At(notes, 192).empty());
    EXPECT_EQ(Keys(At(notes, 240)), (std::multiset<int>{f.fifth, f.third, f.seventh - 12}));
    EXPECT_EQ(Keys(At(notes, 288)), (std::multiset<int>{f.fifth - 12}));
    EXPECT_TRUE(At(notes, 336).empty());
    for (const Note& n : notes)
        EXPECT_EQ(n.length, 47);
    EXPECT_EQ(Sink().Count(), 0u);
}

// Type 5 strikes 8 strums of 3 notes in the first 96 ticks, 12 ticks apart with their notes 3
// ticks apart. For example k = 4 gives 12·1 + 3·1 = 15, and the last note (k = 23) starts at 90,
// so its length is cut from 8 to 6.
TEST_F(RhythmTest, SpanishStrumsEveryTwelveTicks) {
    const Chords chords({{"CMPs", 96}, {"FMPs", 96}});
    const std::vector<Note> notes = Run(chords, 5);
    std::vector<Note> first;
    for (const Note& n : notes)
        if (n.time < 96) first.push_back(n);
    ASSERT_EQ(first.size(), 24u);
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(first[k].time, 12 * static_cast<long long>(k / 3) + 3 * (k % 3));
        EXPECT_EQ(first[k].length, std::min(8LL, 96 - first[k].time));  // cut at the end
        EXPECT_EQ(first[k].velocity, 84);
        EXPECT_LE(first[k].key, 80);
    }
    // Every second strum opens on the fifth an octave lower.
    EXPECT_EQ(first[3].key, first[0].key - 12);
}

// 100 ticks is not a whole number of 48-tick steps. Only 0, 48 and 148 carry onsets, and F's root
// an octave down sounds 48 ticks into F.
TEST_F(RhythmTest, UnevenChordsPassTheirRestAsSilence) {
    // Type 60 over 100 ticks: "Beat Error!", two whole steps, and the next
    // chord at its own start.
    const Chords uneven({{"CMPs", 100}, {"FMPs", 96}});
    std::vector<Note> notes = Run(uneven, 60);
    EXPECT_EQ(Sink().Count(), 1u);
    for (const Note& n : notes)
        EXPECT_TRUE(n.time == 0 || n.time == 48 || n.time == 148) << n.time;
    EXPECT_EQ(Keys(At(notes, 148)), (std::multiset<int>{uneven.List()[1]->root - 12}));
    // A held two-step chord at the chord's last step is cut at its end.
    notes = Run(Chords({{"CMPs", 432}, {"FMPs", 384}}), 60);
    for (const Note& n : At(notes, 384))
        EXPECT_EQ(n.length, 48);
    // Lengths that come out below 1 leave no note; the time still passes.
    for (int type : {15, 35, 36, 37, 59}) {
        // Two 1-tick chords: every written note must last at least 1 tick and start at 2 or later,
        // the start of the G chord.
        notes = Run(Chords({{"CMPs", 1}, {"FMPs", 1}, {"GMPs", 384}}), type);
        for (const Note& n : notes) {
            EXPECT_GE(n.length, 1) << type;
            EXPECT_GE(n.time, 2) << type;
        }
    }
}

// Type 36 draws between two forms. Over 12 seeds, no note of the first chord may run past 192, and
// the third chord must still sound at its start, 384.
TEST_F(RhythmTest, LatinHeldPairKeepsTheNextChordInPlace) {
    const Chords chords({{"CMPs", 192}, {"FMPs", 192}, {"GMPs", 384}});
    std::set<long long> firstStarts;
    for (int seed = 1; seed <= 12; ++seed) {
        SeedRandomWith(seed);
        const std::vector<Note> notes = Run(chords, 36);
        for (const Note& n : notes) {
            if (n.time < 192) {
                EXPECT_LE(n.time + n.length, 192);
                firstStarts.insert(n.time);
            }
        }
        EXPECT_FALSE(At(notes, 384).empty()) << seed;
    }
    // Both forms were drawn: the held pair at 48 (to 182), or two short pairs.
    EXPECT_TRUE(firstStarts.count(0));
    // Starts at both 0 and 48 show that both forms were drawn at least once across the seeds.
    EXPECT_TRUE(firstStarts.count(48));
}

// Type 17's last chord depends on rhythm::RhythmEndingFlag: with 0 it is an ending figure, with 1
// the ordinary stab cell.
TEST_F(RhythmTest, LastChordOfTheTechnoFollowsTheComposerFlag) {
    const Chords chords({{"CMPs", 384}, {"FMPs", 384}});
    const ChordRecord& f = *chords.List()[1];
    rhythm::RhythmEndingFlag = 0;
    std::vector<Note> notes = Run(chords, 17, 100);
    std::vector<Note> ending;
    for (const Note& n : notes)
        if (n.time >= 384) ending.push_back(n);
    // A bar's rest, then four voices rising 4 ticks apart.
    ASSERT_EQ(ending.size(), 4u);
    const int keys[4] = {f.bass + 2, f.third, f.fifth, f.third + 15};
    for (int k = 0; k < 4; ++k) {
        // The four voices start at 768, 772, 776 and 780 with lengths 188 to 176, so all end
        // together at 956.
        EXPECT_EQ(ending[k].time, 768 + 4 * k);
        EXPECT_EQ(ending[k].key, keys[k]);
        EXPECT_EQ(ending[k].length, 188 - 4 * k);
    }
    rhythm::RhythmEndingFlag = 1;
    notes = Run(chords, 17, 100);
    // With the flag set, the cell plays one voice at 384 and another 4 ticks later.
    EXPECT_EQ(At(notes, 384).size(), 1u);  // the stab cell, voices 2 ticks apart
    EXPECT_EQ(At(notes, 388).size(), 1u);
    EXPECT_EQ(At(notes, 432).size(), 1u);
}

TEST_F(RhythmTest, RhythmicOpensUnderTheMelodysLeadingRest) {
    const Chords chords({{"CMPs", 768}, {"FMPs", 384}});
    // Without a leading rest in the shell lists no pickup is played: the
    // first chord's cell repeats from its start.
    std::vector<Note> notes = Run(chords, 10, 80);
    EXPECT_FALSE(At(notes, 0).empty());
    for (NoteList* list : {&TheComposition.melodies.startup, &TheComposition.melodies.imported}) {
        // Each list gets a 192-tick rest, then key 60 for 96 ticks; the ASSERT confirms
        // ShortestLeadingRest then reads 192.
        list->AppendNote(192, 0);
        list->AppendNote(96, 60);
    }
    ASSERT_EQ(ShortestLeadingRest(TheComposition), 192);
    for (int seed = 1; seed <= 6; ++seed) {
        SeedRandomWith(seed);
        notes = Run(chords, 10, 80);
        // Short stabs under the rest, then the chord held from the melody's
        // first note with its voices 4 ticks apart.
        for (const Note& n : notes) {
            if (n.time < 192) {
                EXPECT_LE(n.length, 28);
            }
        }
        const std::vector<Note> held = At(notes, 192);
        ASSERT_EQ(held.size(), 1u);
        // The held chord lasts at least 300 ticks from 192, with a second voice entering 4 ticks
        // later at 196.
        EXPECT_GE(held[0].length, 300);
        EXPECT_EQ(At(notes, 196).size(), 1u);
    }
}

// Twenty bars of C on type 18: nothing sounds before 13 × 384 = 4992.
TEST_F(RhythmTest, RapTechnoStaysSilentForThirteenChords) {
    Chords chords;
    for (int i = 0; i < 20; ++i)
        chords.Add("CMPs", 384);
    const std::vector<Note> notes = Run(chords, 18);
    for (const Note& n : notes)
        EXPECT_GE(n.time, 13 * 384);
    // A sounding bar chord: struck for 40, again 48 later held 328.
    for (const Note& n : notes)
        EXPECT_TRUE((n.time % 384 == 0 && n.length == 40) ||
                    (n.time % 384 == 48 && n.length == 328));
}

TEST_F(RhythmTest, HipHopHoldsTheLowPairAndAnswersBeforeTheChordsEnd) {
    Chords chords({{"CMPs", 384}, {"FMPs", 288}, {"GMPs", 96}});
    // With the fifth at 70, lowFifth drops it two octaves to 46, where a lower fifth drops one
    // octave.
    chords.List()[0]->fifth = 70;  // two octaves down from 70 up
    const ChordRecord& c = *chords.List()[0];
    const ChordRecord& f = *chords.List()[1];
    const ChordRecord& g = *chords.List()[2];
    auto lowFifth = [](const ChordRecord& r) { return r.fifth - (r.fifth >= 70 ? 24 : 12); };
    std::vector<Note> notes = Run(chords, 15);
    std::vector<Note> open = At(notes, 0);
    ASSERT_EQ(open.size(), 2u);
    // open[0] and open[1] rely on Sounding writing the soft low fifth before the root.
    EXPECT_EQ(open[0].key, 70 - 24);
    EXPECT_EQ(open[0].velocity, 44);
    EXPECT_EQ(open[1].key, c.root - 12);
    EXPECT_EQ(open[1].length, 136);
    for (long long t : {336, 360}) {
        ASSERT_EQ(At(notes, t).size(), 1u) << t;
        EXPECT_EQ(At(notes, t)[0].key, c.root - 12);
        // Roots at 336 and 360 are 48 and 24 ticks before the C chord ends at 384, each 23 long.
        EXPECT_EQ(At(notes, t)[0].length, 23);
    }
    // 288 ticks: the pair held a beat, the roots 48 and 24 before the end.
    EXPECT_EQ(At(notes, 384)[0].key, lowFifth(f));
    EXPECT_EQ(At(notes, 384)[0].length, 96);
    // 624 and 648 lie 48 and 24 before F ends at 672.
    EXPECT_EQ(At(notes, 384 + 240).size(), 1u);
    EXPECT_EQ(At(notes, 384 + 264).size(), 1u);
    // Below 192 ticks: the pair for half the chord.
    EXPECT_EQ(Keys(At(notes, 672)), (std::multiset<int>{lowFifth(g), g.root - 12}));
    // The 96-tick G chord holds its pair for 48 ticks, half its length.
    EXPECT_EQ(At(notes, 672)[0].length, 48);
    EXPECT_EQ(notes.size(), 10u);
}

// Type 59 in 3/4 with setting716 2 strikes on a 144-tick grid, each low triad lasting 72. The
// 100-tick F chord at 288 is off the grid and gets one strike of 50. G at 388 then strikes at 388
// and 532.
TEST_F(RhythmTest, SlowWaltzStrikesOncePerDottedHalf) {
    WorkingStyle.timeSignature = kMetre34;
    WorkingStyle.setting716 = 2;
    const Chords chords({{"CMPs", 288}, {"FMPs", 100}, {"GMPs", 288}});
    const ChordRecord& c = *chords.List()[0];
    const std::vector<Note> notes = Run(chords, 59);
    const std::multiset<int> low = {c.third - 12, c.fifth - 12, c.root - 12};
    EXPECT_EQ(Keys(At(notes, 0)), low);
    EXPECT_EQ(Keys(At(notes, 144)), low);
    for (const Note& n : At(notes, 0))
        EXPECT_EQ(n.length, 72);
    // Off the 144-tick grid: one strike held half the chord.
    ASSERT_EQ(At(notes, 288).size(), 3u);
    EXPECT_EQ(At(notes, 288)[0].length, 50);
    for (const Note& n : notes)
        EXPECT_TRUE(n.time == 0 || n.time == 144 || n.time == 288 || n.time == 388 || n.time == 532)
            << n.time;
}

// Type 50 splits a chord into 18 steps of 24 ticks and sounds the fifth, 22 ticks long, on 10 of
// them.
TEST_F(RhythmTest, BoreroSoundsTheFifthOnTenOfEighteenSteps) {
    const Chords chords({{"CMPs", 18 * 24}, {"FMPs", 96}});
    const std::vector<Note> notes = Run(chords, 50);
    std::vector<long long> first;
    for (const Note& n : notes) {
        if (n.time >= 18 * 24) continue;
        EXPECT_EQ(n.key, chords.List()[0]->fifth);
        EXPECT_EQ(n.length, 22);
        first.push_back(n.time / 24);
    }
    EXPECT_EQ(first, (std::vector<long long>{0, 3, 4, 5, 6, 9, 10, 11, 12, 15}));
    // The cell starts again with every chord.
    EXPECT_FALSE(At(notes, 18 * 24).empty());
}

TEST_F(RhythmTest, JazzWaltzVoicesStayLowSortedAndApart) {
    // Voice 25 is set on the harmony channel, so each beat's voices are spread in time.
    WorkingStyle.voice[kPartHarmony] = 25;  // a guitar strums its voices
    const Chords chords({{"CMPs", 384}, {"FMPs", 384}});
    for (int seed = 1; seed <= 4; ++seed) {
        SeedRandomWith(seed);
        const std::vector<Note> notes = Run(chords, 61);
        std::map<long long, std::vector<int>> beats;
        for (const Note& n : notes) {
            EXPECT_LT(n.key, 68);
            // Notes are grouped by their 96-tick beat. The onset within the beat must fall on a
            // multiple of 4 in even beats and of 2 in odd beats.
            beats[n.time / 96 * 96].push_back(n.key);
            const long long into = n.time % 96;
            const bool even = n.time / 96 % 2 == 0;
            EXPECT_EQ(into % (even ? 4 : 2), 0);
        }
        for (auto& [beat, keys] : beats) {
            // Within each beat the keys rise in onset order and none repeats.
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << beat;
            EXPECT_EQ(std::set<int>(keys.begin(), keys.end()).size(), keys.size()) << beat;
        }
        // The last chord holds its third beat and leaves the fourth silent.
        EXPECT_EQ(beats.count(384 + 288), 0u);
        ASSERT_EQ(beats.count(384 + 192), 1u);
        for (const Note& n : notes) {
            if (n.time >= 576) {
                EXPECT_EQ(n.length, 88);
            }
        }
    }
}

TEST_F(RhythmTest, TangoOneClosesItsBlock) {
    // Labels A, A, B of one bar each: the first two chords form a block that the B label ends.
    for (const char* label : {"AXXX", "AXXX", "BXXX"})
        labels_.AppendLabel(384, label);
    const Chords chords({{"CMPs", 384}, {"FMPs", 384}, {"GMPs", 384}});
    const std::vector<Note> notes = Run(chords, 21);
    // Inside the block: the unit-long chord on step 1, the short one on 2.
    EXPECT_TRUE(At(notes, 0).empty());
    ASSERT_EQ(At(notes, 96).size(), 3u);
    EXPECT_EQ(At(notes, 96)[0].length, 96);
    EXPECT_EQ(At(notes, 192)[0].length, 20);
    EXPECT_TRUE(At(notes, 288).empty());
    // The block's last chord: three short strikes, a soft one and the late
    // answer.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(At(notes, 384 + 96 * k).size(), 3u) << k;
        // The block's last chord strikes three 12-tick chords at 384, 480 and 576 with velocities
        // 64, 44, 44. A 34-velocity strike follows at 672 and three voices at 726.
        EXPECT_EQ(At(notes, 384 + 96 * k)[0].velocity, k == 0 ? 64 : 44);
        EXPECT_EQ(At(notes, 384 + 96 * k)[0].length, 12);
    }
    EXPECT_EQ(At(notes, 384 + 288)[0].velocity, 34);
    EXPECT_EQ(At(notes, 384 + 288 + 54).size(), 3u);
}

TEST_F(RhythmTest, DenseRhythmicTurnsItsInversionsAndHoldsTheEnd) {
    const Chords chords({{"CMPs", 384}, {"FMPs", 384}, {"GMPs", 384}});
    // Density 150 here.
    const std::vector<Note> notes = Run(chords, 10, 150);
    for (const Note& n : notes) {
        // Every key stays within 36..92.
        EXPECT_GE(n.key, 36);
        EXPECT_LE(n.key, 92);
    }
    // The first chord strikes on every beat, the inversion turning.
    std::set<int> lowest;
    for (int b = 0; b < 4; ++b) {
        const std::vector<Note> beat = At(notes, 96 * b);
        ASSERT_FALSE(beat.empty()) << b;
        // The lowest key of the beat's multiset; four different lowest keys mean the inversion
        // changed on every beat.
        lowest.insert(Keys(beat).begin().operator*());
    }
    EXPECT_EQ(lowest.size(), 4u);
    // The last chord: one held chord.
    std::vector<Note> last;
    for (const Note& n : notes)
        if (n.time >= 768) last.push_back(n);
    ASSERT_FALSE(last.empty());
    for (const Note& n : last) {
        EXPECT_EQ(n.time, 768);
        // The last chord holds once from 768 for 376, ending 8 ticks before its 384-tick end.
        EXPECT_EQ(n.length, 376);
    }
}

// Chords of odd lengths, a chord without a root, and bars.
Chords SweepChords() {
    // Lengths of 18 and 100 are no multiple of a beat, and the list mixes chords of one beat,
    // several beats and several bars.
    return Chords({{"CMPs", 384},
                   {"AmPs", 18},
                   {"FMPd", 100},
                   {"GMPs", 144},
                   {"NoCd", 192},
                   {"DmPd", 336},
                   {"CMPd", 768},
                   {"EmPs", 192},
                   {"AmPd", 288},
                   {"GMPd", 432},
                   {"CMPS", 96},
                   {"FMPS", 384}});
}

TEST_F(RhythmTest, EveryRhythmTypeKeepsTheTrackRules) {
    // Six one-bar labels spanning 2304 ticks; the melody is key 60 for 96 ticks, then key 64 for
    // 576.
    for (const char* label : {"AXXX", "AXXX", "BXXX", "BXXX", "AXXX", "CXXX"})
        labels_.AppendLabel(384, label);
    melody_.AppendNote(96, 60);
    melody_.AppendNote(576, 64);
    const Chords lists[] = {SweepChords(), Chords({{"CMPs", 384}})};
    // 24 types × 2 chord lists × 12 forms × 13 densities make 7488 runs.
    const int types[] = {5,  10, 15, 17, 18, 19, 20, 21, 23, 29, 31, 35,
                         36, 37, 38, 44, 50, 55, 56, 57, 58, 59, 60, 61};
    for (int type : types)
        for (const Chords& chords : lists)
            for (int form = 0; form < 12; ++form) {
                // Odd forms use the sub-harmony channel.
                const int channel = form % 2 ? kSubHarmonyChannel : kHarmonyChannel;
                // Forms 2, 3, 6, 7, 10 and 11 have no bass.
                WorkingStyle.voice[kPartBass] = form % 4 >= 2 ? kVoiceNotUsed : 33;
                // Forms that are multiples of 3 set voice 0 on the channel, the rest voice 25.
                WorkingStyle.voice[channel] = form % 3 ? 25 : 0;
                // Forms 6 to 11 use basic beat 3, and each of the three time signatures comes
                // round four times.
                WorkingStyle.basicBeat = form >= 6 ? 3 : 0;
                WorkingStyle.timeSignature = form % 3;
                WorkingStyle.setting716 = static_cast<std::uint16_t>(1 + form % 2);
                // The ending flag is on for forms 0, 5 and 10.
                rhythm::RhythmEndingFlag = form % 5 == 0;
                // The densities sit on and beside 60, 80, 100, 120 and 140, so both sides of each
                // such value are tried.
                for (int density : {40, 60, 61, 79, 80, 81, 100, 101, 119, 120, 139, 140, 160}) {
                    // A seed per form and density makes a failing run repeat exactly.
                    SeedRandomWith(form * 1000 + density);
                    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
                    GenerateHarmonyPattern(WorkingStyle, channel, track, type, 0, density, melody_, chords.List(),
                                           labels_, ShortestLeadingRest(TheComposition));
                    const std::string what = "type " + std::to_string(type) + " form " +
                                             std::to_string(form) + " density " +
                                             std::to_string(density);
                    // Stops at the first run that breaks a rule, so one failure is reported with
                    // its type, form and density instead of a flood from the runs after it.
                    if (!KeepsBackingRules(track, 1, channel, chords, what, 800)) return;
                }
            }
}

}  // namespace
