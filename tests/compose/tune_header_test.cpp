/*
 * Tests how the header track and chord names are built from the shared global composition: chord
 * codes become display names with on-bass suffixes, the header gets fixed meta events, markers at
 * each chord's start and key signatures that follow the key-change shifts, and a whole composed
 * tune can be reproduced from its seed. The fixture saves the app settings and output type, turns
 * chord writing on and clears both key-change marks; TearDown restores them so later tests see the
 * original globals. Boxes reads the message sink and Metas turns a track's deltas into absolute
 * times.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compose/chord_progression.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/melody_stages.h"
#include "compose/part_writer.h"
#include "compose/tune_header.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "tests/compose/progression_test_util.h"
#include "tests/support/test_support.h"

namespace {

class TuneHeader : public compose_test::ProgressionFixture {
protected:
    // The composer state and the message sink are reset before anything else, so chords, key
    // changes or reports left by an earlier test do not carry over.
    void SetUp() override {
        ProgressionFixture::SetUp();
        ResetComposerState(TheComposition);
        testing_support::Sink().Clear();
        savedSettings_ = AppSettings;
        savedOutput_ = TheComposition.composer.outputType;
        AppSettings.StartAt2ndBar = 0;
        AppSettings.WriteChords = 1;
        AppSettings.SoundGenerator = 0;
        TheComposition.composer.outputType = 2;
        // With both marks at zero, no key-change signature is expected in the header unless a test
        // sets a mark itself.
        TheComposition.keyChanges.mark[0] = TheComposition.keyChanges.mark[1] = 0;
    }
    void TearDown() override {
        AppSettings = savedSettings_;
        TheComposition.composer.outputType = savedOutput_;
        TheComposition.keyChanges.mark[0] = TheComposition.keyChanges.mark[1] = 0;
        ResetComposerState(TheComposition);
        ProgressionFixture::TearDown();
    }

private:
    AppSettingsRecord savedSettings_{};
    int savedOutput_ = 2;
};

// Counts sink texts that contain the given text; each text counts at most once, however often it
// appears in it.
int Boxes(const std::string& text) {
    int n = 0;
    for (const std::string& box : testing_support::Sink().Texts())
        n += box.find(text) != std::string::npos;
    return n;
}

struct Meta {
    long long time;
    int type;
    std::string data;
};

// Every event's delta is added to the running time, not just the deltas of meta events, so the
// times are absolute ticks. The data is copied by DataLength, so embedded or trailing NUL bytes
// are kept.
std::vector<Meta> Metas(const MidiTrackData& track) {
    std::vector<Meta> out;
    long long t = 0;
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        t += e->delta;
        if (e->kind == event_kind::kMeta)
            out.push_back({t, e->subtype,
                           std::string(reinterpret_cast<const char*>(e->GetData()),
                                       static_cast<std::size_t>(e->DataLength()))});
    }
    return out;
}

TEST_F(TuneHeader, ChordNames) {
    auto name = [](const char* code) { return ChordCodeToName(code); };
    EXPECT_EQ(name("CMPS"), "C M7");
    EXPECT_EQ(name("CMPs"), "C 7");
    EXPECT_EQ(name("AmPs"), "Am 7");
    EXPECT_EQ(name("bmds"), "Bbdim 7");
    EXPECT_EQ(name("NoCd"), "N/C");
    EXPECT_EQ(name("eMPx"), "Eb ");
    // Longer than the eight bytes the name once had.
    EXPECT_EQ(name("bmdS"), "Bbdim M7");
    EXPECT_EQ(name("bMAS"), "Bbaug M7");
    // The sink was cleared in SetUp, so zero means neither flat-root name above raised the report.
    EXPECT_EQ(Boxes("Diminish chord error!"), 0);
    // "dim" after a natural root without "m" keeps the root, with the report.
    EXPECT_EQ(name("CMdS"), "Cdim M7");
    EXPECT_EQ(Boxes("Diminish chord error!"), 1);

    std::string g = name("GMPs");
    // The offset is counted from C, not from the chord root: 7 + 4 = 11 names B.
    AppendOnBass(g, 7 + 4);
    EXPECT_EQ(g, "G 7onB");
    std::string c = "C";
    // A negative offset appends nothing.
    AppendOnBass(c, -3);
    EXPECT_EQ(c, "C");
    // 13 wraps past the octave to 1, which is C#.
    AppendOnBass(c, 13);
    EXPECT_EQ(c, "ConC#");
    // Reads the two characters as a number: "04" gives 4. Two NUL bytes give 0.
    EXPECT_EQ(OnBassOffset("04"), 4);
    EXPECT_EQ(OnBassOffset("00"), 0);
    const char empty[2] = {'\0', '\0'};
    EXPECT_EQ(OnBassOffset(empty), 0);
}

// Chord writing is off, so the track should hold only the fixed header events and no chord
// markers.
TEST_F(TuneHeader, WithoutChordNamesOnlyTheFixedEvents) {
    AppSettings.WriteChords = 0;
    TheComposition.info.Reset();
    TheComposition.info.ClearChords();
    TheComposition.info.AddChord(TheComposition.style, compose_test::Entry("CMPS", 384), 0,
                                 TheComposition.fixedBassPitch);
    WorkingStyle.timeSignature = kMetre34;
    WorkingStyle.key = 2;
    WorkingStyle.keyOffset = 0;
    WorkingStyle.tempo = 600000;
    SeedRandomWith(4242);
    TrackList tracks;
    int count = 0;
    BuildHeaderTrack(TheComposition, tracks, count);
    ASSERT_EQ(count, 1);
    const MidiTrackData& track = *tracks[0];
    std::vector<int> kinds;
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        kinds.push_back(e->kind == event_kind::kMeta ? 0x100 + e->subtype : e->kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<int>{event_kind::kSysEx, 0x100 + meta_type::kText, event_kind::kSysEx,
                                0x100 + meta_type::kTimeSignature, 0x100 + meta_type::kKeySignature,
                                0x100 + meta_type::kTempo, 0x100 + meta_type::kEndOfTrack}));
    // Metas skips the SysEx events, so index 0 is the seed text, index 1 the time signature and
    // index 2 the key signature.
    const std::vector<Meta> metas = Metas(track);
    EXPECT_EQ(metas[0].data, std::string("random_seed 4242") + '\0');
    // The numerator is 3 and the denominator is stored as a power of two: 2 means 2^2 = 4.
    EXPECT_EQ(metas[1].data.substr(0, 2), std::string("\x03\x02", 2));  // 3/4
    EXPECT_EQ(metas[2].data, std::string("\x00\x01", 2));               // A minor
    // The header track is handed back through the list, and the caller deletes it.
    delete tracks[0];
}

// Because StartAt2ndBar is set, an "N/C" marker is expected at 0 and the first chord at 384. Each
// later marker time adds up the lengths before it: 384 + 384 = 768, then 1152, then 1152 + 192 =
// 1344.
TEST_F(TuneHeader, MarkersNameEveryChordAtItsTime) {
    AppSettings.StartAt2ndBar = 1;
    TheComposition.info.Reset();
    TheComposition.info.ClearChords();
    TheComposition.info.AddChord(TheComposition.style, compose_test::Entry("CMPS", 384), 0,
                                 TheComposition.fixedBassPitch);
    // The on-bass offset 4 is added to G's root: 7 + 4 = 11, so the name becomes "G 7onB".
    TheComposition.info.AddChord(TheComposition.style, compose_test::Entry("GMPs", 384), 4,
                                 TheComposition.fixedBassPitch);
    // A chord made without an on-chord text.
    auto* plain = new ChordRecord(TheComposition.style, compose_test::Entry("AmPs", 192), nullptr,
                                  TheComposition.fixedBassPitch);
    TheComposition.info.chords[TheComposition.info.chordCount++] = plain;
    TheComposition.info.AddChord(TheComposition.style, compose_test::Entry("bmds", 192), 0,
                                 TheComposition.fixedBassPitch);
    ComposeTrackData track(note_mode::kLength, 4096);
    BuildHeaderEvents(TheComposition, track);
    std::vector<std::pair<long long, std::string>> markers;
    for (const Meta& m : Metas(track))
        if (m.type == meta_type::kMarker) markers.emplace_back(m.time, m.data);
    const std::vector<std::pair<long long, std::string>> expected = {
        {0, "N/C"}, {384, "C M7"}, {768, "G 7onB"}, {1152, "Am 7"}, {1344, "Bbdim 7"}};
    EXPECT_EQ(markers, expected);
    EXPECT_EQ(Boxes("display data"), 0);
}

TEST_F(TuneHeader, KeySignaturesNameTheKeyOfTheTransposedChords) {
    // The number of sharps (negative for flats) for each semitone above C, such as 2 for D and 7
    // for C# major.
    static constexpr int kSharps[12] = {0, 7, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    int checked = 0;
    // Seeds are tried until six cases with a nonzero first key change have been checked. Seeds
    // whose progression has no such change are skipped.
    for (int seed = 1; seed <= 40 && checked < 6; ++seed) {
        for (int minor : {0, 1}) {
            WorkingStyle.transpose = 1;
            WorkingStyle.key = minor ? 2 : 1;
            WorkingStyle.keyOffset = seed % 12;
            WorkingStyle.tuneLength = 40;
            SeedRandomWith(seed);
            std::memcpy(TheComposition.chordBuffer.currentChordCode, "CMPS", 5);
            ASSERT_EQ(LoadKnowledgeBase(TheComposition.style), 1);
            TheComposition.info.Reset();
            GenerateChordProgression(TheComposition);
            compose_test::FitAndCountSteps();
            if (TheComposition.keyChanges.chordIndex[0] < 0 ||
                TheComposition.keyChanges.shift[0] == 0)
                continue;
            std::vector<int> before;
            for (int c = 0; c < TheComposition.info.chordCount; ++c)
                before.push_back(TheComposition.info.chords[c]->root);
            ASSERT_TRUE(ComposeMelodyBlocks(TheComposition, kPartMelody,
                                            TheComposition.info.blockMelodies));
            JoinBlockNoteLists(TheComposition, 1, TheComposition.info.blockMelodies,
                               TheComposition.info.melody);
            ApplyKeyChanges(TheComposition, TheComposition.info.melody, true);
            ComposeTrackData track(note_mode::kLength, 1 << 16);
            BuildHeaderEvents(TheComposition, track);
            // Chord start times, and the shift each chord was moved by.
            std::map<long long, int> shiftAt;
            long long t = 0;
            for (int c = 0; c < TheComposition.info.chordCount; ++c) {
                const int now = TheComposition.info.chords[c]->root;
                // The shift is brought into 0..11 even when the root falls: before 9 and now 2
                // gives -7 % 12 = -7, then +12 = 5. Chords whose root was 0 get no entry.
                if (before[c] != 0) shiftAt[t] = ((now - before[c]) % 12 + 12) % 12;
                t += TheComposition.info.chords[c]->length;
            }
            int keys = 0;
            for (const Meta& m : Metas(track)) {
                if (m.type != meta_type::kKeySignature) continue;
                ++keys;
                ASSERT_EQ(m.data.size(), 2u);
                EXPECT_EQ(m.data[1], minor);
                // The first signature at time 0 is the tune's own key, not a change.
                if (m.time == 0 && keys == 1) continue;  // the tune's own key
                // Each later signature must sit at the start of a chord whose shift is known.
                ASSERT_TRUE(shiftAt.count(m.time)) << m.time;
                // For example, offset 2 with a shift of 5 gives 7, and kSharps[7] is 1.
                const int key = (WorkingStyle.keyOffset + shiftAt[m.time]) % 12;
                EXPECT_EQ(static_cast<signed char>(m.data[0]), kSharps[key]) << seed;
            }
            EXPECT_GE(keys, 2) << seed;
            ++checked;
        }
    }
    // At least two checked cases are required, so skipping every seed cannot pass.
    EXPECT_GE(checked, 2);
}

// Everything one tune's melody road writes, as text.
std::string ComposeRoad(int seed) {
    // The state is reset and the seed set first, so the same seed replays the same random draws.
    ResetComposerState(TheComposition);
    SeedRandomWith(seed);
    std::memcpy(TheComposition.chordBuffer.currentChordCode, "CMPS", 5);
    TheComposition.keyChanges.mark[0] = TheComposition.keyChanges.mark[1] = 0;
    if (LoadKnowledgeBase(TheComposition.style) != 1) return "no knowledge base";
    TheComposition.info.Reset();
    GenerateChordProgression(TheComposition);
    compose_test::FitAndCountSteps();
    std::string text;
    if (!ComposeMelodyBlocks(TheComposition, kPartMelody, TheComposition.info.blockMelodies))
        return "stopped";
    // The index returned by the join is passed to the ending composer.
    const int last = JoinBlockNoteLists(TheComposition, 1, TheComposition.info.blockMelodies,
                                        TheComposition.info.melody);
    NoteList ending;
    ComposeMelodyEnding(WorkingStyle, kPartMelody, ending, last);
    TheComposition.info.melody.AppendList(ending);
    ApplyKeyChanges(TheComposition, TheComposition.info.melody, true);
    for (int i = 0; i < TheComposition.info.melody.Count(); ++i) {
        const NoteEvent& e = *TheComposition.info.melody.Event(i);
        text += std::to_string(e.kind) + ":" + std::to_string(e.length) + ":" +
                std::to_string(e.value) + " ";
    }
    TrackList tracks;
    int count = 0;
    BuildHeaderTrack(TheComposition, tracks, count);
    NoteList copy;
    // BuildMelodyTrack is given a copy, not info.melody itself, which was printed above.
    copy.CopyFrom(TheComposition.info.melody);
    BuildMelodyTrack(TheComposition, copy, tracks, count);
    NoteList conductor;
    BuildObbligatoTrack(TheComposition, conductor, tracks, count);
    BuildSubMelodyTrack(TheComposition, tracks, count);
    // Each track's events are written after a "|" separator, and each track is deleted once it has
    // been written.
    for (ComposeTrackData* track : tracks) {
        text += "|";
        for (int i = 0; i < track->EventCount(); ++i) {
            const MidiEvent* e = track->Event(i);
            text += std::to_string(e->kind) + "," + std::to_string(e->delta) + "," +
                    std::to_string(e->note) + "," + std::to_string(e->length) + "," +
                    std::to_string(e->velocity) + "," + std::to_string(e->value) + " ";
        }
        delete track;
    }
    return text;
}

// The obbligato and part-5 voices and three melody parts are set up so that every track builder in
// the road writes notes.
TEST_F(TuneHeader, SameSeedAfterTheResetGivesTheSameTune) {
    WorkingStyle.transpose = 1;
    WorkingStyle.tuneLength = 24;
    WorkingStyle.voice[kPartObbligato] = 40;
    WorkingStyle.voice[5] = 41;
    for (int part : {1, 4, 5}) {
        MelodySettings& m = WorkingStyle.melody[part];
        m.noteLength = 3;
        m.lowerLimit = 55;
        m.upperLimit = 84;
        m.algorithm = part == 1 ? 6 : part == 4 ? 3 : 2;
    }
    const std::string first = ComposeRoad(99);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(ComposeRoad(99), first);
    // A different seed must change the written text.
    EXPECT_NE(ComposeRoad(100), first);
}

}  // namespace
