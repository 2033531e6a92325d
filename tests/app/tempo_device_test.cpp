// "Tempo & Bars" on the working style, and the MIDI device choice over a
// scripted device list.
#include <gtest/gtest.h>

#include "app/device_selection_dialog.h"
#include "app/main_dlg.h"
#include "app/midi_device_selection.h"
#include "app/shell_seams.h"
#include "app/tempo_selection_dialog.h"
#include "compose/compose_control.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"
#include "tests/support/test_support.h"

using namespace platform::ui;

namespace {

// Saves WorkingStyle and AppSettings in SetUp and puts them back in TearDown, so each test may
// change both freely; the compose worker's device id is not covered and the device tests reset it
// themselves.
class TempoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStyle_ = WorkingStyle;
        savedSettings_ = AppSettings;
        backend_ = std::make_shared<HeadlessBackend>();
        InstallBackend(backend_);
        // Cleared here so every test sees only the message boxes its own dialogs raised.
        testing_support::Sink().Clear();
    }
    void TearDown() override {
        InstallBackend(nullptr);
        WorkingStyle = savedStyle_;
        AppSettings = savedSettings_;
    }
    // Opens the tempo dialog on this style, runs the user's step, then OK;
    // how the dialog ended.
    int RunTempo(std::int32_t tempo, int bars,
                 std::function<void(HeadlessBackend&, Window&)> user) {
        // Both fields are set before the dialog is built, so it opens on these values and an OK
        // with nothing edited stores them unchanged.
        WorkingStyle.tempo = tempo;
        WorkingStyle.tuneLength = bars;
        // Queued before DoModal and run once the dialog is the top window: the user's step first,
        // then the click at (322, 117), which the tests treat as OK; if OK is refused, the dialog
        // stays open until a step queued by the user ends it.
        backend_->Then([user](HeadlessBackend& d) {
            user(d, *d.TopWindow());
            d.Click(322, 117);
        });
        TempoSelection dialog;
        // The result is the id the dialog ended with, kIdOk or the kIdCancel a refused case posts.
        return dialog.DoModal();
    }

    std::shared_ptr<HeadlessBackend> backend_;
    MusicStyle savedStyle_;
    AppSettingsRecord savedSettings_;
};

std::string PresetName(Window& w) {
    const Control* combo = w.FindControl(kTempoPresetCombo);
    // The checked at() makes a selection outside the item list fail the test with an exception
    // instead of reading past it.
    return combo->Items().at(combo->Selection()).text;
}

// A device list whose names fail from one id on.
class FailingNames : public platform::RecordingMidiOut {
public:
    FailingNames(int count, int failing, platform::MidiOutResult code)
        : RecordingMidiOut(count), failing_(failing), code_(code) {}
    // With FailingNames(3, 1, NoDriver), id 0 gets its recorded name while ids 1 and 2 return
    // NoDriver and leave the name untouched.
    platform::MidiOutResult DeviceName(int id, std::string* name) override {
        if (id >= failing_) return code_;
        return RecordingMidiOut::DeviceName(id, name);
    }

private:
    int failing_;
    platform::MidiOutResult code_;
};

}  // namespace

TEST_F(TempoDeviceTest, PresetsBpmStepsAndTheLength) {
    // 500000 microseconds a beat is 120 bpm; the length field reads 32 for 16 bars at 0.5 s a
    // beat, and later 80 for 20 bars at 1 s a beat, i.e. bars times 4 beats times seconds per
    // beat.
    RunTempo(500000, 16, [](HeadlessBackend&, Window& w) {
        EXPECT_EQ(w.Title(), "Tempo & Bars");
        EXPECT_EQ(PresetName(w), "Very fast");
        EXPECT_EQ(w.FindControl(kTempoBpmEdit)->Text(), "120");
        EXPECT_EQ(w.FindControl(kTempoLengthEdit)->Text(), "32");
    });
    // 70 bpm on the arrows is 857000 microseconds: "Slow" when opened again.
    RunTempo(750000, 20, [](HeadlessBackend& d, Window& w) {
        d.Type(kTempoBpmEdit, "71");
        // 71 typed and one arrow down gives 70 bpm; 60000000 / 70 is 857142, stored truncated to
        // thousands as 857000, and the preset turns "Custom" at once.
        d.Step(kTempoBpmSpin, -1);
        EXPECT_EQ(PresetName(w), "Custom");
        EXPECT_EQ(WorkingStyle.tempo, 857000);
    });
    RunTempo(WorkingStyle.tempo, 20,
             [](HeadlessBackend&, Window& w) { EXPECT_EQ(PresetName(w), "Slow"); });
    RunTempo(750000, 20, [](HeadlessBackend& d, Window&) {
        d.Type(kTempoBpmEdit, "92");
        d.Step(kTempoBpmSpin, 1);
        d.Step(kTempoBpmSpin, -1);
    });
    // 92 up and back down is 92 bpm again: 60000000 / 92 is 652173, stored as 652000, which maps
    // to preset 3 while 800000 matches none.
    EXPECT_EQ(WorkingStyle.tempo, 652000);
    EXPECT_EQ(TempoPreset(652000), 3);
    EXPECT_EQ(TempoPreset(800000), kCustomTempoPreset);
    // A preset sets tempo and bpm; bars change the length at once.
    RunTempo(800000, 16, [](HeadlessBackend& d, Window& w) {
        EXPECT_EQ(PresetName(w), "Custom");
        d.Select(kTempoPresetCombo, 0);
        EXPECT_EQ(w.FindControl(kTempoBpmEdit)->Text(), "60");
        // Four steps from the 16 bars the dialog opened on give 20 bars; at the 60 bpm of preset 0
        // that is 20 * 4 * 1 s = 80.
        d.Step(kTempoBarsSpin, 4);
        EXPECT_EQ(w.FindControl(kTempoLengthEdit)->Text(), "80");
    });
    EXPECT_EQ(WorkingStyle.tempo, 1000000);
    EXPECT_EQ(WorkingStyle.tuneLength, 20);
}

TEST_F(TempoDeviceTest, ArrowsAtTheirEndsStoreInsideTheRange) {
    // 250000 is 240 bpm and 96 is the bars maximum, so both up arrows stay at their ends; the
    // second run does the same with 2000000 (30 bpm) and 16 bars going down.
    RunTempo(250000, 96, [](HeadlessBackend& d, Window&) {
        d.Step(kTempoBpmSpin, 1);
        d.Step(kTempoBarsSpin, 1);
    });
    EXPECT_EQ(WorkingStyle.tempo, TempoOfBpm(240));
    EXPECT_EQ(WorkingStyle.tuneLength, 96);
    RunTempo(2000000, 16, [](HeadlessBackend& d, Window&) {
        d.Step(kTempoBpmSpin, -1);
        d.Step(kTempoBarsSpin, -1);
    });
    EXPECT_EQ(WorkingStyle.tempo, TempoOfBpm(30));
    EXPECT_EQ(WorkingStyle.tuneLength, 16);
}

TEST_F(TempoDeviceTest, ATempoTooSmallToComputeWithOpensAs500000AndIsKept) {
    // Each of these opens showing 120 bpm and a 32 length; since nothing is typed, OK writes back
    // the tempo exactly as it was.
    for (std::int32_t tempo : {0, 1, 999, -5}) {
        RunTempo(tempo, 16, [](HeadlessBackend&, Window& w) {
            EXPECT_EQ(w.FindControl(kTempoBpmEdit)->Text(), "120");
            EXPECT_EQ(w.FindControl(kTempoLengthEdit)->Text(), "32");
        });
        EXPECT_EQ(WorkingStyle.tempo, tempo);
    }
}

// A field holds only the digits of what is typed, as many as its range
// needs; OK takes a number in range, and refuses any other with one box
// naming the field's range, the dialog staying open (then cancelled).
TEST_F(TempoDeviceTest, TypedNumbersAreTakenInRangeOrRefusedWithOneBox) {
    const std::string tempoBox = "Tempo must be a number from 30 to 240.";
    const std::string barsBox = "Bars must be a number from 16 to 96.";
    // held is the field's text after typing: letters and symbols are dropped, "9０7" keeps only 97
    // (60000000 / 97 truncated gives 618000), and 300 nines are cut to three digits for bpm and
    // two for bars.
    const struct {
        int field;
        std::string typed, held, box;
        std::int32_t tempo;
        int bars;
    } cases[] = {
        {kTempoBpmEdit, "かな", "", tempoBox, 500000, 40},
        {kTempoBpmEdit, "€", "", tempoBox, 500000, 40},
        {kTempoBpmEdit, std::string(300, '9'), "999", tempoBox, 500000, 40},
        {kTempoBpmEdit, "0", "0", tempoBox, 500000, 40},
        {kTempoBpmEdit, "29", "29", tempoBox, 500000, 40},
        {kTempoBpmEdit, "241", "241", tempoBox, 500000, 40},
        {kTempoBpmEdit, "-60", "-60", tempoBox, 500000, 40},
        {kTempoBpmEdit, "30", "30", "", 2000000, 40},
        {kTempoBpmEdit, "9０7", "97", "", 618000, 40},
        {kTempoBpmEdit, "240", "240", "", 250000, 40},
        {kTempoBarsEdit, "かな", "", barsBox, 500000, 40},
        {kTempoBarsEdit, std::string(300, '9'), "99", barsBox, 500000, 40},
        {kTempoBarsEdit, "15", "15", barsBox, 500000, 40},
        {kTempoBarsEdit, "97", "97", barsBox, 500000, 40},
        {kTempoBarsEdit, "16", "16", "", 500000, 16},
        {kTempoBarsEdit, "96", "96", "", 500000, 96},
    };
    // The sink is cleared per case so each row expects either no box or exactly the one naming its
    // field's range.
    for (const auto& c : cases) {
        testing_support::Sink().Clear();
        std::string held;
        const int ended = RunTempo(500000, 40, [&](HeadlessBackend& d, Window& w) {
            d.Type(c.field, c.typed);
            held = w.FindControl(c.field)->Text();
            // An accepted value lets the queued OK close the dialog with kIdOk.
            if (c.box.empty()) return;
            // Queued from inside the user's step, this runs after the refused OK, ending the
            // still-modal dialog; PendingSteps being 0 shows it did run.
            d.Then([](HeadlessBackend& open) { open.TopWindow()->EndModal(platform::kIdCancel); });
        });
        EXPECT_EQ(held, c.held) << c.typed;
        EXPECT_EQ(testing_support::Sink().Texts(),
                  c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box})
            << c.typed;
        EXPECT_EQ(ended, c.box.empty() ? platform::kIdOk : platform::kIdCancel) << c.typed;
        EXPECT_EQ(backend_->PendingSteps(), 0u) << c.typed;
        EXPECT_EQ(WorkingStyle.tempo, c.tempo) << c.typed;
        EXPECT_EQ(WorkingStyle.tuneLength, c.bars) << c.typed;
    }
}

TEST_F(TempoDeviceTest, DeviceChoiceStoresTypeAndDevice) {
    testing_support::Midi().SetDevices({"Synth A", "Port B"});
    AppSettings.ComposeOutputType = 2;
    TheComposeWorker.midiOutDeviceId = -1;
    backend_->Then([](HeadlessBackend& d) {
        Window* w = d.TopWindow();
        EXPECT_EQ(w->Title(), "Device Selection");
        const Control* devices = w->FindControl(kDeviceSecondCombo);
        // The two scripted devices follow a leading "MIDI MAPPER" row, and device id -1 selects
        // that row, so row r stands for device r - 1.
        ASSERT_EQ(devices->Items().size(), 3u);
        EXPECT_EQ(devices->Items()[0].text, "MIDI MAPPER");
        EXPECT_EQ(devices->Selection(), 0);
        EXPECT_EQ(w->FindControl(kDeviceFirstCombo)->Selection(), 0);
        d.Select(kDeviceFirstCombo, 2);  // "MIDI XG (.mid)"
        d.Select(kDeviceSecondCombo, 2);
        // Type row 2 stores type 0 and device row 2 stores device id 1.
        d.Click(322, 117);
    });
    SelectMidiDevice();
    EXPECT_EQ(AppSettings.ComposeOutputType, 0);
    EXPECT_EQ(ComposeOutputType.load(), 0);
    EXPECT_EQ(TheComposeWorker.midiOutDeviceId.load(), 1);
    // Reset by hand because TearDown does not restore the worker's device id.
    TheComposeWorker.midiOutDeviceId = -1;
}

TEST_F(TempoDeviceTest, OtherStoredTypesStartOnGm) {
    // Stored types 9, 10, 24 and 99 all open on type row 0, and Enter stores 2, the type of that
    // row.
    for (int type : {9, 10, 24, 99}) {
        AppSettings.ComposeOutputType = type;
        backend_->Then([](HeadlessBackend& d) {
            EXPECT_EQ(d.TopWindow()->FindControl(kDeviceFirstCombo)->Selection(), 0);
            d.Key(Key::Enter);
        });
        SelectMidiDevice();
        // OK maps the "MIDI GM (.mid)" shown back; nothing outside the list.
        EXPECT_EQ(AppSettings.ComposeOutputType, 2);
    }
    // Rows -1 and 3 give -1, while format 24 names type row 10, yet the dialog still opened it on
    // row 0.
    EXPECT_EQ(TypeOfTypeListRow(-1), -1);
    EXPECT_EQ(TypeOfTypeListRow(3), -1);
    EXPECT_EQ(FormatOf(24).typeListRow, 10);
    TheComposeWorker.midiOutDeviceId = -1;
}

TEST_F(TempoDeviceTest, AFailingDeviceNameShowsItsTextAndEndsTheList) {
    auto previous = platform::SetMidiOutSystem(
        std::make_shared<FailingNames>(3, 1, platform::MidiOutResult::NoDriver));
    backend_->Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->FindControl(kDeviceSecondCombo)->Items().size(), 2u);
        d.Key(Key::Enter);
    });
    SelectMidiDevice();
    // Put back before the ASSERT below, so a failing assertion cannot leave the failing device
    // list installed for later tests.
    platform::SetMidiOutSystem(previous);
    ASSERT_EQ(testing_support::Sink().Count(), 1u);
    EXPECT_EQ(testing_support::Sink().Texts()[0], "ドライバがインストールされていません。");
    // A failure on device 0 is listed without a box.
    previous = platform::SetMidiOutSystem(
        std::make_shared<FailingNames>(2, 0, platform::MidiOutResult::BadDeviceId));
    testing_support::Sink().Clear();
    backend_->Then([](HeadlessBackend& d) { d.Key(Key::Enter); });
    SelectMidiDevice();
    platform::SetMidiOutSystem(previous);
    // Device 0's failure is listed without a box, and the one box comes from device 1, which fails
    // too and ends the list.
    EXPECT_EQ(testing_support::Sink().Count(), 1u);  // device 1 fails too
    EXPECT_STREQ(MidiDeviceErrorText(platform::MidiOutResult::Error), "");
    TheComposeWorker.midiOutDeviceId = -1;
}
