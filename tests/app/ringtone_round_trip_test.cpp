// Every ringtone output type the way the program makes, plays and reads its
// own files: a tune converted through the dispatcher, listened to and read
// back into a MIDI file shows no box, and each channel's notes come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "app/convert_actions.h"
#include "app/ringtone_listen.h"
#include "app/shell_seams.h"
#include "compose/chord_analyzer.h"
#include "compose/compose_control.h"
#include "convert/mobile_data.h"
#include "convert/multi_mobile_track_data.h"
#include "convert/output_dispatcher.h"
#include "convert/ringtone_drivers.h"
#include "convert/terminal_table.h"
#include "core/app_utilities.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "midi/file_loader.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "play/music_player.h"
#include "tests/convert/accepting_dialogs.h"
#include "tests/convert/composed_tunes.h"
#include "tests/convert/real_music.h"
#include "tests/convert/smf_builder.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Sink;
using namespace std::chrono_literals;
// Each channel's sorted keys and whether it is the drum channel, sorted: a
// converter may number the melodic channels anew.
using Parts = std::vector<std::pair<bool, std::vector<int>>>;

Parts PartsOf(const std::string& path) {
    MidiFileLoader loader;
    loader.Load(path);
    std::map<int, std::vector<int>> keys;
    const MidiF1Data* tune = loader.Tune1();
    for (int t = 0; tune && t < tune->TrackCount(); ++t)
        for (int i = 0; i < tune->Track(t)->EventCount(); ++i)
            if (const MidiEvent* e = tune->Track(t)->Event(i); e->IsNoteStart())
                keys[e->channel].push_back(e->note);
    Parts parts;
    for (auto& [channel, list] : keys) {
        std::sort(list.begin(), list.end());
        parts.emplace_back(channel == 9, list);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The most notes the file (read with lengths) sounds at once.
int MostAtOnce(const std::string& path) {
    MidiFileLoader loader;
    loader.Load(path);
    std::map<long long, int> change;  // time → the notes starting less those ending
    for (int t = 0; loader.Tune1() && t < loader.Tune1()->TrackCount(); ++t) {
        long long time = 0;
        for (const MidiEvent* e : loader.Tune1()->Track(t)->Events())
            if (time += e->delta; e->IsNoteWithLength()) ++change[time], --change[time + e->length];
    }
    int now = 0, most = 0;
    for (const auto& [time, step] : change)
        most = std::max(most, now += step);
    return most;
}

void WaitForListenEnd() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((!TheMusicPlayer.idle.load() || TheComposeWorker.playingActive.load() != 0) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    platform::ui::RunPosted();
}

// The ringtone types; the renders, the refused types and the plain MIDI
// copies have their own tests.
constexpr int kRingtoneTypes[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 24};
// The four-voice types without drums have the channel choice's own test,
// and a melody mail holds only a short tune.
bool ForShortDrumlessTunes(int type) {
    return type == 7 || type == 9 || type == 10 || type == 11 || type == 12;
}
// What a composed tune's conversion tells: bends the handset does not play,
// and drums MFM has no key for.
bool ComposedNotice(const std::string& box) {
    return box.starts_with("MFTK1F000005 ") || box.starts_with("MFTK1F000007 ") ||
           box.starts_with("FMTK2A000004 ");
}

class RingtoneRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = AppSettings;
        savedType_ = OutputType.load();
        InitDefaultSettings();
        backend_ = std::make_shared<platform::ui::HeadlessBackend>();
        platform::ui::InstallBackend(backend_);
        folder_ = testing_support::ScratchDir() + "/";
        std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", folder_.c_str());
        std::snprintf(AppSettings.OutputFolder, sizeof AppSettings.OutputFolder, "%s",
                      folder_.c_str());
        AppSettings.RingtoneSizeLimit = 1 << 30;
        AppSettings.AdjustVoice = 1;
        AppSettings.PackDrum = 0;
        SetConversionDialogs(std::make_shared<AcceptingDialogs>());
        SetMelodyChannelFinder(TuneMelodyChannel);
        // As the program starts: the chosen handset's voice definitions go
        // into the MFi files.
        InstallTerminalTable();
    }
    void TearDown() override {
        SetTerminalIdLookup(nullptr);
        SetMelodyChannelFinder(nullptr);
        StopRingtoneListen();
        platform::ui::RunPosted();
        platform::ui::InstallBackend(nullptr);
        SetConversionDialogs(nullptr);
        AppSettings = saved_;
        OutputType = savedType_;
    }
    // Converts the file into the type, listens to the result and reads it
    // back; the boxes shown on the way.
    std::vector<std::string> RoundTrip(const std::string& in, int type, Parts* back,
                                       bool writes = true) {
        OutputType = type;
        Sink().Clear();
        const ConversionOutcome outcome = dispatcher_.ConvertToOutputFormat(
            MakeConversionRequest(type, in, folder_ + "out." + FormatOf(type).extension));
        EXPECT_EQ(outcome.written, writes ? 1 : 0) << type;
        if (!outcome.written) return Sink().Texts();
        LastOutputPath.Set(outcome.resultFile);
        PlayOrStopResult();
        WaitForListenEnd();
        StopRingtoneListen();
        std::string output = LastOutputPath.Get();
        // The MA-1 files have no reader.
        if (type != 8 && ReadRingtoneBack(output)) *back = PartsOf(output);
        readBack_ = output;
        return Sink().Texts();
    }

    AppSettingsRecord saved_{};
    int savedType_ = 0;
    std::shared_ptr<platform::ui::HeadlessBackend> backend_;
    std::string folder_;
    std::string readBack_;  // the last round trip's file read back
    OutputDispatcher dispatcher_;
};

}  // namespace

TEST_F(RingtoneRoundTrip, EveryTypeShowsNoBoxAndKeepsEachChannelsNotes) {
    using smf_builder::TrackSpec;
    const TrackSpec c4{0, 60, 16, {100}, "", false, 0};
    const TrackSpec melody{0, 72, 16, {100}, "", false, 1};
    const TrackSpec bass{1, 36, 8, {90}, "", false, 1};
    const TrackSpec inner{2, 55, 8, {80}, "", false, 1};
    const TrackSpec drums{9, 36, 16, {100}, "", false, 1};
    const std::pair<std::string, std::vector<std::uint8_t>> tunes[] = {
        {"C4", smf_builder::Song({c4})},
        {"four channels", smf_builder::Song({melody, bass, inner, drums})},
        {"composed", composed_tunes::Compose(folder_, 1).at(0).bytes}};
    for (const auto& [name, tune] : tunes) {
        const std::string in = folder_ + "in.mid";
        testing_support::WriteFileText(in, std::string(tune.begin(), tune.end()));
        const Parts sent = PartsOf(in);
        for (int type : kRingtoneTypes) {
            if (name != "C4" && ForShortDrumlessTunes(type)) continue;
            Parts back;
            const std::string what = name + " type " + std::to_string(type);
            for (const auto& box : RoundTrip(in, type, &back))
                if (name != "composed" || !ComposedNotice(box))
                    ADD_FAILURE() << what << ": " << box;
            // The MA-1 files are not read back; PMD drums have a test of
            // their own.
            if (type == 8 || name == "composed" || (type == 5 && name != "C4")) continue;
            EXPECT_EQ(back, sent) << what;
        }
    }
}

namespace {

// The keys of every melodic and of every drum note, whatever channels they
// came back on: the single-track types spread a chord over several.
std::pair<std::multiset<int>, std::multiset<int>> KeysByKind(const Parts& parts) {
    std::pair<std::multiset<int>, std::multiset<int>> keys;
    for (const auto& [drum, list] : parts)
        (drum ? keys.second : keys.first).insert(list.begin(), list.end());
    return keys;
}

std::vector<int> SortedKeysOn(const real_music::Tune& tune, int channel) {
    std::vector<int> keys;
    for (const real_music::Placed& n : tune.notes)
        if (n.channel == channel) keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

// Chords, drums struck together, a sparse melody under busier parts, ten
// drum keys beside three melodic parts, and two piano hands under a pedal held
// throughout or changed each bar (never sounding more notes at once than the
// type keeps), through every type that reads back,
// with the drums packed and not: the multi-track types give every channel
// back as it was; the other sixteen-voice types every melodic and every drum
// note, none of them moved between the two; the four-voice types the melody
// whole, no drums and four parts at most.
TEST_F(RingtoneRoundTrip, RealMusicKeepsItsNotesInEveryType) {
    enum class Keeps { Channels, Notes, Melody };
    const struct {
        int type;
        Keeps keeps;
    } rows[] = {
        {3, Keeps::Notes},     {4, Keeps::Notes},     {5, Keeps::Notes},     {6, Keeps::Notes},
        {7, Keeps::Melody},    {9, Keeps::Melody},    {11, Keeps::Melody},   {13, Keeps::Notes},
        {14, Keeps::Channels}, {15, Keeps::Channels}, {16, Keeps::Channels}, {17, Keeps::Channels},
        {18, Keeps::Channels}, {19, Keeps::Channels}, {20, Keeps::Channels}, {24, Keeps::Channels}};
    for (const real_music::Tune& tune :
         {real_music::ChordWithDrums(), real_music::SparseMelodyUnderBusyParts(),
          real_music::SparseMelodyOverABusyLine(), real_music::ThreePartsWithTenDrums(),
          real_music::FifteenChannelsWith(true), real_music::PianoUnderThePedal(false),
          real_music::PianoUnderThePedal(true)}) {
        const std::string in = folder_ + "in.mid";
        const auto bytes = real_music::File(tune);
        testing_support::WriteFileText(in, std::string(bytes.begin(), bytes.end()));
        const Parts sent = PartsOf(in);
        ASSERT_EQ(KeysByKind(sent).first.size() + KeysByKind(sent).second.size(),
                  tune.notes.size());
        for (int pack : {0, 1}) {
            AppSettings.PackDrum = pack;
            for (const auto& row : rows) {
                const std::string what = tune.name + " type " + std::to_string(row.type) +
                                         " pack " + std::to_string(pack);
                Parts back;
                // What a four-voice type leaves out or raises is told: the
                // test below checks those boxes.
                for (const auto& box : RoundTrip(in, row.type, &back))
                    if (row.keeps != Keeps::Melody ||
                        !(box.starts_with("ZAWCFF0101E9 ") || box.starts_with("MFTK1F000002 ")))
                        ADD_FAILURE() << what << ": " << box;
                const auto backKeys = KeysByKind(back);
                const auto sentKeys = KeysByKind(sent);
                const int voices = FormatOf(row.type).voices ? FormatOf(row.type).voices : 24;
                EXPECT_TRUE(tune.pedals.empty() || MostAtOnce(readBack_) <= voices) << what;
                if (row.keeps == Keeps::Channels) {
                    EXPECT_EQ(back, sent) << what;
                } else if (row.keeps == Keeps::Notes) {
                    // Packing puts the drums on fewer keys, one for one.
                    EXPECT_EQ(backKeys.first, sentKeys.first) << what;
                    EXPECT_EQ(backKeys.second.size(), sentKeys.second.size()) << what;
                    if (pack == 0) {
                        EXPECT_EQ(backKeys.second, sentKeys.second) << what;
                    }
                }
                if (row.keeps != Keeps::Melody) continue;
                EXPECT_LE(back.size(), 4u) << what;
                EXPECT_TRUE(backKeys.second.empty()) << what;
                if (tune.melodyChannel >= 0) {
                    const auto melody =
                        std::make_pair(false, SortedKeysOn(tune, tune.melodyChannel));
                    EXPECT_NE(std::find(back.begin(), back.end(), melody), back.end()) << what;
                }
            }
        }
    }
}

namespace {

// Every note's start in seconds, sorted, by a tempo map (ticks → µs a beat).
std::vector<double> StartSeconds(std::map<long long, int> tempos, std::vector<long long> starts,
                                 int division) {
    std::vector<double> out;
    for (long long tick : starts) {
        double s = 0;
        for (auto it = tempos.begin(); it != tempos.end() && it->first < tick; ++it) {
            const auto next = std::next(it);
            const long long until = next == tempos.end() ? tick : std::min(tick, next->first);
            s += static_cast<double>(until - it->first) * it->second / 1e6 / division;
        }
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}
// With tempos, the times of the tempo events instead of the notes'.
std::vector<double> StartSeconds(const real_music::Tune& tune, bool tempoTimes = false) {
    std::map<long long, int> tempos{{0, 500000}};
    std::vector<long long> starts;
    for (const auto& [at, t] : tune.tempos) {
        tempos[at] = t;
        if (tempoTimes) starts.push_back(at);
    }
    for (const real_music::Placed& n : tune.notes)
        if (!tempoTimes) starts.push_back(n.at);
    return StartSeconds(tempos, starts, 8);
}
std::vector<double> StartSeconds(const std::string& path, bool tempoTimes = false) {
    MidiFileLoader loader;
    loader.Load(path);
    std::map<long long, int> tempos{{0, 500000}};
    std::vector<long long> starts;
    const MidiF1Data* tune = loader.Tune1();
    for (int t = 0; tune && t < tune->TrackCount(); ++t) {
        long long time = 0;
        for (const MidiEvent* e : tune->Track(t)->Events()) {
            time += e->delta;
            if (e->IsMeta(meta_type::kTempo)) tempos[time] = e->value;
            if (tempoTimes ? e->IsMeta(meta_type::kTempo) : e->IsNoteStart())
                starts.push_back(time);
        }
    }
    // A tempo every track repeats is one change.
    std::sort(starts.begin(), starts.end());
    if (tempoTimes) starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return StartSeconds(tempos, starts, tune ? tune->division : 1);
}

}  // namespace

// Tunes a type cannot keep whole, through the types concerned: each channel
// comes back but for the notes a row says are lost (of one key, or of every
// key with -1), the four-voice MFi types raise keys below 45 by octaves, no
// melodic note comes back as drums, every note kept starts within 30 ms of
// its time, and the one box a row begins is shown, or none. A tune too large
// for a type, or of which no note is left, writes nothing.
TEST_F(RingtoneRoundTrip, WhatATypeCannotKeepIsTold) {
    const std::string raised = "MFTK1F000002 音域が範囲内にありません。範囲内に調整しました。";
    const std::string leftOut = "ZAWCFF0101E9 Some channels could not be kept! [Channel";
    const std::string nothingLeft = " No note is left for this type: no file is written.";
    const std::string tooLarge = "SMDT19000004 The tune is too large for this SMAF type";
    using namespace real_music;
    const Tune low = LowBassLine(), busy = BusyFourteenChannels(), two = MelodyWithSecondVoice(),
               sixteen = FifteenChannelsWith(false), bends = ThousandsOfBends(),
               hymn = HymnWithFermatas(), chords = OneChannelOfFullChords(), drums = DrumBreak(),
               halves = AlternatingTempos(648649, 1438849),
               wholes = AlternatingTempos(652174, 1428571), rubato = RubatoOfManyTempos(),
               largest = LargestMultiTrackMfiSong(), tempos511 = RubatoOfManyTempos(511),
               tempos512 = RubatoOfManyTempos(512), tempos513 = RubatoOfManyTempos(513);
    // The drum break with a key above the drum range: moved into it, but no
    // file is written to say so in.
    Tune wideDrums = drums;
    for (Placed& n : wideDrums.notes) n.key = n.key == 40 ? 82 : n.key;
    // 500,001 µs a beat, then 80 beats a minute from bar 4; five notes at
    // once and twenty, a bar each.
    Tune change{"a tempo change at bar 4", {}, {{0, 73}}, 96, 0, -1, -1, 0, {{0, 500001}, {96, 750000}}};
    AddScaleTune(change, 0, 72);
    Tune five{"five notes at once", {}, {{0, 0}}, 96, 0}, twenty{"twenty notes at once", {}, {{0, 0}}, 96, 0};
    for (int bar = 0; bar < 4; ++bar) {
        for (int key : {60, 64, 67, 70, 72}) five.notes.push_back({0, 32 * bar, key, 32});
        for (int key = 50; key < 70; ++key) twenty.notes.push_back({0, 32 * bar, key, 32});
    }
    // 92.5 and 41.7, then 92 and 42 beats a minute; the melody mails hold
    // only a short tune.
    const std::vector<int> mfi = {3, 5, 9, 11, 13, 14, 15, 16, 18, 24};
    const std::vector<std::pair<int, int>> all = {{0, -1}, {1, -1}};
    const auto keysFrom = [](int key) {
        std::vector<std::pair<int, int>> keys;
        for (; key < 84; ++key) keys.emplace_back(0, key);
        return keys;
    };
    // clang-format off
    const struct {
        const Tune& tune;
        std::vector<int> types;
        std::vector<std::pair<int, int>> lost;
        std::string box;
        double onTime = 1;  // the share of notes within 30 ms of their times
        bool largeInput = false;  // the large input's notice follows the box
        double within = 0.03;     // seconds a note may start off its time
        bool tempos = false;      // the tempo changes are kept, each as near its time
        int most = 0;             // the most notes sounding at once, where given
    } rows[] = {
        {low, {9, 11}, {}, raised},
        {low, {3, 7, 14}, {}, ""},
        {busy, {3, 4, 6, 13}, {{12, -1}, {13, -1}, {14, -1}},
         leftOut + "s 13, 14 and 15: 72 notes are left out.]"},
        {busy, {24}, {{12, 70}, {13, -1}, {14, -1}}, leftOut + "s 13, 14 and 15: 59 notes are left out.]"},
        {busy, {14, 17, 20}, {}, ""},
        {two, {7, 9, 11}, {{4, -1}, {2, 65}, {2, 66}}, leftOut + "s 3 and 5: 22 notes are left out.]"},
        {sixteen, {3, 4, 5, 6, 13}, {{0, 90}}, leftOut + " 1: 3 notes are left out.]"},
        {sixteen, {14}, {}, ""},
        {chords, {3, 4, 5, 6, 13}, keysFrom(63), leftOut + " 1: 252 notes are left out.]"},
        {chords, {7, 9, 11}, keysFrom(52), leftOut + " 1: 384 notes are left out.]"},
        {chords, {14, 15, 16}, keysFrom(80), leftOut + " 1: 48 notes are left out.]"},
        {chords, {17, 18}, {}, ""},
        {drums, {7, 9, 11}, {}, leftOut + " 10: 16 notes are left out.]" + nothingLeft},
        {wideDrums, {7, 8, 9, 11, 12}, {}, leftOut + " 10: 16 notes are left out.]" + nothingLeft},
        {bends, {4, 6, 7}, all, tooLarge},
        {bends, {17}, {}, "ZAWCFF010119 "},  // a large input
        {hymn, {20, 3, 6, 14, 17, 24}, {}, ""},
        {halves, mfi, {}, ""},
        {wholes, mfi, {}, ""},
        {rubato, {3, 5, 14, 4, 17, 20}, {}, "M1DT0300001C ", 0.95, true},
        {largest, {14, 15, 16, 18}, {}, "ZAWCFF010119 "},
        {tempos511, {3, 4, 14, 17, 20}, {}, ""}, {tempos512, {3, 4, 14, 17, 20}, {}, ""},
        {tempos513, {3, 4, 14, 17, 20}, {}, "M1DT0300001C ", 0.95},
        {change, {3, 13, 20}, {}, "", 1, false, 0.0104, true},  // a 48th of a beat
        {five, {7, 9, 11}, {{0, 72}}, leftOut + " 1: 4 notes are left out.]", 1, false, 0.03, false, 4},
        {twenty, {20}, {}, "", 1, false, 0.03, false, 20}};
    // clang-format on
    for (const auto& row : rows) {
        const std::string in = folder_ + "in.mid";
        const auto bytes = real_music::File(row.tune);
        testing_support::WriteFileText(in, std::string(bytes.begin(), bytes.end()));
        const auto lost = [&row](int c, int key) {
            return std::count(row.lost.begin(), row.lost.end(), std::pair{c, key}) +
                   std::count(row.lost.begin(), row.lost.end(), std::pair{c, -1});
        };
        Parts want;
        for (int c = 0; c < 16; ++c) {
            std::vector<int> keys;
            for (int key : SortedKeysOn(row.tune, c))
                if (!lost(c, key))
                    keys.push_back(row.box == raised && key < 45 ? key + (56 - key) / 12 * 12
                                                                 : key);
            std::sort(keys.begin(), keys.end());
            if (!keys.empty()) want.emplace_back(c == 9, keys);
        }
        std::sort(want.begin(), want.end());
        for (int type : row.types) {
            const std::string what = row.tune.name + " type " + std::to_string(type);
            Parts back;
            const bool writes = row.box != tooLarge && !row.box.ends_with(nothingLeft);
            const auto boxes = RoundTrip(in, type, &back, writes);
            EXPECT_EQ(boxes.size(), (row.box.empty() ? 0u : 1u) + row.largeInput) << what << (boxes.empty() ? "" : ": " + boxes.back());
            if (!boxes.empty()) {
                EXPECT_TRUE(boxes[0].starts_with(row.box)) << what << ": " << boxes[0];
                EXPECT_TRUE(!row.largeInput || boxes.back().starts_with("ZAWCFF010119 ")) << what;
            }
            if (!writes) continue;
            // The single-track types spread a chord over channels.
            if (FormatOf(type).voiceCeiling == 0 && (FormatOf(type).voices == 16 || &row.tune == &chords || &row.tune == &five)) {
                EXPECT_EQ(KeysByKind(back), KeysByKind(want)) << what;
            } else {
                EXPECT_EQ(back, want) << what;
            }
            if (row.most) {
                EXPECT_LE(MostAtOnce(readBack_), row.most) << what;
            }
            if (row.tempos) {
                const auto want = StartSeconds(row.tune, true), kept = StartSeconds(readBack_, true);
                ASSERT_EQ(kept.size(), want.size()) << what;
                for (std::size_t i = 0; i < want.size(); ++i)
                    EXPECT_NEAR(kept[i], want[i], row.within) << what;
            }
            if (!row.lost.empty()) continue;
            const auto starts = StartSeconds(row.tune), got = StartSeconds(readBack_);
            ASSERT_EQ(got.size(), starts.size()) << what;
            std::size_t near = 0;
            for (std::size_t i = 0; i < starts.size(); ++i)
                near += std::abs(got[i] - starts[i]) <= row.within;
            EXPECT_GE(near, row.onTime * static_cast<double>(starts.size())) << what;
        }
    }
}

namespace {

// What a listen took up: the model that holds it, its slots and events.
std::string ListenHeld() {
    auto model = [](const char* kind, const MobileData& m) {
        int events = 0;
        for (int s = 0; s < m.Count(); ++s)
            events += m.EventCount(s);
        return std::string(kind) + " " + std::to_string(m.Count()) + "/" + std::to_string(events);
    };
    if (TheRingtoneListen.multiTrack) return model("multi", *TheRingtoneListen.multiTrack);
    if (TheRingtoneListen.mobile) return model("mobile", *TheRingtoneListen.mobile);
    if (TheRingtoneListen.midi) return "midi";
    return "none";
}

}  // namespace

// The Play action's road for every output type, kept in data/: each type
// plays a file of its own and the same MFi, PMD, multi-track MFi and SMAF
// files,
// so a road or its reading type that changes shows as a changed line.
TEST_F(RingtoneRoundTrip, EveryTypeListensByItsOwnRoad) {
    const std::string in = folder_ + "in.mid";
    const auto song =
        smf_builder::Song({{0, 60, 8, {100}, "", false, 0}, {9, 36, 8, {100}, "", false, 0}});
    testing_support::WriteFileText(in, std::string(song.begin(), song.end()));
    // Each type's own file; the waves are not rendered here.
    std::map<int, std::string> own;
    for (int type = 0; type < static_cast<int>(kFormats.size()); ++type) {
        if (type == 21 || type == 22 || type == 23 || type >= 25) continue;
        ConversionRequest request = MakeConversionRequest(
            type, in, folder_ + "own" + std::to_string(type) + "." + FormatOf(type).extension);
        request.adjustVoice = 1;
        const ConversionOutcome outcome = dispatcher_.ConvertToOutputFormat(request);
        ASSERT_EQ(outcome.written, 1) << type;
        // A melody mail is listened to as its MFi file.
        own[type] = outcome.resultFile;
    }
    std::string record;
    for (int type = -1; type < static_cast<int>(kFormats.size()); ++type) {
        if (type == 22) continue;  // the wave listen has a test of its own
        std::vector<std::string> files = {own.count(type) ? own[type] : in};
        // The MA-1 listen reads other formats' bytes as whatever they happen
        // to hold: it plays its own file only.
        if (type != 8)
            files.insert(files.end(), {own[3], own[5], own[9], own[13], own[14], own[24], own[4]});
        for (const std::string& file : files) {
            OutputType = type;
            LastOutputPath.Set(file);
            Sink().Clear();
            ResultText.Clear();
            PlayOrStopResult();
            record += std::to_string(type) + "\t" + FileNameOfPath(file) + "\t" + ResultText.Get() +
                      "\t" + ListenHeld();
            for (const auto& box : Sink().Texts())
                record += "\t" + box;
            record += "\n";
            // The play stops, and its thread ends, in real time before the
            // listen's objects go: the tests' clock does not wait for it.
            const auto until = std::chrono::steady_clock::now() + 5s;
            const auto waitWhile = [&until](auto busy) {
                while (busy() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
            };
            waitWhile([] { return !TheMusicPlayer.idle.load() && !TheMusicPlayer.IsPlaying(); });
            if (!TheMusicPlayer.idle.load()) TheMusicPlayer.RequestStop();
            waitWhile([] { return !TheMusicPlayer.idle.load(); });
            StopRingtoneListen();
            platform::ui::RunPosted();
        }
    }
    const std::string kept = std::string(ZAW_TEST_DATA_DIR) + "/listen_roads.txt";
    if (std::getenv("ZAW_WRITE_GOLDEN")) testing_support::WriteFileText(kept, record);
    const auto bytes = composed_tunes::ReadBytes(kept);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> list;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            list.push_back(line);
        return list;
    };
    const auto want = lines(std::string(bytes.begin(), bytes.end())), got = lines(record);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
        ASSERT_EQ(i < got.size() ? got[i] : "", i < want.size() ? want[i] : "")
            << "line " << i + 1 << " of data/listen_roads.txt";
}
