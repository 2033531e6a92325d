/*
 * Tests the part writer, which turns a NoteList of chords and (length, pitch) notes into a
 * PartTrack through RenderPartTrack, and the builders that add the melody, obbligato and
 * sub-melody tracks to a TrackList. Every test works on the shared globals TheComposition,
 * WorkingStyle and AppSettings, so the fixture saves, resets and restores them around each test.
 * Notes() and ExpectValid() read any written track back as absolute-time notes and check its
 * bytes. DrawPaths replaces the random source so that one loop can walk every branch an ornament
 * renderer can take on each slot length.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compose/chord_weights.h"
#include "compose/compose_info.h"
#include "compose/compose_track.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "compose/melody_pitch.h"
#include "compose/melody_stages.h"
#include "compose/part_effects.h"
#include "compose/part_writer.h"
#include "core/conversion_services.h"
#include "core/random_source.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "style/style_table.h"
#include "tests/compose/compose_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Gives parts 1, 4 and 5 the same plain melody settings: note length 3, keys 55 to 84, algorithm
// 6, voice 0, density 100, no octave shift. Tests then change only what they exercise.
class PartWriter : public compose_test::StyleFixture {
protected:
    void SetUp() override {
        StyleFixture::SetUp();
        ResetComposerState(TheComposition);
        testing_support::Sink().Clear();
        // Saved before StartAt2ndBar and the output type are overwritten, so TearDown can put back
        // what the test run started with.
        savedSettings_ = AppSettings;
        savedOutput_ = TheComposition.composer.outputType;
        AppSettings.StartAt2ndBar = 0;
        TheComposition.composer.outputType = 2;
        for (int part : {1, 4, 5}) {
            MelodySettings& m = WorkingStyle.melody[part];
            m = MelodySettings{};
            m.noteLength = 3;
            m.lowerLimit = 55;
            m.upperLimit = 84;
            m.algorithm = 6;
            WorkingStyle.voice[part] = 0;
            WorkingStyle.mix[part] = MixBlock{100, 64, 64, 64, 64, 64, 64, 64, 64, 0, 0, {}};
            WorkingStyle.density[part] = 100;
            WorkingStyle.octave[part] = 0;
        }
    }
    void TearDown() override {
        AppSettings = savedSettings_;
        TheComposition.composer.outputType = savedOutput_;
        // The obbligato test sets the stop request. If it were left set, later builds in the same
        // run would stop early.
        ComposeStopRequest = 0;
        TheComposition.info.Reset();
        TheComposition.info.ClearChords();
        TheComposition.info.blockCount = 0;
        ResetComposerState(TheComposition);
        StyleFixture::TearDown();
    }

private:
    AppSettingsRecord savedSettings_{};
    int savedOutput_ = 2;
};

// One sounding note at its absolute tick. The defaulted == lets EXPECT_EQ compare whole vectors of
// them.
struct Sounded {
    long long time;
    int pitch, length, velocity, channel;
    bool operator==(const Sounded&) const = default;
};

// Adds up the deltas into absolute times and keeps only notes with a velocity above 0, so rests
// and non-note events drop out. For example, deltas 0, 96, 0 give times 0, 96, 96.
std::vector<Sounded> Notes(const MidiTrackData& track) {
    std::vector<Sounded> notes;
    long long t = 0;
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        t += e->delta;
        if (e->IsNoteWithLength() && e->velocity > 0)
            notes.push_back({t, e->note, e->length, e->velocity, e->channel});
    }
    return notes;
}

// Every event a valid message: data bytes 0..127, no negative delta or
// length, a sounding note with a velocity of 1..127.
void ExpectValid(const MidiTrackData& track) {
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        ASSERT_GE(e->delta, 0);
        if (e->IsNoteWithLength()) {
            ASSERT_GE(e->length, 0);
            ASSERT_TRUE(e->note >= 0 && e->note <= 127);
            ASSERT_TRUE(e->velocity >= 0 && e->velocity <= 127);
        } else if (e->kind == event_kind::kControlChange) {
            ASSERT_TRUE(e->subtype >= 0 && e->subtype <= 127);
            ASSERT_TRUE(e->value >= 0 && e->value <= 127) << e->subtype << " " << e->value;
        }
    }
}

// Puts one CMPS chord ahead of the notes. A pitch of 0 is written as a rest.
void FillList(NoteList& list, const std::vector<std::pair<int, int>>& notes) {
    ChordRecord chord = compose_test::Chord("CMPS");
    list.AppendChord(&chord);
    for (const auto& [length, pitch] : notes)
        list.AppendNote(length, pitch);
}

// Counts the message boxes recorded by the test sink whose text contains the given piece, one per
// box however often the piece occurs in it.
int Boxes(const std::string& text) {
    int n = 0;
    for (const std::string& box : testing_support::Sink().Texts())
        n += box.find(text) != std::string::npos;
    return n;
}

// With ornament 2, each 48-tick note becomes four 12-tick pieces of 9 ticks that alternate between
// pitch-1 and pitch, so {48, 62} at tick 96 sounds 61, 62, 61, 62 at 96, 108, 120, 132. Other
// notes play their length less 3 ticks, rests write nothing, and only the final entry drops from
// velocity 64 to 48.
TEST_F(PartWriter, CrazyTrillTouchesOnlyEighthNotesAndTheLastNoteIsSofter) {
    const std::vector<std::pair<int, int>> notes = {{96, 60},  {48, 62}, {24, 64}, {0, 0},  {48, 0},
                                                    {192, 67}, {48, 65}, {72, 64}, {96, 60}};
    NoteList list;
    FillList(list, notes);
    WorkingStyle.melody[kPartMelody].ornament = 2;
    PartTrack track;
    SeedRandomWith(1);
    RenderPartTrack(TheComposition, list, track, kPartKindMelody);
    // RenderPartTrack empties the list it writes, so a test that renders again must refill it.
    EXPECT_EQ(list.Count(), 0);  // cleared once written
    const std::vector<Sounded> got = Notes(track);

    std::vector<Sounded> expected;
    long long t = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto [length, pitch] = notes[i];
        const int v = i + 1 == notes.size() ? 48 : 64;
        if (pitch == 0) {
        } else if (length == 48) {
            for (int k = 0; k < 4; ++k)
                expected.push_back({t + 12 * k, k % 2 ? pitch : pitch - 1, 9, v, 1});
        } else {
            expected.push_back({t, pitch, length - 3, v, 1});
        }
        t += length;
    }
    EXPECT_EQ(got, expected);
}

// A note longer than 384 ticks sounds again every 384 ticks. The 1000-tick note starts at 96, 480
// and 864. After it and the 432-tick rest, the 408-tick note starts at 96+1000+432 = 1528 and
// again at 1912, and the last note falls at 1528+408 = 1936.
TEST_F(PartWriter, LongNotesSoundOnInPiecesAndTheRestOfThePartIsKept) {
    NoteList list;
    FillList(list, {{96, 60}, {1000, 64}, {432, 0}, {408, 67}, {96, 72}});
    PartTrack track;
    RenderPartTrack(TheComposition, list, track, kPartKindMelody);
    EXPECT_EQ(Boxes("melody note length error!"), 0);
    const std::vector<Sounded> got = Notes(track);
    std::vector<long long> times;
    std::vector<int> pitches;
    for (const Sounded& n : got) {
        times.push_back(n.time);
        pitches.push_back(n.pitch);
        EXPECT_LE(n.length, 384);
    }
    EXPECT_EQ(pitches, (std::vector<int>{60, 64, 64, 64, 67, 67, 72}));
    EXPECT_EQ(times, (std::vector<long long>{0, 96, 480, 864, 1528, 1912, 1936}));
}

// Every ornament over every note length and basic beat (triplet runs leave
// notes of a few ticks at a chord's end): an ornament that does not fit its
// note must not write an event before its predecessor or a note of no length.
TEST_F(PartWriter, EveryOrnamentNoteLengthAndBeatWritesValidEventsInsideThePart) {
    // The total chord length is 384+384+768+384+192 = 2112 ticks, and no rendered note may start
    // at or after it.
    NoteList chords, melody;
    std::vector<std::pair<std::string, int>> codes = {
        {"CMPS", 384}, {"AmPs", 384}, {"FMPS", 768}, {"GMPs", 384}, {"CMPS", 192}};
    int shortNotes = 0;
    for (int beat : {0, 1, 3}) {
        WorkingStyle.basicBeat = beat;
        for (int noteLength = 1; noteLength <= 10; ++noteLength) {
            for (int ornament = 0; ornament <= 20; ++ornament) {
                for (int seed = 1; seed <= 2; ++seed) {
                    // Rotates the part kind over 1, 4, 5 and 6, so each render also checks that
                    // notes land on the channel equal to the kind. For example, ornament 3 with
                    // seed 1 picks index 0, which is kind 1.
                    const int kind = std::vector<int>{1, 4, 5, 6}[(ornament + seed) % 4];
                    chords.Clear();
                    long long total = 0;
                    for (const auto& [code, length] : codes) {
                        ChordRecord chord(TheComposition.style, compose_test::Entry(code, length),
                                          "00", TheComposition.fixedBassPitch);
                        chords.AppendChord(&chord);
                        total += length;
                    }
                    // The melody is generated with no ornament. The ornament under test is applied
                    // only later, at render time.
                    WorkingStyle.melody[kPartMelody].ornament = 0;
                    WorkingStyle.melody[kPartMelody].noteLength = noteLength;
                    SeedRandomWith(seed * 100 + ornament + 7 * noteLength + beat);
                    GenerateMelodyPart(TheComposition.style, TheComposition.composer, kPartMelody,
                                       chords, melody, TheComposition.fixedBassPitch);
                    for (int i = 0; i < melody.Count(); ++i) {
                        const NoteEvent& e = *melody.Event(i);
                        // Counts generated notes shorter than 13 ticks. The EXPECT_GT after the
                        // loops proves that the generator reached such notes at least once.
                        shortNotes += e.kind == note_kind::kNote && e.length < 13;
                    }
                    WorkingStyle.melody[kPartMelody].ornament = ornament;
                    WorkingStyle.melody[kPartMelody].effect = 0;
                    PartTrack track;
                    RenderPartTrack(TheComposition, melody, track, kind);
                    SCOPED_TRACE(testing::Message() << "beat " << beat << " length " << noteLength
                                                    << " ornament " << ornament);
                    ASSERT_NO_FATAL_FAILURE(ExpectValid(track));
                    for (const Sounded& n : Notes(track)) {
                        ASSERT_EQ(n.channel, kind);
                        ASSERT_GE(n.length, 1);
                        ASSERT_LT(n.time, total);
                        // Kinds 9 and 12 are the melody's special effects.
                        if (ornament != 9 && ornament != 12) {
                            ASSERT_GE(n.pitch, 40);
                        }
                    }
                }
            }
        }
    }
    // The table reaches the short notes the ornaments must fit, though
    // rarely; every length up to a sixteenth is also tried on its own.
    EXPECT_GT(shortNotes, 0);
    // Each length from 0 to 24 is followed by a 96-tick note, so total = (0+…+24) + 25×96 = 300 +
    // 2400 = 2700. This includes a note of no length at all.
    for (int ornament = 0; ornament <= 20; ++ornament) {
        for (int seed = 1; seed <= 12; ++seed) {
            std::vector<std::pair<int, int>> notes;
            long long total = 0;
            for (int length = 0; length <= 24; ++length) {
                notes.push_back({length, 60 + length % 12});
                notes.push_back({96, 64});
                total += length + 96;
            }
            NoteList list;
            FillList(list, notes);
            WorkingStyle.melody[kPartMelody].ornament = ornament;
            SeedRandomWith(seed);
            PartTrack track;
            RenderPartTrack(TheComposition, list, track, kPartKindMelody);
            SCOPED_TRACE(testing::Message() << "ornament " << ornament << " seed " << seed);
            ASSERT_NO_FATAL_FAILURE(ExpectValid(track));
            for (const Sounded& n : Notes(track)) {
                ASSERT_GE(n.length, 1);
                ASSERT_LT(n.time, total);
            }
        }
    }
    // None of the renders above may have raised a box containing this text.
    EXPECT_EQ(Boxes("abbelimenti"), 0);
}

// Steers the random draws down every path: the k-th of a render's first
// draws takes its k-th choice (its lowest values, and the highest), later
// draws their lowest value. Next() moves on to the path after.
class DrawPaths {
public:
    // Only the first kDepth draws branch. Each draw offers at most four values: lo, lo+1, lo+2 and
    // finally hi. For example, Pick(0, 9) gives 0, 1, 2, then 9. Pick(5, 6) gives 5, then 6.
    // Pick(3, 3) has a span of 1, so choice 0 already returns hi, which is 3.
    int Pick(int lo, int hi) {
        const std::size_t k = next_++;
        if (k >= kDepth) return lo;
        // The choice list grows by one entry only when a render draws deeper than any earlier
        // path. A smaller k reuses the stored choice for that depth.
        if (k == choice_.size()) choice_.push_back(0);
        // The span is recorded again on every draw, because the same depth can see a different
        // range on a different path.
        span_.resize(choice_.size());
        span_[k] = std::min(hi - lo + 1, 4);
        return choice_[k] == span_[k] - 1 ? hi : lo + choice_[k];
    }
    // First drops the choices deeper than the draws the last render actually made. Then it counts
    // like an odometer: it steps the deepest choice and, when that passes its span, pops it and
    // carries to the one above. On false both lists are empty, so the next do-loop starts again
    // from all-lowest values.
    bool Next() {
        choice_.resize(std::min(next_, choice_.size()));
        span_.resize(choice_.size());
        next_ = 0;
        for (; !choice_.empty(); choice_.pop_back(), span_.pop_back())
            if (++choice_.back() < span_.back()) return true;
        return false;
    }

private:
    // Caps the branching at 4^6 paths per render. Later draws always take their lowest value.
    static constexpr std::size_t kDepth = 6;
    std::vector<int> choice_, span_;
    std::size_t next_ = 0;
};

// Every branch of every ornament on every slot length: each sounding note
// lasts at least a tick and ends inside the slot, and the next event falls
// at the slot's end.
TEST_F(PartWriter, EveryOrnamentBranchFitsEverySlotLength) {
    // Slot lengths 0 to 100 cover the short slots, and 128, 144, 192 and 384 cover longer ones.
    std::vector<int> slots{128, 144, 192, 384};
    for (int length = 0; length <= 100; ++length)
        slots.push_back(length);
    DrawPaths paths;
    // While steered is alive, every random draw goes to paths.Pick.
    RandomSource scripted([&](int lo, int hi) { return paths.Pick(lo, hi); });
    ScopedRandomSource steered(scripted);
    OrnamentPlace place(TheComposition.composer, TheComposition.style);
    place.chord = compose_test::Chord("CMPS");
    GetChordScaleWeights(WorkingStyle, "CMPS", place.weights);
    place.partTime = 384;
    place.eventIndex = 60;
    place.afterRest = true;
    for (int kind = 0; kind <= 20; ++kind) {
        for (int slot : slots) {
            for (int pitch : {60, 62, 63, 67}) {
                do {
                    PartTrack track;
                    place.track = &track;
                    // Cleared before each render so that every path starts from the same composer
                    // state.
                    TheComposition.composer.BluesRunning = false;
                    // The renderer returns the delta of the event after its own. Together with the
                    // deltas it wrote, that delta must add up to the slot exactly, as checked
                    // below.
                    const int next = RendererOfKind(kind)(0, pitch, slot, 64, place);
                    SCOPED_TRACE(testing::Message()
                                 << "ornament " << kind << " slot " << slot << " pitch " << pitch);
                    ASSERT_NO_FATAL_FAILURE(ExpectValid(track));
                    long long at = 0;
                    for (const MidiEvent* e : track.Events()) {
                        at += e->delta;
                        // Velocity-0 notes are rests. They are skipped, and only their deltas
                        // count.
                        if (!e->IsNoteWithLength() || e->velocity == 0) continue;  // a rest
                        ASSERT_GE(e->length, 1);
                        ASSERT_LE(at + e->length, slot);
                    }
                    ASSERT_EQ(at + next, slot);
                } while (paths.Next());
            }
        }
    }
}

// With a delay of 12, BuildMelodyTrack writes two tracks. The first is the copy, on channel 10, 12
// ticks late and panned to max(pan-40, 0). The second has pan (pan+40) % 128. So pan 20 gives 0
// and 60, pan 64 gives 24 and 104, and pan 120 gives 80 and 32.
TEST_F(PartWriter, DelayedCopyPansToTheOtherSideWithinADataByte) {
    for (int pan : {20, 64, 120}) {
        WorkingStyle.mix[kPartMelody].delay = 12;
        WorkingStyle.mix[kPartMelody].panpot = static_cast<std::uint8_t>(pan);
        NoteList list;
        FillList(list, {{96, 60}, {96, 64}});
        TrackList tracks;
        int count = 0;
        BuildMelodyTrack(TheComposition, list, tracks, count);
        ASSERT_EQ(count, 2);
        ASSERT_EQ(tracks.size(), 2u);
        auto pans = [](const MidiTrackData& t) {
            std::vector<int> v;
            for (int i = 0; i < t.EventCount(); ++i)
                if (t.Event(i)->kind == event_kind::kControlChange && t.Event(i)->subtype == 10)
                    v.push_back(t.Event(i)->value);
            return v;
        };
        const std::vector<int> copyPans = pans(*tracks[0]);
        const std::vector<int> pans1 = pans(*tracks[1]);
        ASSERT_FALSE(copyPans.empty());
        for (int v : copyPans)
            EXPECT_EQ(v, std::max(pan - 40, 0));
        for (int v : pans1)
            EXPECT_EQ(v, (pan + 40) % 128);
        ExpectValid(*tracks[0]);
        const auto copied = Notes(*tracks[0]);
        const auto plain = Notes(*tracks[1]);
        ASSERT_EQ(copied.size(), plain.size());
        EXPECT_EQ(copied[0].channel, 10);
        EXPECT_EQ(copied[0].time, plain[0].time + 12);
        // The copy carries the mark the editor knows its delay tracks by.
        EXPECT_TRUE(IsDelayTrack(*tracks[0], 10));
        EXPECT_FALSE(IsDelayTrack(*tracks[1], 1));
        // The TrackList holds raw pointers, and the caller deletes them.
        for (ComposeTrackData* t : tracks)
            delete t;
    }
}

// A one-block tune of four chords played twice.
void LayOutSmallTune() {
    // Fills both the block's chord list and the composition's chord list with the same four
    // 384-tick chords. Two sequence entries of equal value then play the block twice.
    TheComposition.info.Reset();
    TheComposition.info.ClearChords();
    TheComposition.info.blockCount = 1;
    NoteList& block = *TheComposition.info.blockChords[0];
    block.Clear();
    for (const char* code : {"CMPS", "AmPs", "FMPS", "GMPs"}) {
        ChordRecord chord(TheComposition.style, compose_test::Entry(code, 384), "00",
                          TheComposition.fixedBassPitch);
        block.AppendChord(&chord);
        TheComposition.info.AddChord(TheComposition.style, compose_test::Entry(code, 384), 0,
                                     TheComposition.fixedBassPitch);
    }
    TheComposition.info.blockSequence[0] = 1;
    TheComposition.info.blockSequence[1] = 1;
    TheComposition.info.blockSequenceLength = 2;
}

// Each builder renders with its own settings but must leave the melody's ornament kind at 4 when
// it returns. Octave -1 with the upper limit of 84 keeps every obbligato key at 72 or below.
TEST_F(PartWriter, ObbligatoAndSubMelodyKeepTheOrnamentKindAndTheirOwnChannels) {
    LayOutSmallTune();
    WorkingStyle.melody[kPartMelody].ornament = 4;
    WorkingStyle.octave[kPartObbligato] = -1;
    WorkingStyle.subMelodyMethod = 0;
    WorkingStyle.table17544[2] = 0;
    NoteList conductor;
    TrackList tracks;
    int count = 0;
    SeedRandomWith(8);
    BuildObbligatoTrack(TheComposition, conductor, tracks, count);
    EXPECT_EQ(WorkingStyle.melody[kPartMelody].ornament, 4);
    BuildSubMelodyTrack(TheComposition, tracks, count);
    EXPECT_EQ(WorkingStyle.melody[kPartMelody].ornament, 4);
    ASSERT_EQ(count, 2);
    const auto obbligato = Notes(*tracks[0]);
    const auto sub = Notes(*tracks[1]);
    ASSERT_FALSE(obbligato.empty());
    ASSERT_FALSE(sub.empty());
    for (const Sounded& n : obbligato) {
        EXPECT_EQ(n.channel, 4);
        EXPECT_LE(n.pitch, 84 - 12);  // an octave down
    }
    for (const Sounded& n : sub)
        EXPECT_EQ(n.channel, 5);

    // A stop request, and parts not used: the kind is still restored.
    ComposeStopRequest = 1;
    BuildObbligatoTrack(TheComposition, conductor, tracks, count);
    EXPECT_EQ(WorkingStyle.melody[kPartMelody].ornament, 4);
    WorkingStyle.voice[kPartObbligato] = kVoiceNotUsed;
    WorkingStyle.voice[5] = kVoiceNotUsed;
    BuildObbligatoTrack(TheComposition, conductor, tracks, count);
    BuildSubMelodyTrack(TheComposition, tracks, count);
    EXPECT_EQ(WorkingStyle.melody[kPartMelody].ornament, 4);
    // The two earlier tracks plus at most one from these stopped or unused builds.
    EXPECT_LE(count, 3);
    for (ComposeTrackData* t : tracks)
        delete t;
}

// Six 288-tick chords are added after the four 384-tick ones. For every chord, its pulse notes
// (key 60 or rest 0, each at most 48 ticks) must add up to the chord's length. Seed 4 gives the
// first 384-tick chord eight 48-tick entries, sounding on the first, third and fifth.
TEST_F(PartWriter, RhythmicPulseFillsEveryChordOnItsRows) {
    LayOutSmallTune();
    for (int i = 0; i < 6; ++i)
        TheComposition.info.AddChord(TheComposition.style, compose_test::Entry("CMPS", 288), 0,
                                     TheComposition.fixedBassPitch);
    NoteList list;
    SeedRandomWith(4);
    RhythmicPulseList(TheComposition.style, TheComposition.info, list);
    std::vector<int> sums, lengths;
    std::vector<int> firstChordRow;
    for (int i = 0; i < list.Count(); ++i) {
        const NoteEvent& e = *list.Event(i);
        if (e.kind == note_kind::kChord) {
            sums.push_back(0);
            lengths.push_back(e.length);
            continue;
        }
        EXPECT_TRUE(e.value == 0 || e.value == 60);
        EXPECT_LE(e.length, 48);
        sums.back() += e.length;
        if (sums.size() == 1) firstChordRow.push_back(e.value ? 1 : 0);
    }
    EXPECT_EQ(sums, lengths);
    EXPECT_EQ(firstChordRow, (std::vector<int>{1, 0, 1, 0, 1, 0, 0, 0}));
}

// Kind 3 is not a known part kind. It raises exactly one box with this text and writes no event at
// all.
TEST_F(PartWriter, UnknownPartKindIsReportedAndWritesNothing) {
    NoteList list;
    FillList(list, {{96, 60}});
    PartTrack track;
    RenderPartTrack(TheComposition, list, track, 3);
    EXPECT_EQ(Boxes("track information error!"), 1);
    EXPECT_EQ(track.EventCount(), 0);
}

}  // namespace

// Across 8 seeds, ornaments 11 and 19 must add notes beyond the 24 written ones in an ordinary
// run, and add none while a conversion runs. The conversion flag and output type are put back by
// hand at the end.
TEST_F(PartWriter, LeadInOrnamentsArePlainInAHandsetConversion) {
    // Rests before long notes and 192/96-tick notes: where the jump (19) and
    // pops (11) ornaments add lead-in notes in an ordinary run.
    NoteList list;
    std::vector<std::pair<int, int>> notes;
    for (int i = 0; i < 24; ++i) {
        notes.push_back({96, 0});
        notes.push_back({i % 2 ? 192 : 96, 67 + i % 5});
    }
    const int sounding = 24;
    const int savedType = TheComposition.composer.outputType;
    for (int ornament : {11, 19}) {
        for (bool conversion : {false, true}) {
            TheComposition.conversionRunning = conversion ? 1 : 0;
            TheComposition.composer.outputType = 3;  // a sequenced handset format
            int extra = 0;
            for (int seed = 1; seed <= 8; ++seed) {
                SeedRandomWith(seed);
                WorkingStyle.melody[kPartMelody].ornament = ornament;
                WorkingStyle.melody[kPartMelody].effect = 0;
                PartTrack track;
                // Refilled on every seed, because the previous render emptied the list.
                FillList(list, notes);  // the writer empties the list
                RenderPartTrack(TheComposition, list, track, kPartKindMelody);
                // Counts how many notes the ornament added beyond the 24 sounding notes of the
                // input.
                extra += static_cast<int>(Notes(track).size()) - sounding;
            }
            if (conversion) {
                EXPECT_EQ(extra, 0) << ornament;
            } else {
                EXPECT_GT(extra, 0) << ornament;
            }
        }
    }
    TheComposition.conversionRunning = 0;
    TheComposition.composer.outputType = savedType;
}
