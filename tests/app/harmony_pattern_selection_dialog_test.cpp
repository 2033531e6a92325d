// The pattern chooser driven as a user would: what it opens on for stored
// values outside its lists, what OK stores, and the previews: stopped,
// played to their end, a harmony without notes, and a hundred previews
// stopped at random under the sanitizers.
#include "app/styleedit/harmony_pattern_selection_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "compose/compose_info.h"
#include "compose/composition.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"
#include "styleedit/pattern_preview.h"
#include "tests/support/test_support.h"

using namespace platform::ui;

namespace {

// Choose clicks here after each session, so every run ends through OK and stores what is selected.
constexpr Point kOk{322, 117};

// The composer's chord and label lists as bytes, to see they stay put.
std::vector<std::uint8_t> ComposeLists() {
    // Holds the chord count, then each chord record, then each label event, in that order, as raw
    // bytes; any change in count or content changes the vector.
    std::vector<std::uint8_t> bytes;
    auto add = [&](const void* p, std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    };
    add(&TheComposition.info.chordCount, sizeof TheComposition.info.chordCount);
    for (int i = 0; i < TheComposition.info.chordCount; ++i)
        add(TheComposition.info.chords[i], sizeof(ChordRecord));
    for (int i = 0; i < TheComposition.info.labels.Count(); ++i)
        add(TheComposition.info.labels.Event(i), sizeof(NoteEvent));
    return bytes;
}

// SetUp saves and resets the global working style, and TearDown stops any preview and puts the
// style back, so each test starts from the same style and leaves none behind.
class PatternSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static is initialised once, so the default settings are built by the
        // first test only.
        static const bool built = (InitDefaultSettings(), true);
        (void)built;
        // Saved before InitMusicStyle resets it, so TearDown can give the rest of the program back
        // what it had.
        working_ = WorkingStyle;
        InitMusicStyle(WorkingStyle);
        SetFieldText(WorkingStyle.knowledgeBase, "PATTERN.DB");
        SetFieldText(WorkingStyle.resolutionKnowledgeBase, "RESOLUT.DB");
        WorkingStyle.voice[kPartBass] = 33;
        WorkingStyle.voice[kPartHarmony] = 0;
        WorkingStyle.tempo = 60000;  // eight bars in two seconds
        backend_ = std::make_shared<HeadlessBackend>();
        InstallBackend(backend_);
        // Cleared so each test counts only the messages its own dialogs show.
        testing_support::Sink().Clear();
    }
    void TearDown() override {
        // Stops a preview that a failed expectation may have left playing, before its backend goes
        // away.
        StopPreview();
        InstallBackend(nullptr);
        WorkingStyle = working_;
    }
    // Opens the chooser of the part; the session runs inside, then OK.
    int Choose(int part, const std::function<void(HeadlessBackend&, Window&)>& session) {
        // Set before the dialog is built; the title and which combos show follow it, as the tests
        // check.
        PatternPart = part;
        HarmonyPatternSelection dialog;
        // The step runs once the modal loop is up; capturing by reference holds because DoModal
        // returns before Choose does.
        backend_->Then([&](HeadlessBackend& d) {
            session(d, *d.TopWindow());
            d.Click(kOk.x, kOk.y);
        });
        const int result = dialog.DoModal();
        // Whatever the session did, OK must leave no preview playing.
        EXPECT_EQ(PreviewSong(), nullptr);
        return result;
    }
    static std::string ListenText(Window& w) { return w.FindControl(kSelectionListenButton)->Text(); }
    // Pumps (real time) until the button leaves "Stop"; false after 20 s.
    static bool WaitForEnd(HeadlessBackend& d, Window& w) {
        // At most 2000 rounds of 10 ms, about 20 s; Pump lets the backend deliver the preview's
        // end.
        for (int i = 0; i < 2000 && ListenText(w) == "Stop"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            d.Pump();
        }
        return ListenText(w) != "Stop";
    }

    MusicStyle working_{};
    std::shared_ptr<HeadlessBackend> backend_;
};

TEST_F(PatternSelectionTest, OpensOnStoredValuesAndOkStoresOnlyWhatIsSelected) {
    WorkingStyle.harmonyPattern = 28;  // no entry has it
    WorkingStyle.octave[kPartHarmony] = 3;
    WorkingStyle.density[kPartHarmony] = 175;
    Choose(kPartHarmony, [](HeadlessBackend&, Window& w) {
        EXPECT_EQ(w.Title(), "Harmony pattern");
        EXPECT_EQ(w.FindControl(kSelectionPatternCombo)->Items().size(), 59u);
        EXPECT_EQ(w.FindControl(kSelectionPatternCombo)->Selection(), -1);
        EXPECT_EQ(w.FindControl(kSelectionRangeCombo)->Selection(), -1);
        EXPECT_EQ(w.FindControl(kSelectionDensityCombo)->Selection(), 4);  // "Many"
        EXPECT_EQ(ListenText(w), "Listen");
    });
    // No pattern or range entry was selected, so OK keeps 28 and 3; density 175 opened on entry 4,
    // so OK stores that entry's own density, 100, not 175.
    EXPECT_EQ(WorkingStyle.harmonyPattern, 28);
    EXPECT_EQ(WorkingStyle.octave[kPartHarmony], 3);
    EXPECT_EQ(WorkingStyle.density[kPartHarmony], 100);
    // Negative, zero and over-large densities must still map to a valid entry, and each entry's
    // density must map back to that entry.
    for (int density : {-5, 0, 29, 30, 95, 109, 110, 169, 170, 400}) {
        const int entry = DensityEntry(density);
        ASSERT_GE(entry, 0);
        ASSERT_LT(entry, kDensityEntries);
        // An entry's own density shows the same entry.
        EXPECT_EQ(DensityEntry(EntryDensity(entry)), entry) << density;
    }
    // 95 falls in the same entry as the 175 above.
    EXPECT_EQ(DensityEntry(95), 4);

    // "Quarter Cutting" stores the generator's own code; "2 Octave Low".
    Choose(kPartSubHarmony, [](HeadlessBackend& d, Window&) {
        d.Select(kSelectionPatternCombo, 57);
        d.Select(kSelectionRangeCombo, 2);
        d.Select(kSelectionDensityCombo, 0);
    });
    // Entry 57 stores code 60, so the combo index is not the stored code; range entry 2 stores
    // octave -2 and density entry 0 stores 20.
    EXPECT_EQ(WorkingStyle.subHarmonyPattern, 60);
    EXPECT_EQ(WorkingStyle.octave[kPartSubHarmony], -2);
    EXPECT_EQ(WorkingStyle.density[kPartSubHarmony], 20);
}

TEST_F(PatternSelectionTest, EachPartShowsItsOwnFieldsAndLeavesTheOthers) {
    // Bass shows no density combo and the drum no range combo, so these two values must come
    // through OK untouched.
    WorkingStyle.density[kPartBass] = 37;
    WorkingStyle.octave[kPartDrum] = 2;
    Choose(kPartBass, [](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.Title(), "Bass pattern");
        EXPECT_FALSE(w.FindControl(kSelectionDensityCombo)->IsVisible());
        d.Select(kSelectionPatternCombo, 19);  // "Custom"
        d.Select(kSelectionRangeCombo, 3);
    });
    // Entry 19 stores 20, and range entry 3 stores octave 1.
    EXPECT_EQ(WorkingStyle.bassPattern, 20);
    EXPECT_EQ(WorkingStyle.octave[kPartBass], 1);
    EXPECT_EQ(WorkingStyle.density[kPartBass], 37);
    Choose(kPartDrum, [](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(w.Title(), "Rhythm pattern");
        EXPECT_FALSE(w.FindControl(kSelectionRangeCombo)->IsVisible());
        d.Select(kSelectionPatternCombo, 26);  // "Create"
    });
    EXPECT_EQ(WorkingStyle.rhythmPattern, 27);
    EXPECT_EQ(WorkingStyle.octave[kPartDrum], 2);
    // Obbligato and sub drum offer no preview: their Listen button is hidden.
    for (int part : {kPartObbligato, kPartSubDrum}) {
        Choose(part, [](HeadlessBackend&, Window& w) {
            EXPECT_FALSE(w.FindControl(kSelectionListenButton)->IsVisible());
        });
    }
    // Every stored code from -5 to 70 opens on an entry of its table or none.
    for (int part : {kPartBass, kPartHarmony, kPartObbligato, kPartSubDrum, kPartDrum}) {
        for (int code = -5; code <= 70; ++code) {
            MusicStyle style = WorkingStyle;
            // Every pattern field gets the same code, so whichever one the part reads holds it.
            style.bassPattern = style.harmonyPattern = style.subMelodyMethod = code;
            style.subDrumPattern = style.rhythmPattern = code;
            const PatternChoice choice = ReadPatternChoice(style, part);
            ASSERT_LT(choice.pattern, static_cast<int>(PatternTableOf(part).size()));
            if (choice.pattern >= 0) {
                EXPECT_EQ(PatternTableOf(part)[choice.pattern].code, code);
            }
        }
    }
}

TEST_F(PatternSelectionTest, BassPreviewStopsAndPlaysToItsEnd) {
    // The preview runs on wall time, so a real clock replaces the installed one; the old one comes
    // back after the session.
    const auto fake = platform::SetClock(std::make_shared<platform::RealClock>());
    const auto lists = ComposeLists();
    std::set<int> channels;
    Choose(kPartBass, [&](HeadlessBackend& d, Window& w) {
        d.Select(kSelectionPatternCombo, 1);  // "General"
        // (240, 60) is where the Listen button is clicked: first to start, then to stop, then to
        // start and play to the end.
        d.Click(240, 60);
        EXPECT_EQ(ListenText(w), "Stop");
        EXPECT_NE(PreviewSong(), nullptr);
        EXPECT_EQ(WorkingStyle.bassPattern, 1);  // stored before the preview
        d.Click(240, 60);
        EXPECT_EQ(ListenText(w), "Listen");
        EXPECT_EQ(PreviewSong(), nullptr);
        // Cleared so only the preview played to its end is counted below.
        testing_support::Midi().Clear();
        d.Click(240, 60);
        ASSERT_TRUE(WaitForEnd(d, w));
        EXPECT_EQ(ListenText(w), "Play");
        EXPECT_EQ(PreviewSong(), nullptr);
        using Kind = platform::RecordedMidiMessage::Kind;
        // Note-on status 0x90 with a velocity above zero, since a note-on with zero velocity ends
        // a note; its low four bits give the channel.
        for (const auto& m : testing_support::Midi().Messages(Kind::Short))
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
                channels.insert(m.bytes[0] & 0x0F);
    });
    platform::SetClock(fake);
    // Only the bass part's channel may sound, and the preview must leave the composer's lists as
    // they were.
    EXPECT_EQ(channels, (std::set<int>{kPartBass}));
    EXPECT_EQ(ComposeLists(), lists);
}

TEST_F(PatternSelectionTest, HarmonyWithoutNotesReadsListenAgain) {
    // "Custom" over an empty step grid sounds nothing.
    std::memset(&WorkingStyle.customHarmony.grid, 0, sizeof WorkingStyle.customHarmony.grid);
    Choose(kPartHarmony, [](HeadlessBackend& d, Window& w) {
        d.Select(kSelectionPatternCombo, 58);
        d.Click(240, 60);
        // With nothing to play, the button falls straight back to Listen and no song is kept.
        EXPECT_EQ(ListenText(w), "Listen");
        EXPECT_EQ(PreviewSong(), nullptr);
    });
    // Exactly one message, the one about too few notes.
    ASSERT_EQ(testing_support::Sink().Texts().size(), 1u);
    EXPECT_NE(testing_support::Sink().Texts()[0].find("few notes"), std::string::npos);
}

TEST_F(PatternSelectionTest, HundredPreviewsStoppedAtRandom) {
    const auto fake = platform::SetClock(std::make_shared<platform::RealClock>());
    const auto lists = ComposeLists();
    // A fixed seed keeps the random waits the same from run to run.
    std::mt19937 random(100);
    const int parts[] = {kPartBass, kPartHarmony, kPartSubHarmony, kPartDrum};
    // Four parts with 25 previews each make a hundred in all.
    for (int round = 0; round < 4; ++round) {
        Choose(parts[round], [&](HeadlessBackend& d, Window& w) {
            for (int i = 0; i < 25; ++i) {
                // A preview still playing is stopped first, so the next click always starts a new
                // one.
                if (ListenText(w) == "Stop") d.Click(240, 60);
                d.Click(240, 60);
                // Waits 0 to 14 ms, so the previews are cut at varying points.
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 15));
                d.Pump();
            }
        });
    }
    platform::SetClock(fake);
    EXPECT_EQ(ComposeLists(), lists);
    // None of the hundred previews may show a message.
    EXPECT_EQ(testing_support::Sink().Count(), 0u);
}

}  // namespace

// Opens the dialog for the layout check, whose file cannot take this header
// beside the style selection's (both name their OK kSelectionOk).
void OpenHarmonyPatternSelectionForLayout() {
    // Runs modally on whatever backend the caller has installed.
    HarmonyPatternSelection dialog;
    dialog.DoModal();
}
