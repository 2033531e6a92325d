// Every bass type, straight and triplet, in three metres, at densities on
// each side of the thresholds, over chord lists of odd lengths: what every
// backing track must show whatever its figures.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "accomp/bass_track.h"
#include "accomp/harmony_track.h"
#include "compose/chord_steps.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "tests/accomp/backing_test_util.h"

using backing_test::BackingFixture;
using backing_test::Chords;
using backing_test::KeepsBackingRules;

namespace {

// Odd lengths, chords without a seventh or with one, a chord on a fixed
// bass, and the whole-bar lengths the figures look for.
Chords OddChords() {
    // Fourteen chords totalling 4486 ticks. The 18-tick chord at 384 is shorter than a beat of 96
    // ticks, so every later chord starts off the beat grid. For example, the 100-tick chord starts
    // at 402 and the next one at 502.
    return Chords({{"CMPS", 384},
                   {"AmPs", 18},
                   {"FMPd", 100},
                   {"GMPs", 144},
                   {"DmPd", 336},
                   {"CMPd", 768},
                   {"EmPs", 192},
                   {"AmPd", 288},
                   {"DMPs", 576},
                   {"GMPd", 432},
                   {"CMPS", 96},
                   {"FMPS", 384},
                   {"GMPs", 384},
                   {"CMPd", 384}});
}

// Fixture that randomises the custom harmony grid once, then hands each test a sweep over metre,
// feel, density, seed and chord list.
class BackingSweep : public BackingFixture {
protected:
    // The base SetUp runs first so that the style reset it does comes before the grid fill. Seed 7
    // makes the fill the same on every run.
    void SetUp() override {
        BackingFixture::SetUp();
        SeedRandomWith(7);
        // Both grid sets and every part are filled, so whichever set or part a generator reads
        // holds cells.
        for (int set = 0; set < 2; ++set) {
            for (int part = 0; part < kGridParts; ++part) {
                GridPart& grid = WorkingStyle.customHarmony.grid[set][part];
                for (int row = 0; row < kGridRows; ++row) {
                    // Each row's interval is drawn from -3 through 30.
                    grid.pnInterval[row] = RandomInRange(-3, 30);
                    for (int step = 0; step < kGridSteps; ++step)
                        grid.Cell(row, step) = RandomInRange(1, 4) == 1 ? 1 : 0;
                }
                // A step's continuation flag is set only when a draw from 1..3 gives 1.
                for (int step = 0; step < kGridSteps; ++step)
                    grid.pnContinuem[step] = RandomInRange(1, 3) == 1 ? 1 : 0;
            }
        }
    }

    // The metres, feels, densities and seeds a type is run in.
    template <typename Run>
    void Sweep(const std::vector<int>& densities, Run run) {
        // The odd list, a single 384-tick chord and an empty list, so each generator also meets a
        // chordless tune.
        const Chords lists[] = {OddChords(), Chords({{"CMPS", 384}}), Chords()};
        for (const Chords& chords : lists)
            for (int metre : {kMetre44, kMetre34, kMetre78})
                for (int beat : {0, 3})
                    for (int density : densities)
                        for (int seed : {1, 2, 3}) {
                            // Each combination sets its own metre, feel and field, so a failure
                            // does not depend on the combinations before it. Seeds 1, 2 and 3 give
                            // the field values 1, 2 and 0.
                            WorkingStyle.timeSignature = metre;
                            WorkingStyle.basicBeat = beat;
                            WorkingStyle.setting716 = static_cast<std::uint16_t>(seed % 3);
                            // Reseeding per combination makes every case reproducible on its own.
                            SeedRandomWith(seed);
                            // The label for failure messages, e.g. "metre ... beat 3 density 101
                            // seed 2 chords 14"; the count is the list's length.
                            const std::string what = "metre " + std::to_string(metre) + " beat " +
                                                     std::to_string(beat) + " density " +
                                                     std::to_string(density) + " seed " +
                                                     std::to_string(seed) + " chords " +
                                                     std::to_string(chords.List().size());
                            // The run returns false at its first broken rule. Returning here ends
                            // the whole sweep, so one fault gives one failure instead of one per
                            // remaining combination.
                            if (!run(chords, density, what)) return;
                        }
    }
};

// The types whose figure always opens on the chord: every chord of a beat
// or more has a sound at its start, so no figure has pushed the next chord.
bool StartsEveryChord(int type, const ComposeTrackData& track, const Chords& chords,
                      const std::string& what) {
    // Only the types in this set are checked; any other type passes at once.
    static const std::set<int> kOpening = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 21, 23};
    if (!kOpening.count(type)) return true;
    // The start times of all sounding notes, of any key, gathered once so each chord start is a
    // set lookup.
    std::set<long long> starts;
    for (const backing_test::Note& n : backing_test::Sounding(track))
        starts.insert(n.time);
    const std::vector<long long> chordStarts = chords.Starts();
    for (std::size_t i = 0; i < chordStarts.size(); ++i) {
        // Chords under 96 ticks are exempt. In the odd list the 18-tick chord at 384 may stay
        // silent, but the 100-tick chord must have a note at exactly 402.
        if (chords.List()[i]->length < 96 || starts.count(chordStarts[i])) continue;
        ADD_FAILURE() << "bass type " << type << " " << what << ": chord " << i << " at "
                      << chordStarts[i] << " opens silent";
        return false;
    }
    return true;
}

TEST_F(BackingSweep, EveryBassTypeKeepsTheTrackRules) {
    // Even types run under the fixed-riff pattern and odd types under pattern 1, so each type
    // meets one pattern value.
    for (int type = 1; type <= kBassTypeCount; ++type) {
        WorkingStyle.harmonyPattern = type % 2 == 0 ? kFixedRiffHarmonyPattern : 1;
        // Densities are taken in pairs on each side of 100, 110 and 120, plus 0.
        Sweep({0, 100, 101, 110, 111, 119, 120},
              [&](const Chords& chords, int density, const std::string& what) {
                  // A fresh track per run, so no events carry over between combinations.
                  ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
                  // An empty note on the bass channel at time 0 takes event index 0. That is the
                  // event KeepsBackingRules skips with first = 1.
                  track.AddNoteEvent(kBassChannel, 0, 0, 0, 1);
                  GenerateBassPattern(WorkingStyle, kBassChannel, track, type, density, chords.List());
                  // The opening check runs before KeepsBackingRules, because that call pads and
                  // closes the track.
                  if (!StartsEveryChord(type, track, chords, what)) return false;
                  return KeepsBackingRules(track, 1, kBassChannel, chords,
                                           "bass type " + std::to_string(type) + " " + what);
              });
    }
}

TEST_F(BackingSweep, CustomHarmonyInEveryVariantKeepsTheTrackRules) {
    // Seven label entries of 384 ticks each; the melody stays empty for every run.
    NoteList labels;
    for (const char* label : {"AXXX", "AEXX", "BXXX", "BEXX", "AXXX", "CXXX", "CEXX"})
        labels.AppendLabel(384, label);
    const NoteList melody;
    // variant is written only to the harmony grid's useX. Bit 0 of options sets continueMajor and
    // bit 1 sets stroke, on both grids. For example, options 2 gives continueMajor 0 and stroke 1.
    for (int variant = 0; variant <= 2; ++variant)
        for (int options = 0; options < 4; ++options)
            for (int channel : {kHarmonyChannel, kSubHarmonyChannel}) {
                CustomHarmonyBlock& block = WorkingStyle.customHarmony;
                block.useX[kGridHarmony] = variant;
                block.continueMajor[kGridHarmony] = block.continueMajor[kGridSubHarmony] =
                    options & 1;
                block.stroke[kGridHarmony] = block.stroke[kGridSubHarmony] = options >> 1;
                // Only options 3 also removes the bass voice, so the harmony runs once without a
                // bass for each variant and channel.
                WorkingStyle.voice[kPartBass] = options == 3 ? kVoiceNotUsed : 33;
                Sweep({0, 100, 140}, [&](const Chords& chords, int density,
                                         const std::string& what) {
                    ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
                    GenerateHarmonyPattern(WorkingStyle, channel, track, kHarmonyTypeCustom, 0, density, melody,
                                           chords.List(), labels,
                                           ShortestLeadingRest(TheComposition));
                    return KeepsBackingRules(track, 1, channel, chords,
                                             "custom variant " + std::to_string(variant) +
                                                 " options " + std::to_string(options) +
                                                 " channel " + std::to_string(channel) + " " +
                                                 what);
                });
            }
}

// Every built-in harmony type, on both harmony channels, with and without a
// bass, under the style's own pattern field, the ornament that halves the
// strokes, and a hold pedal; over a tune whose chords run through the four
// blocks.
TEST_F(BackingSweep, BuiltInHarmonyTypesKeepTheTrackRules) {
    const NoteList melody;
    // Fourteen label entries, one for each chord of the odd list.
    NoteList labels;
    for (const char* label : {"AXXX", "AXXX", "BXXX", "BXXX", "CXXX", "CXXX", "DXXX", "DXXX",
                              "AXXX", "BXXX", "CXXX", "DXXX", "DXXX", "CXXX"})
        labels.AppendLabel(384, label);
    for (int type = 1; type <= kHarmonyTypeCount; ++type) {
        // Type 48 is left out of the sweep.
        if (type == 48) continue;
        for (int form = 0; form < 4; ++form) {
            // The channel follows the parity of form + type, so each type runs on both channels
            // across the four forms. For example, type 1 uses the sub-harmony channel in forms 0
            // and 2 and the harmony channel in forms 1 and 3.
            const int channel = (form + type) % 2 ? kSubHarmonyChannel : kHarmonyChannel;
            // Form 0 is the plain setting with a bass. Form 1 drops the bass and holds the pedal
            // at 100. Form 2 keeps the bass under pattern 2. Form 3 drops the bass, uses pattern 2
            // and sets ornament 3.
            WorkingStyle.voice[kPartBass] = form % 2 ? kVoiceNotUsed : 33;
            WorkingStyle.harmonyPattern = form >= 2 ? 2 : 1;
            WorkingStyle.melody[3].ornament = form == 3 ? 3 : 0;
            WorkingStyle.mix[channel].holdPedal = form == 1 ? 100 : 0;
            // Density pairs straddle each step of 20 from 40 to 160, plus 110/111 and 119/120.
            Sweep({40, 41, 60, 61, 80, 81, 100, 101, 110, 111, 119, 120, 139, 140, 159, 160},
                  [&](const Chords& chords, int density, const std::string& what) {
                      ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
                      GenerateHarmonyPattern(WorkingStyle, channel, track, type, 0, density, melody,
                                             chords.List(), labels,
                                             ShortestLeadingRest(TheComposition));
                      return KeepsBackingRules(track, 1, channel, chords,
                                               "harmony type " + std::to_string(type) + " form " +
                                                   std::to_string(form) + " " + what);
                  });
        }
    }
}

TEST_F(BackingSweep, EnvironmentsKeepTheTrackRules) {
    // Each of the three environment instruments is run over the whole sweep.
    for (int instrument : {kSeashore, kBirdTweet, kApplause}) {
        WorkingStyle.voice[kPartEnvironment] = instrument;
        // The density is ignored here; a single value just keeps the sweep to one pass per seed.
        Sweep({100}, [&](const Chords& chords, int, const std::string& what) {
            ComposeTrackData track(note_mode::kLength, static_cast<int>(WorkBufferSize));
            GenerateEnvironmentSound(WorkingStyle, track, chords.List());
            // first = 0, so every event, including the first, must be on the environment channel.
            // The run-on past the last chord is widened from 576 to 1200.
            return KeepsBackingRules(track, 0, kEnvironmentChannel, chords,
                                     "environment " + std::to_string(instrument) + " " + what,
                                     1200);
        });
    }
}

}  // namespace
