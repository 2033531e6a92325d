// Listening to converted files: every reader plays the file's notes on the
// recording device; a second listen frees the first once; a listen that
// ends by itself is freed on the UI thread, never a newer one; and random
// play and stop cycles on the real clock.
#include "app/ringtone_listen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "compose/compose_control.h"
#include "convert/mobile_data.h"
#include "convert/ringtone_drivers.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "midi/f0_data.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "play/music_player.h"
#include "tests/convert/driver_rows.h"
#include "tests/convert/smf_builder.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Midi;
using testing_support::Sink;
using Kind = platform::RecordedMidiMessage::Kind;
using namespace std::chrono_literals;

// Polls every millisecond until the player reports idle and the compose worker's playing flag is
// back to zero; after 20 seconds of steady-clock time it returns false, so a stuck listen fails
// the caller's ASSERT instead of hanging the run.
bool WaitForIdle() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!TheMusicPlayer.idle.load() || TheComposeWorker.playingActive.load() != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Keys (mod 12) of the note-ons sent, sorted.
std::vector<int> PlayedKeys() {
    std::vector<int> keys;
    // Only note-ons with a nonzero velocity count, because a note-on of velocity 0 is a note-off
    // in MIDI; this way each sounded note is counted once.
    for (const auto& m : Midi().Messages(Kind::Short))
        if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0) keys.push_back(m.bytes[1] % 12);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One row per playable format. convert writes that format's file from a MIDI source, and play
// starts a listen on a file and returns 1 when it started. SMF has no convert, so its MIDI source
// is played as it is.
struct Reader {
    const char* name;
    std::function<int(const std::string&, const std::string&, int, int)>
        convert;  // source into target
    std::function<int(const std::string&)> play;
};

const std::vector<Reader>& Readers() {
    // Built once on first use. The tests index files_ by the same positions: 0 is MFi, 2 is multi
    // MFi and 5 is SMF.
    static const std::vector<Reader> readers = {
        {"MFi",
         [](const std::string& p, const std::string& o, int a, int t) {
             return ConvertToMfi(
                 driver_rows::Request(driver_rows::Row(Converter::Mfi, 4, t), p, o, a));
         },
         [](const std::string& p) { return PlayMfiFile(p, 4); }},
        {"MFM",
         [](const std::string& p, const std::string& o, int a, int t) {
             return ConvertToMfm(
                 driver_rows::Request(driver_rows::Row(Converter::Mfm, -1, t), p, o, a));
         },
         PlayMfmFile},
        {"multi MFi",
         [](const std::string& p, const std::string& o, int a, int t) {
             return ConvertToMultiMfi(
                 driver_rows::Request(driver_rows::Row(Converter::MultiMfi, 6, t), p, o, a, 0));
         },
         [](const std::string& p) { return PlayMultiMfiFile(p, 6); }},
        {"SMAF",
         [](const std::string& p, const std::string& o, int a, int t) {
             return ConvertToSmaf(
                 driver_rows::Request(driver_rows::Row(Converter::Smaf, 16, t), p, o, a));
         },
         PlaySmafFile},
        {"SMAF MA-3",
         [](const std::string& p, const std::string& o, int a, int t) {
             return ConvertToSmafMa3(
                 driver_rows::Request(driver_rows::Row(Converter::SmafMa3, 32, t), p, o, a));
         },
         PlaySmafFile},
        {"SMF", nullptr, PlaySmfFile},
    };
    return readers;
}

class RingtoneListen : public ::testing::Test {
protected:
    // Settings are saved here for TearDown to restore. The headless backend queues posted UI work
    // until RunPosted runs it, which lets the tests see a release that is waiting for the UI
    // thread.
    void SetUp() override {
        saved_ = AppSettings;
        backend_ = std::make_shared<platform::ui::HeadlessBackend>();
        platform::ui::InstallBackend(backend_);
        AppSettings.RingtoneSizeLimit = 1 << 30;
        folder_ = testing_support::ScratchDir() + "/";
        // Each reader's file of the same song.
        const std::string song = folder_ + "song.mid";
        // Channel 0 has 16 notes from key 64 and channel 2 has 8 notes from key 41, which are the
        // counts the first test expects back.
        smf_builder::TrackSpec melody{0, 64, 16, {100}, "", false};
        smf_builder::TrackSpec bass{2, 41, 8, {90}, "", false};
        const auto bytes = smf_builder::Song({melody, bass});
        testing_support::WriteFileText(song, std::string(bytes.begin(), bytes.end()));
        for (const Reader& r : Readers()) {
            std::string out = song;
            if (r.convert) {
                out = folder_ + r.name + ".bin";
                // Type 3's sixteen voices choose the channels.
                ASSERT_EQ(r.convert(song, out, 1, 3), 1) << r.name;
            }
            // files_ follows the order of Readers(); for SMF the entry is the song itself.
            files_.push_back(out);
        }
        // Clearing here keeps boxes from the conversions out of every test's count.
        Sink().Clear();
    }
    // Any listen still running is stopped, and its queued release is run before the backend is
    // removed. The playing flag is cleared so that a failed test cannot leave it set for the next
    // one.
    void TearDown() override {
        StopRingtoneListen();
        platform::ui::RunPosted();
        platform::ui::InstallBackend(nullptr);
        AppSettings = saved_;
        TheComposeWorker.playingActive = 0;
    }

    AppSettingsRecord saved_{};
    std::shared_ptr<platform::ui::HeadlessBackend> backend_;
    std::string folder_;
    std::vector<std::string> files_;
};

}  // namespace

TEST_F(RingtoneListen, EveryReaderPlaysTheFilesNotesAndIsFreedOnTheUiThread) {
    // 16 melody notes from E and 8 bass notes from F, rising by semitones.
    std::vector<int> expected;
    // For example, i = 13 gives (64 + 1) % 12 = 5, and the last bass note gives (41 + 7) % 12 = 0.
    for (int i = 0; i < 16; ++i) expected.push_back((64 + i % 12) % 12);
    for (int i = 0; i < 8; ++i) expected.push_back((41 + i) % 12);
    std::sort(expected.begin(), expected.end());
    for (std::size_t r = 0; r < Readers().size(); ++r) {
        Midi().Clear();
        // Each reader must open its file exactly once for one listen.
        testing_support::FileOpenCounter opens(files_[r]);
        ASSERT_EQ(Readers()[r].play(files_[r]), 1) << Readers()[r].name;
        EXPECT_EQ(opens.Opens(), 1) << Readers()[r].name;
        ASSERT_TRUE(WaitForIdle()) << Readers()[r].name;
        EXPECT_EQ(PlayedKeys(), expected) << Readers()[r].name;
        // Ended: the flags are clear at once, the object goes on the UI thread.
        EXPECT_EQ(TheComposeWorker.playingActive.load(), 0);
        // After the listen ends, its objects stay held until the posted release runs on the UI
        // thread.
        EXPECT_EQ(RingtoneListenHeld(), 1) << Readers()[r].name;
        platform::ui::RunPosted();
        EXPECT_EQ(RingtoneListenHeld(), 0) << Readers()[r].name;
        // Any box a reader shows while playing counts as a failure.
        for (const auto& text : Sink().Texts()) ADD_FAILURE() << Readers()[r].name << ": " << text;
        Sink().Clear();
    }
}

TEST_F(RingtoneListen, NothingToPlay) {
    ResultText.Clear();
    // A missing file gives 0 and leaves the text that asks for a conversion first.
    EXPECT_EQ(PlayMfiFile(folder_ + "missing.mld", 4), 0);
    EXPECT_EQ(ResultText.Get(), kConvertFileFirst);
    EXPECT_EQ(PlayMfmFile(folder_ + "missing.mfm"), 0);
    EXPECT_EQ(PlaySmafFile(folder_ + "missing.mmf"), 0);
    // A damaged MFi file shows its reader's box, once.
    Sink().Clear();
    // Four bytes are too few for an MFi header, so the reader refuses the file.
    testing_support::WriteFileText(folder_ + "magic.mld", "melo");
    EXPECT_EQ(PlayMfiFile(folder_ + "magic.mld", 4), 0);
    EXPECT_EQ(Sink().Texts(), std::vector<std::string>{"MFHD21000003 Wrong MFi header size!"});
    Sink().Clear();
    // A file that is no SMAF says so.
    testing_support::WriteFileText(folder_ + "text.mmf", "no tune in here");
    EXPECT_EQ(PlaySmafFile(folder_ + "text.mmf"), 0);
    ASSERT_GE(Sink().Count(), 1u);
    EXPECT_EQ(Sink().Texts().back(), "ZAWCFF01016B Loading SMAF has been failed!");
    // A failed listen holds nothing and never sets the playing flag.
    EXPECT_EQ(RingtoneListenHeld(), 0);
    EXPECT_EQ(TheComposeWorker.playingActive.load(), 0);
}

TEST_F(RingtoneListen, ASecondListenReportsAndFreesTheFirstOnce) {
    // SetClock returns the clock it replaces, and that clock is put back at the end. Here 0, 2 and
    // 5 pick MFi, multi MFi and SMF. Starting a second listen while the first plays shows exactly
    // one box, and the flag stays set until StopRingtoneListen frees everything.
    auto fake = platform::SetClock(std::make_shared<platform::RealClock>());
    for (std::size_t r : {0u, 2u, 5u}) {
        Sink().Clear();
        ASSERT_EQ(Readers()[r].play(files_[r]), 1);
        ASSERT_EQ(Readers()[r].play(files_[r]), 1);
        ASSERT_EQ(Sink().Count(), 1u) << Readers()[r].name;
        EXPECT_EQ(Sink().Texts()[0], r == 5 ? "ZAWCFF010050 Error in MIDI Data!"
                                            : "ZAWCFF010170 Data for mobile phone is worng!");
        EXPECT_EQ(TheComposeWorker.playingActive.load(), 1);
        StopRingtoneListen();
        EXPECT_EQ(RingtoneListenHeld(), 0);
        EXPECT_EQ(TheComposeWorker.playingActive.load(), 0);
    }
    platform::SetClock(fake);
}

TEST_F(RingtoneListen, AnEndedListensReleaseNeverReachesANewerOne) {
    // The first listen ends by itself, and its release is posted but not yet run.
    ASSERT_EQ(PlayMfiFile(files_[0], 4), 1);
    ASSERT_TRUE(WaitForIdle());
    // The release of the ended listen waits; a new listen starts first.
    auto fake = platform::SetClock(std::make_shared<platform::RealClock>());
    ASSERT_EQ(PlayMfiFile(files_[0], 4), 1);
    const MobileData* playing = TheRingtoneListen.mobile.get();
    platform::ui::RunPosted();
    // The stale release must leave the newer listen's model in place, so the pointer does not
    // change.
    EXPECT_EQ(TheRingtoneListen.mobile.get(), playing);
    EXPECT_EQ(TheComposeWorker.playingActive.load(), 1);
    StopRingtoneListen();
    platform::SetClock(fake);
    EXPECT_EQ(Sink().Count(), 0u);
}

TEST_F(RingtoneListen, RandomPlayAndStopCycles) {
    auto fake = platform::SetClock(std::make_shared<platform::RealClock>());
    // The fixed seed makes the 50 cycles repeat from run to run. Each cycle plays a random reader,
    // sleeps 0 to 29 ms, runs the posted work in about a third of cycles and stops the listen in
    // about half.
    std::mt19937 random(37);
    for (int cycle = 0; cycle < 50; ++cycle) {
        const std::size_t r = random() % Readers().size();
        Readers()[r].play(files_[r]);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
        if (random() % 3 == 0) platform::ui::RunPosted();
        if (random() % 2 == 0) StopRingtoneListen();
    }
    // The final stop and RunPosted must leave nothing held, the flag clear and the player idle,
    // whatever order the cycles left things in.
    StopRingtoneListen();
    platform::ui::RunPosted();
    platform::SetClock(fake);
    EXPECT_EQ(RingtoneListenHeld(), 0);
    EXPECT_EQ(TheComposeWorker.playingActive.load(), 0);
    EXPECT_TRUE(TheMusicPlayer.idle.load());
    // Only the two messages that a second listen shows are allowed.
    for (const auto& text : Sink().Texts())
        EXPECT_TRUE(text.find("worng") != std::string::npos ||
                    text.find("MIDI Data") != std::string::npos)
            << text;
}
