// The chord input dialog's operations: grid range, bars, the ordered
// selection, beats deleted and inserted, selected chords changed, and the
// chord dialog's choices.
#include <gtest/gtest.h>

#include <fstream>

#include "compose/chord_buffer.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "style/style_table.h"
#include "tests/tuneedit/tuneedit_test_util.h"
#include "tuneedit/chord_input.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/instrument_apply.h"

namespace {

using tuneedit_test::SaveTune;

// Whole file contents, so two saves can be compared byte for byte.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(ChordGrid, ScrollRangeBarsAndSelection) {
    // The maximum rises by one for every 16 past 48: 48 gives 0, 49 through 64 give 1, 65 through
    // 80 give 2.
    EXPECT_EQ(ChordGridScrollMaximum(48), 0);
    EXPECT_EQ(ChordGridScrollMaximum(49), 1);
    EXPECT_EQ(ChordGridScrollMaximum(64), 1);
    EXPECT_EQ(ChordGridScrollMaximum(65), 2);
    EXPECT_EQ(ChordGridScrollMaximum(80), 2);
    // Only 16 and 95 pass, which checks both edges of the accepted bar count from each side.
    for (int bars : {15, 16, 95, 96})
        EXPECT_EQ(ChordBarsInRange(bars * 4, 4), bars == 16 || bars == 95) << bars;
    // The ends are given backwards and come back swapped.
    const StepSelection backwards = OrderedSelection(9, 3);
    EXPECT_EQ(backwards.start, 3);
    EXPECT_EQ(backwards.end, 9);
    // An end past the last step is cut to 511.
    EXPECT_EQ(OrderedSelection(600, 2).end, 511);
    // A negative start gives an empty selection.
    EXPECT_TRUE(OrderedSelection(-1, 4).Empty());
}

// Every root and kind gives a code and a text that reads back as that code,
// and the dialog opened on the code selects them again.
TEST(ChordDialog, ChoicesReadBackAndReselect) {
    for (int root = 0; root < kChordRootChoices; ++root) {
        for (int kind = 0; kind < kChordKindChoices; ++kind) {
            const ChordChoice c = MakeChordChoice(root, kind);
            char code[4];
            ASSERT_TRUE(ParseChordNameText(c.text, code)) << c.text;
            EXPECT_EQ(std::string(code, 4), c.code) << c.text;
            EXPECT_EQ(ChordRootIndex(c.code), root);
            EXPECT_EQ(ChordKindIndex(c.code), kind);
        }
    }
    // A root index outside the choices gives the placeholder code.
    EXPECT_EQ(MakeChordChoice(-1, 0).code, "xxxx");
}

// The tests change the global composition and working style. SetUp starts both fresh, and TearDown
// clears the edit object and chords and restores the saved style, so no test sees another's
// leftovers.
class ChordInput : public ::testing::Test {
protected:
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
    // Builds the chord lists from the opened tune, so the composition's lists match it before any
    // edit.
    EditedTune& Open(const std::string& path) {
        OpenCurrentEditObject(path);
        BuildChordListsFromEditTune(TheComposition, CurrentEditObject()->Tune());
        return CurrentEditObject()->Tune();
    }
    MusicStyle saved_{};
};

TEST_F(ChordInput, InsertThenDeleteSavesThePlainBytes) {
    const std::string path = SaveTune("p.mid", {{0, "C"}, {384, "Am"}, {768, "F"}},
                                      {{1, 0, 60, 96}, {1, 384, 64, 192}, {2, 768, 40, 384}});
    const std::string plain = testing_support::ScratchDir() + "/plain.mid";
    // The unedited tune is saved and reloaded first, so the comparison ignores whatever a plain
    // save changes.
    ASSERT_EQ(Open(path).SaveAndReload(plain), 1);
    // Inserting k beats at step s and then deleting the same k beats must leave the saved bytes
    // unchanged. The delete's selection is given backwards to exercise the reordering.
    for (int s : {0, 2, 4, 11}) {
        for (int k : {1, 3}) {
            EditedTune& tune = Open(path);
            InsertTuneBeats(TheComposition, tune, OrderedSelection(s, s + k - 1));
            DeleteTuneBeats(TheComposition, tune, OrderedSelection(s + k - 1, s));
            const std::string out = testing_support::ScratchDir() + "/out.mid";
            ASSERT_EQ(tune.SaveAndReload(out), 1);
            EXPECT_EQ(Bytes(out), Bytes(plain)) << s << " " << k;
        }
    }
}

TEST_F(ChordInput, DeleteCarriesTheLastMarkerOn) {
    EditedTune& tune = Open(SaveTune("d.mid", {{0, "C"}, {384, "Am"}, {480, "G 7"}, {768, "F"}},
                                     {{1, 0, 60, 96}, {1, 1056, 64, 96}}));
    // The markers at 384 (Am) and 480 (G 7) both fall in the deleted span. The later one, G 7,
    // takes 384, and F moves from 768 back by 192 to 576.
    DeleteTuneBeats(TheComposition, tune, OrderedSelection(4, 5));  // ticks 384..575
    ASSERT_EQ(tune.SectionCount(), 3);
    EXPECT_EQ(tune.SectionStart(1), 384);
    EXPECT_EQ(tune.MarkerText(1), "G 7");
    EXPECT_EQ(tune.SectionStart(2), 576);
    EXPECT_EQ(tune.MarkerText(2), "F");
}

TEST_F(ChordInput, EditInsideASectionMakesThree) {
    Open(SaveTune("e.mid", {{0, "C"}}, {{1, 0, 60, 96}, {1, 480, 64, 96}, {1, 1440, 67, 96}}));
    // Steps 4 to 7 cover ticks 384 to 767, inside the one C section. This splits it into three
    // sections and moves the note at tick 480 from 64 to 65.
    ASSERT_EQ(ChangeSelectedChords(TheComposition, OrderedSelection(7, 4), "DmPs", "Dm 7"), 1);
    const EditedTune& tune = CurrentEditObject()->Tune();
    ASSERT_EQ(tune.SectionCount(), 3);
    EXPECT_EQ(tune.SectionStart(1), 384);
    EXPECT_EQ(tune.SectionStart(2), 768);
    EXPECT_EQ(tune.SectionCode(0), "CMPd");
    EXPECT_EQ(tune.SectionCode(1), "DmPs");
    EXPECT_EQ(tune.SectionCode(2), "CMPd");
    std::vector<int> keys;
    for (const MidiEvent* e : tune.Track(1)->Events())
        if (e->IsNoteWithLength()) keys.push_back(e->note);
    EXPECT_EQ(keys, (std::vector<int>{60, 65, 67}));  // only the middle note moved
    // Beats past the tune's end (16 beats) are left out: wholly past it
    // nothing changes, partly past it the change stops at the end.
    EXPECT_EQ(ChangeSelectedChords(TheComposition, OrderedSelection(16, 19), "GMPs", "G 7"), 0);
    EXPECT_EQ(tune.SectionCount(), 3);
    // Steps 12 to 15 fall inside the 16 beats, so the change covers ticks 1152 to 1535.
    // SectionStart of the count, 4, then gives the tune's end, 1536.
    ASSERT_EQ(ChangeSelectedChords(TheComposition, OrderedSelection(12, 19), "GMPs", "G 7"), 1);
    ASSERT_EQ(tune.SectionCount(), 4);
    EXPECT_EQ(tune.SectionStart(3), 1152);
    EXPECT_EQ(tune.SectionStart(4), 1536);
    EXPECT_EQ(tune.SectionCode(3), "GMPs");
}

}  // namespace

namespace {

// Instrument values that are no program change no program; groups give a
// member; parts not used lose their sounding tracks.
TEST_F(ChordInput, InstrumentsFollowTheStyle) {
    EditedTune& tune = Open(SaveTune("i.mid", {{0, "C"}},
                                     {{1, 0, 60, 96}, {2, 0, 36, 96}, {4, 0, 72, 96}, {3, 0, 48, 96}}));
    MusicStyle style{};
    InitMusicStyle(style);
    style.voice[kPartMelody] = 256;
    style.voice[kPartBass] = 33;
    style.voice[kPartObbligato] = kVoiceNotUsed;
    style.voice[kPartHarmony] = kFirstGroupCode;
    ApplyToneInstruments(tune, style);
    // Channel 1 is the melody, channel 2 the bass, channel 4 the unused obbligato and channel 3
    // the harmony.
    EXPECT_EQ(tune.GetChannelProgram(1), 5);  // 256 on the melody: kept
    EXPECT_EQ(tune.GetChannelProgram(2), 33);
    // The unused part's track is removed, so no track plays channel 4.
    EXPECT_EQ(tune.FindTrackByChannel(4), -1);
    const int harmony = tune.GetChannelProgram(3);
    // A group code resolves to one of its members, a General MIDI program from 0 to 127.
    EXPECT_TRUE(harmony >= 0 && harmony <= 127);
    EXPECT_EQ(ProgramOfInstrument(WorkingStyle, 200, kPartBass), -1);

    // Cleared so the count covers only the wizard's messages.
    testing_support::Sink().Clear();
    ApplyWizardInstruments(tune, style);
    EXPECT_EQ(testing_support::Sink().Count(), 1u);  // no melody instrument
    // The wizard writes the tune's melody program, 5, back into the style.
    EXPECT_EQ(style.voice[kPartMelody], 5);
}

}  // namespace
