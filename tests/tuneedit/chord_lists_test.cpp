// The chord lists: the chord file, the lists from the style and from the
// edited tune, beats turned into sections, markers rewritten, a chord change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "compose/chord_buffer.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "style/style_table.h"
#include "tests/tuneedit/tuneedit_test_util.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/harmony_section.h"

namespace {

using tuneedit_test::SaveTune;

// Raw bytes of the file; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The code of the chord sounding at every beat.
std::vector<std::string> BeatCodes() {
    // Each chord contributes one code for each of its length / kStepTicks beats. Comparing these
    // lists therefore compares the harmony beat by beat, however the chords are split.
    std::vector<std::string> codes;
    for (const NoteEvent& c : ChordProgression(TheComposition))
        for (int b = 0; b < c.length / kStepTicks; ++b)
            codes.emplace_back(c.chordCode, 4);
    return codes;
}

// A structure of n entries of a few codes and lengths, random-looking but fixed.
std::vector<std::uint8_t> Structure(int n, bool ended) {
    // The 0x5A filler makes unused bytes non-zero. Each entry is 6 bytes: a 16-bit big-endian
    // length, then a 4-character code. (i * 7) % 4 makes the lengths cycle 1, 4, 3, 2 steps; the
    // codes cycle through five.
    std::vector<std::uint8_t> bytes(kHarmonyStructureBytes, 0x5A);
    const char* codes[] = {"CMPd", "AmPs", "FMPS", "GMPs", "dmPd"};
    for (int i = 0; i < n; ++i) {
        const int length = kStepTicks * (1 + (i * 7) % 4);
        bytes[6 * i] = static_cast<std::uint8_t>(length >> 8);
        bytes[6 * i + 1] = static_cast<std::uint8_t>(length & 0xFF);
        std::memcpy(&bytes[6 * i + 2], codes[i % 5], 4);
    }
    // A zero length in the entry after the last one marks the end.
    if (ended) bytes[6 * n] = bytes[6 * n + 1] = 0;
    return bytes;
}

TEST(ChordFile, EmptyFileSaveAndLoadRoundTrips) {
    const std::string dir = testing_support::ScratchDir();
    std::vector<std::uint8_t> empty(kHarmonyStructureBytes, 0x33);
    // A zero length in the first entry means no chords; the 0x33 filler after it must be ignored.
    empty[0] = empty[1] = 0;
    WriteBytes(dir + "/chord.dat", empty);
    ASSERT_EQ(LoadChordFile(TheComposition, dir), 1);
    EXPECT_EQ(TheComposition.chordBuffer.stepCount, 0);

    // Load, Save writes the very bytes read; Save, Load keeps every beat. A
    // file may end right after its end entry's length.
    const std::pair<int, std::size_t> files[] = {
        {1, kHarmonyStructureBytes}, {37, kHarmonyStructureBytes},
        {kMaxChordEntries, kHarmonyStructureBytes}, {5, 6 * 5 + 2}};
    for (auto [n, size] : files) {
        std::vector<std::uint8_t> bytes = Structure(n, true);
        bytes.resize(size);
        WriteBytes(dir + "/chord.dat", bytes);
        ASSERT_EQ(LoadChordFile(TheComposition, dir), 1) << n;
        const std::vector<std::string> beats = BeatCodes();
        ASSERT_EQ(SaveChordFile(TheComposition, dir), 1);
        std::vector<std::uint8_t> saved = ReadBytes(dir + "/chord.dat");
        // Only the bytes the test file had are compared, so the saved file may be longer than a
        // short file.
        saved.resize(std::min(saved.size(), size));
        EXPECT_EQ(saved, bytes) << n;
        ASSERT_EQ(LoadChordFile(TheComposition, dir), 1);
        EXPECT_EQ(BeatCodes(), beats);
        EXPECT_EQ(static_cast<int>(beats.size()), TheComposition.chordBuffer.stepCount);
    }
}

// A structure of the maximum number of entries with no end entry is refused whole: the load
// returns 0, the working style keeps its bytes and one message is shown.
TEST(ChordFile, FileWithoutEndKeepsTheStyle) {
    const std::string dir = testing_support::ScratchDir();
    std::memcpy(WorkingStyle.harmonyStructure, Structure(3, true).data(), kHarmonyStructureBytes);
    std::vector<std::uint8_t> before(WorkingStyle.harmonyStructure,
                                     WorkingStyle.harmonyStructure + kHarmonyStructureBytes);
    WriteBytes(dir + "/chord.dat", Structure(kMaxChordEntries, false));
    testing_support::Sink().Clear();
    EXPECT_EQ(LoadChordFile(TheComposition, dir), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(WorkingStyle.harmonyStructure,
                                        WorkingStyle.harmonyStructure + kHarmonyStructureBytes),
              before);
    ASSERT_EQ(testing_support::Sink().Count(), 1u);
    EXPECT_EQ(testing_support::Sink().Texts()[0],
              "\"chord.dat\" can not be loaded: it holds more than 682 chords.");
    // A folder without the file gives a second message, about a file error.
    EXPECT_EQ(LoadChordFile(TheComposition, dir + "/missing"), 0);
    EXPECT_NE(testing_support::Sink().Texts()[1].find("file error!"), std::string::npos);
}

TEST(ChordLists, StyleWalkStopsAtTheLastEntry) {
    std::memcpy(WorkingStyle.harmonyStructure, Structure(kMaxChordEntries, false).data(),
                kHarmonyStructureBytes);
    testing_support::Sink().Clear();
    // The structure has no end entry, so the walk stops after kMaxChordEntries chords and reports
    // an error.
    EXPECT_EQ(BuildChordListsFromStyle(TheComposition), 0);
    EXPECT_EQ(static_cast<int>(ChordProgression(TheComposition).size()), kMaxChordEntries);
    EXPECT_NE(testing_support::Sink().Texts().at(0).find("error in chord editing"),
              std::string::npos);
    // One chord more than the structure holds is refused and changes nothing.
    std::vector<NoteEvent> chords = ChordProgression(TheComposition);
    chords.push_back(chords.front());
    // A chord more than kMaxChordEntries is refused, and the chord lists are left as they were.
    EXPECT_EQ(SetChordProgression(TheComposition, chords), 0);
    EXPECT_EQ(static_cast<int>(ChordProgression(TheComposition).size()), kMaxChordEntries);
}

class EditedChords : public ::testing::Test {
protected:
    // The second note ends at endTick, so the tune lasts exactly to endTick.
    void Open(const std::vector<tuneedit_test::Marker>& markers, int endTick) {
        const std::string path = SaveTune("edit_temp.mid", markers,
                                          {{1, 0, 60, 96}, {1, endTick - 96, 64, 96}});
        OpenCurrentEditObject(path);
        BuildChordListsFromEditTune(TheComposition, CurrentEditObject()->Tune());
    }
    void SetUp() override {
        saved_ = WorkingStyle;
        InitMusicStyle(WorkingStyle);
        ResetComposerState(TheComposition);
    }
    void TearDown() override {
        SetCurrentEditObject(nullptr);
        TheComposition.info.ClearChords();
        WorkingStyle = saved_;
    }
    MusicStyle saved_{};
};

TEST_F(EditedChords, LocateStepSplitsAndAppends) {
    // With 96 ticks per beat, the markers make three chords of four beats each across 1152 ticks.
    Open({{0, "C"}, {384, "Am 7"}, {768, "F"}}, 1152);
    const std::vector<std::string> beats = BeatCodes();
    EXPECT_EQ(LocateStep(TheComposition, 4, 0), 1);  // a chord's first beat: nothing split
    EXPECT_EQ(ChordProgression(TheComposition).size(), 3u);
    // Step 6 is the third beat of Am 7, which starts at step 4. Am 7 is split into two chords of
    // 192 ticks; the call returns the index of the second one.
    EXPECT_EQ(LocateStep(TheComposition, 6, 0), 2);  // third beat of four: 2 + 2
    const auto chords = ChordProgression(TheComposition);
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[1].length, 192);
    EXPECT_EQ(chords[2].length, 192);
    EXPECT_EQ(BeatCodes(), beats);

    // Markers rewritten and read again keep every beat's chord.
    EditedTune& tune = CurrentEditObject()->Tune();
    WriteMarkersFromChordLists(TheComposition, tune);
    ASSERT_EQ(tune.BuildSectionTable(), 1);
    EXPECT_EQ(BuildChordListsFromEditTune(TheComposition, tune), 4);
    EXPECT_EQ(BeatCodes(), beats);
    // A chord of no length in the lists gets no marker, so none shares a tick.
    std::vector<NoteEvent> chordsWithEmpty = ChordProgression(TheComposition);
    // Inserts a copy of the first chord at index 1 and sets its length to 0.
    chordsWithEmpty.insert(chordsWithEmpty.begin() + 1, chordsWithEmpty[0])->length = 0;
    SetChordProgression(TheComposition, chordsWithEmpty);
    testing_support::Sink().Clear();
    WriteMarkersFromChordLists(TheComposition, tune);
    ASSERT_EQ(tune.BuildSectionTable(), 1);
    EXPECT_EQ(testing_support::Sink().Count(), 0u);
    // The zero-length chord got no marker, so no message is shown and reading back gives the same
    // four chords.
    EXPECT_EQ(BuildChordListsFromEditTune(TheComposition, tune), 4);

    // Past the end: a "CMPS" chord of the missing beats, a section more.
    EXPECT_EQ(LocateStep(TheComposition, 14, 1), 4);
    EXPECT_EQ(ChordProgression(TheComposition).back().length, 3 * 96);
    EXPECT_EQ(tune.SectionCount(), 5);
    EXPECT_EQ(tune.SectionCode(4), "CMPS");
}

TEST_F(EditedChords, FullTablesRefuse) {
    std::vector<tuneedit_test::Marker> markers;
    // Static, so the texts outlive the markers, which point into them.
    static std::vector<std::string> texts(EditedTune::kMaxSections, "G");
    for (int i = 0; i < EditedTune::kMaxSections; ++i)
        markers.push_back({i * 192, texts[static_cast<std::size_t>(i)].c_str()});
    testing_support::Sink().Clear();
    // Sections of 192 ticks fill the section table.
    Open(markers, EditedTune::kMaxSections * 192);
    EXPECT_EQ(CurrentEditObject()->Tune().SectionCount(), EditedTune::kMaxSections);
    const std::size_t shown = testing_support::Sink().Count();
    // Step 1 is in the middle of the first section, so it would need a split; past the end it
    // would need an appended section. The full table refuses both with -1, and each refusal shows
    // a message.
    EXPECT_EQ(LocateStep(TheComposition, 1, 0), -1);
    EXPECT_EQ(LocateStep(TheComposition, 5000, 0), -1);
    EXPECT_EQ(ChordProgression(TheComposition).size(),
              static_cast<std::size_t>(EditedTune::kMaxSections));
    EXPECT_EQ(testing_support::Sink().Count(), shown + 2);
    SetCurrentEditObject(nullptr);
    // Without an edit object, every step is refused.
    EXPECT_EQ(LocateStep(TheComposition, 0, 0), -1);
}

TEST_F(EditedChords, ChordChangeMovesTheSectionAndSaves) {
    // Two sections of 384 ticks. The note at 0 is in section 0 and the note at 672 is in section
    // 1.
    Open({{0, "C M7"}, {384, "C M7"}}, 768);
    ChordEditExchange change;
    change.section = 0;
    std::memcpy(change.oldCode.data(), "CMPS", 4);
    std::memcpy(change.newCode.data(), "DmPs", 4);
    std::memcpy(change.markerText.data(), "Dm 7", 4);
    // The change is saved to the file, so reopening the path shows it.
    ASSERT_EQ(ApplyChordChange(change), 1);
    EditObject reread(CurrentEditObject()->Path());
    EXPECT_EQ(reread.Tune().SectionCode(0), "DmPs");
    EXPECT_EQ(reread.Tune().SectionCode(1), "CMPS");
    std::vector<int> keys;
    for (const MidiEvent* e : reread.Tune().Track(1)->Events())
        if (e->IsNoteWithLength()) keys.push_back(e->note);
    // Only section 0's note moved, from 60 to 62; section 1's note 64 stayed.
    EXPECT_EQ(keys, (std::vector<int>{62, 64}));
}

}  // namespace

namespace {

// The harmony of one section generated again: only that section's harmony
// changes, the melody stays, and the tune still passes its checks.
TEST_F(EditedChords, RegeneratedHarmonyStaysInItsSection) {
    // The harmony on channel 3 has one note of 384 ticks per section, so section 1 covers ticks
    // 384 to 767.
    const std::string path = SaveTune("h.mid", {{0, "C"}, {384, "G 7"}, {768, "F"}},
                                      {{1, 0, 60, 96}, {3, 0, 48, 384}, {3, 384, 50, 384},
                                       {3, 768, 53, 384}, {1, 1056, 64, 96}});
    OpenCurrentEditObject(path);
    EditedTune& tune = CurrentEditObject()->Tune();
    WorkingStyle.harmonyPattern = 1;
    WorkingStyle.density[kPartHarmony] = 100;
    WorkingStyle.octave[kPartHarmony] = 0;
    const int harmony = tune.FindTrackByChannel(kHarmonyChannel);
    ASSERT_GT(harmony, 0);
    ASSERT_EQ(RegenerateHarmonySection(TheComposition, tune, 1), 1);
    long long tick = 0;
    int inSection = 0;
    std::vector<std::pair<long long, int>> outside;
    for (const MidiEvent* e : tune.Track(harmony)->Events()) {
        // Event times are deltas, so the absolute tick is accumulated.
        tick += e->delta;
        if (!e->IsNoteWithLength()) continue;
        // The old chord's note is gone.
        EXPECT_FALSE(tick == 384 && e->note == 50 && e->length == 384);
        if (tick >= 384 && tick < 768) ++inSection;
        else outside.emplace_back(tick, e->note);
    }
    EXPECT_GT(inSection, 0);
    // The harmony notes outside section 1 stay exactly as they were, at 0 and at 768.
    EXPECT_EQ(outside, (std::vector<std::pair<long long, int>>{{0, 48}, {768, 53}}));
    // Both checks return 0 when they find no problems.
    EXPECT_EQ(tune.CheckNoteKeys() + tune.CheckTracks(), 0);
    EXPECT_EQ(tune.SaveAndReload(path), 1);

    // A section without a chord code is refused.
    testing_support::Sink().Clear();
    EXPECT_EQ(RegenerateHarmonySection(TheComposition, tune, 7), 0);
}

}  // namespace
