// The settings pages and the small value dialogs driven as a user would:
// clicks on the skin buttons, Enter and Esc, arrow steps, list choices and
// scripted answers to the folder chooser, nested dialogs and boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "app/compose_setting_dialog.h"
#include "app/convert_algo_dialog.h"
#include "app/convert_setting_dialog.h"
#include "app/device_selection_dialog.h"
#include "app/display_setting_dialog.h"
#include "app/edit_setting_dialog.h"
#include "app/function_setting_dialog.h"
#include "app/holder_selection_dialog.h"
#include "app/number_box.h"
#include "app/ringtone_setting_dialog.h"
#include "app/shell_seams.h"
#include "app/system_setting_dialog.h"
#include "app/terminal_selection_dialog.h"
#include "app/tune_name_dialog.h"
#include "compose/compose_control.h"
#include "core/settings.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/ui.h"
#include "tests/support/test_support.h"

using namespace platform::ui;

namespace {

// kGrid[0] repeats kOk, so indices 1 to 4 address the four page buttons and a button number drawn
// in the toggle test indexes this array directly.
constexpr Point kOk{322, 117};
constexpr Point kGrid[5] = {{322, 117}, {84, 55}, {233, 56}, {83, 105}, {233, 107}};

using Record = std::array<unsigned char, sizeof(AppSettingsRecord)>;

// Copies the whole global record byte for byte, so a comparison sees every field and also any
// padding that a dialog writes.
Record Bytes() {
    Record r{};
    std::memcpy(r.data(), &AppSettings, r.size());
    return r;
}

// Offsets of the bytes that differ between two records.
std::set<std::size_t> Changed(const Record& a, const Record& b) {
    // Both records have the same fixed size, so one index walks both; the result is empty when
    // nothing changed.
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) out.insert(i);
    return out;
}

void ClickAt(HeadlessBackend& d, Point p) {
    d.Click(p.x, p.y);
}

// Presses the button at p from the keyboard: Tab until the focus mark frames
// it, then Space.
void KeyPressAt(HeadlessBackend& d, Point p) {
    // Reads only the last canvas operation after each Tab, taking a Frame around p as the focus
    // mark; after eight Tabs without one it records a failure and presses nothing.
    for (int tabs = 0; tabs < 8; ++tabs) {
        d.Key(Key::Tab);
        const CanvasOp& last = d.Ops(*d.TopWindow()).back();
        if (last.kind == CanvasOp::Kind::Frame && last.rect.Contains(p)) return d.Key(Key::Space);
    }
    ADD_FAILURE() << "no focus mark on " << p.x << "," << p.y;
}

class SettingsDialogsTest : public ::testing::Test {
protected:
    // Each test gets a fresh backend so queued steps and beep counts never carry over, and the
    // message sink starts at zero for the counts the tests check.
    void SetUp() override {
        saved_ = AppSettings;
        backend_ = std::make_shared<HeadlessBackend>();
        InstallBackend(backend_);
        ResetSkinBlitFailure();
        testing_support::Sink().Clear();
    }
    void TearDown() override {
        // The backend is removed before the settings are restored, so no window can still act on
        // the global record.
        InstallBackend(nullptr);
        AppSettings = saved_;
    }
    // Queues one step for the dialog that waits next.
    void Then(std::function<void(HeadlessBackend&)> step) { backend_->Then(std::move(step)); }

    std::shared_ptr<HeadlessBackend> backend_;
    // A copy of the global settings taken in SetUp; TearDown writes it back so each test's changes
    // stay local.
    AppSettingsRecord saved_;
};

}  // namespace

// The steps run in order, one per dialog that waits: Common Setting, the page behind button 4,
// Random Style Setting, then the Tune Length number box.
TEST_F(SettingsDialogsTest, RandomStyleLengthThroughTheHubs) {
    AppSettings.SettingsDialogValue = 24;
    const Record before = Bytes();
    Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->Title(), "Common Setting");
        ClickAt(d, kGrid[4]);
    });
    Then([](HeadlessBackend& d) { ClickAt(d, kGrid[2]); });  // "Random Style"
    Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->Title(), "Random Style Setting");
        ClickAt(d, kGrid[1]);  // "Tune Length"
    });
    Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->Title(), "Tune Length");
        EXPECT_EQ(d.TopWindow()->FindControl(kNumberBoxMainEdit)->Text(), "24");
        d.Type(kNumberBoxMainEdit, "40");
        ClickAt(d, kOk);
    });
    // These three OKs close the pages still open, innermost first, so OpenSystemSetting returns.
    for (int i = 0; i < 3; ++i)
        Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
    OpenSystemSetting(nullptr);
    EXPECT_EQ(AppSettings.SettingsDialogValue, 40);
    // 24 and 40 differ only in their low byte (0x18 and 0x28), so on a little-endian layout the
    // int at 788 shows as the one changed offset.
    EXPECT_EQ(Changed(before, Bytes()), (std::set<std::size_t>{788}));
    // Zero pending steps shows that every expected dialog opened and took its step.
    EXPECT_EQ(backend_->PendingSteps(), 0u);
}

TEST_F(SettingsDialogsTest, DeviceSelectionOpensCentredOverCommonSetting) {
    // The worker's device id is not part of AppSettings, so TearDown does not restore it; it is
    // saved here and written back at the end.
    const int device = TheComposeWorker.midiOutDeviceId.load();
    Window owner;
    owner.SetClientSize(Size{644, 464});
    owner.Move(Point{300, 200});
    // The centre is the position plus half the client size; for the owner below, (300,200) with
    // 644x464 gives (622,432), which is the point the page must sit on.
    auto centre = [](const Window& w) {
        return Point{w.Position().x + w.ClientSize().width / 2,
                     w.Position().y + w.ClientSize().height / 2};
    };
    Point page{};
    // Captures by reference are sound because the steps run inside OpenSystemSetting, while page
    // and owner are still in scope.
    Then([&](HeadlessBackend& d) {
        page = centre(*d.TopWindow());
        ClickAt(d, kGrid[2]);  // "Midi Device"
    });
    Then([&](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->Title(), "Device Selection");
        EXPECT_EQ(centre(*d.TopWindow()), page);
    });
    Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
    OpenSystemSetting(&owner);
    EXPECT_EQ(page, centre(owner));
    EXPECT_EQ(backend_->PendingSteps(), 0u);
    TheComposeWorker.midiOutDeviceId = device;
}

// Each row gives the typed text, the spin presses (the sign gives the direction) and the stored
// value: 20 stepped down ten times stops at 16, 90 stepped up stops at 96, and the two
// eleven-digit entries are refused and keep 24.
TEST_F(SettingsDialogsTest, RandomStyleLengthStopsAtItsEnds) {
    for (const auto& [typed, steps, stored] :
         {std::tuple{"20", -10, 16}, std::tuple{"90", 10, 96}, std::tuple{"500", 0, 50},
          std::tuple{"99999999999", 0, 24}, std::tuple{"-99999999999", 0, 24}}) {
        // The value is reset before each row, so a refused entry shows up as 24 rather than the
        // previous row's result.
        AppSettings.SettingsDialogValue = 24;
        Then([](HeadlessBackend& d) { ClickAt(d, kGrid[1]); });
        // typed and steps are copied into init-captures because structured bindings cannot be
        // captured by name before C++20.
        Then([t = std::string(typed), s = steps](HeadlessBackend& d) {
            d.Type(kNumberBoxMainEdit, t);
            for (int i = 0; i < std::abs(s); ++i)
                d.Step(kNumberBoxMainSpin, s > 0 ? 1 : -1);
            ClickAt(d, kOk);
            if (d.TopWindow()->Title() == "Tune Length") d.Key(Key::Esc);  // refused
        });
        Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
        EditSetting page;
        page.DoModal();
        EXPECT_EQ(AppSettings.SettingsDialogValue, stored) << typed;
    }
    // Only the two eleven-digit rows leave 24 in place, so they account for the two messages.
    EXPECT_EQ(testing_support::Sink().Count(), 2u);  // "Tune Length must be a number ..."
}

// Button 4 turns the watermark on and opens the Tune Name box prefilled with the old text; Enter
// accepts it before the page's OK.
TEST_F(SettingsDialogsTest, WatermarkOnAsksForNineteenCharactersOffKeepsTheText) {
    AppSettings.WatermarkEnabled = 0;
    std::strcpy(AppSettings.WatermarkText, "old");
    Then([](HeadlessBackend& d) { ClickAt(d, kGrid[4]); });
    Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->Title(), "Tune Name");
        EXPECT_EQ(d.TopWindow()->FindControl(kTuneNameEdit)->Text(), "old");
        // 30 plus 4970 characters makes 5000 typed characters, far past the 19 that are kept.
        d.Type(kTuneNameEdit, "abcdefghijklmnopqrstuvwxyz0123" + std::string(4970, 'x'));
        EXPECT_EQ(testing_support::Sink().Count(), 1u);  // the cut is told
        d.Key(Key::Enter);
    });
    Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
    {
        ConvertSetting page;
        page.DoModal();
    }
    EXPECT_EQ(AppSettings.WatermarkEnabled, 1);
    EXPECT_STREQ(AppSettings.WatermarkText, "abcdefghijklmnopqrs");

    // Switched off: no text box, the text stays.
    Then([](HeadlessBackend& d) {
        // Turning the watermark off opens no box: the top window is still the page itself.
        ClickAt(d, kGrid[4]);
        EXPECT_EQ(d.TopWindow()->Title(), "Convert Setting");
        ClickAt(d, kOk);
    });
    {
        ConvertSetting page;
        page.DoModal();
    }
    EXPECT_EQ(AppSettings.WatermarkEnabled, 0);
    EXPECT_STREQ(AppSettings.WatermarkText, "abcdefghijklmnopqrs");
    // FirstCharacters counts characters, not bytes, so the three multi-byte characters come back
    // whole.
    EXPECT_EQ(FirstCharacters("日本語のテキスト", 3), "日本語");
}

TEST_F(SettingsDialogsTest, RingtoneTerminalAndLimitAreStored) {
    AppSettings.TerminalIndex = 0;
    AppSettings.RingtoneSizeLimit = 18000;
    // Snapshot taken after the two starting values are set, so only this test's dialog work counts
    // as change.
    const Record before = Bytes();
    Then([](HeadlessBackend& d) { ClickAt(d, kGrid[3]); });
    Then([](HeadlessBackend& d) {
        Window* w = d.TopWindow();
        EXPECT_EQ(w->Title(), "Terminal");
        EXPECT_EQ(w->FindControl(kTerminalLimitEdit)->Text(), "18000");
        d.Select(kTerminalCombo, 3);
        d.Type(kTerminalLimitEdit, std::string(300, '9'));  // held to "99999", refused
        ClickAt(d, kOk);
        // The refusal leaves the dialog open with exactly one message, so the next Type goes to
        // the same edit.
        EXPECT_EQ(testing_support::Sink().Texts(),
                  std::vector<std::string>{"Terminal limit must be a number from 1000 to 30000."});
        d.Type(kTerminalLimitEdit, "12345");
        ClickAt(d, kOk);
    });
    Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
    RingtoneSetting page;
    page.DoModal();
    EXPECT_EQ(AppSettings.TerminalIndex, 3);
    EXPECT_EQ(AppSettings.RingtoneSizeLimit, 12345);
    // 18000 is 0x4650 and 12345 is 0x3039, so both low bytes of the limit at 1076 change;
    // TerminalIndex 0 to 3 changes only byte 1400.
    EXPECT_EQ(Changed(before, Bytes()), (std::set<std::size_t>{1076, 1077, 1400}));
}

TEST_F(SettingsDialogsTest, TerminalChoiceStartsOnTheFirstAndSuggestsNinetyPercent) {
    TerminalTable table;
    // The first row whose byte limit is 9999, found by a linear scan that stops at the first
    // match.
    int row9999 = -1;
    for (int r = 0; r < table.Count() && row9999 < 0; ++r)
        if (table.GetByteLimit(r) == 9999) row9999 = r;
    ASSERT_GE(row9999, 0);
    // All three starting indices, including -1, still open on row 0, as the first expectation in
    // the step checks.
    for (int start : {52, 99, -1}) {
        CTerminalSelectionDlg dlg;
        dlg.title = "Terminal";
        dlg.numberMinimum = 1000;
        dlg.numberMaximum = 30000;
        dlg.numberValue = 40000;  // outside the range: held to it
        dlg.terminalIndex = start;
        // The reference capture covers dlg, table and row9999, which outlive DoModal in this
        // iteration.
        Then([&](HeadlessBackend& d) {
            Window* w = d.TopWindow();
            EXPECT_EQ(w->FindControl(kTerminalCombo)->Selection(), 0);
            EXPECT_EQ(w->FindControl(kTerminalInfo)->Text(), TerminalInfoLines(table, 0));
            d.Select(kTerminalCombo, row9999);
            // Choosing a row replaces the typed limit with the suggestion: 9999 gives 8999, and
            // 99999 gives 89999 below, consistent with nine tenths rounded down.
            EXPECT_EQ(w->FindControl(kTerminalLimitEdit)->Text(), "8999");
            EXPECT_EQ(w->FindControl(kTerminalInfo)->Text(), TerminalInfoLines(table, row9999));
            EXPECT_TRUE(w->IsModal());
            ClickAt(d, kOk);
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.terminalIndex, row9999);
        EXPECT_EQ(dlg.numberValue, 8999);
    }
    EXPECT_EQ(SuggestedByteLimit(99999), 89999);
    // The info text has no carriage returns.
    EXPECT_EQ(TerminalInfoLines(table, 0).find('\r'), std::string::npos);
    EXPECT_NE(TerminalInfoLines(table, 0).find("Foma N Fm 50"), std::string::npos);
}

TEST_F(SettingsDialogsTest, FoldersGetOneSlashCancelKeepsTheOld) {
    auto& chooser = testing_support::Chooser();
    std::strcpy(AppSettings.WorkFolder, "/old/");
    // The chooser answers in queue order: a path without a trailing slash, a cancel, then a path
    // that already ends in one.
    chooser.QueueFolder("/tmp");
    chooser.QueueCancel();
    chooser.QueueFolder("/tmp/out/");
    Then([](HeadlessBackend& d) {
        ClickAt(d, kGrid[3]);
        // "/tmp" is stored with one slash added; the cancel below leaves it as it is, and
        // "/tmp/out/" keeps its single slash.
        EXPECT_STREQ(AppSettings.WorkFolder, "/tmp/");
        ClickAt(d, kGrid[3]);
        EXPECT_STREQ(AppSettings.WorkFolder, "/tmp/");
        ClickAt(d, kGrid[2]);
        EXPECT_STREQ(AppSettings.OutputFolder, "/tmp/out/");
        ClickAt(d, kOk);
    });
    HolderSelection page;
    page.DoModal();
    auto requests = chooser.FolderRequests();
    // Only the title of the last request is checked.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.back().title, "Select a Folder!");
}

TEST_F(SettingsDialogsTest, FontPickerLargeWarnsStandardAndEscDoNot) {
    // Large (1) gives one warning, Standard (0) none, and Esc with Large already set keeps 1
    // without a warning.
    for (int choice : {1, 0, -1}) {  // -1: Esc with Large already set
        if (choice < 0) AppSettings.LargeFont = 1;
        // The sink is cleared every round because the count is checked per choice.
        testing_support::Sink().Clear();
        Then([](HeadlessBackend& d) { ClickAt(d, kGrid[4]); });
        Then([choice](HeadlessBackend& d) {
            Window* w = d.TopWindow();
            EXPECT_EQ(w->Title(), "Font Size");
            EXPECT_FALSE(w->FindControl(kDeviceSecondCombo)->IsVisible());
            if (choice < 0) return d.Key(Key::Esc);
            d.Select(kDeviceFirstCombo, choice);
            ClickAt(d, kOk);
        });
        Then([](HeadlessBackend& d) { ClickAt(d, kOk); });
        DisplaySetting page;
        page.DoModal();
        EXPECT_EQ(AppSettings.LargeFont, choice < 0 ? 1 : choice);
        EXPECT_EQ(testing_support::Sink().Count(), choice == 1 ? 1u : 0u);
        if (choice == 1) {
            EXPECT_EQ(testing_support::Sink().Texts()[0],
                      "Text may not fit into display area with large font.");
        }
    }
}

TEST_F(SettingsDialogsTest, OneListPickerLeavesTheSecondValueAndOutsidePresetsStartFirst) {
    DeviceSelection picker;
    picker.lists.title = "Pick";
    picker.lists.firstTexts = {"a", "b", "c"};
    picker.lists.firstCount = 3;
    // firstIndex 7 lies outside the three entries, so the list opens on entry 0.
    picker.lists.firstIndex = 7;
    picker.lists.secondValue = 1234;
    Then([](HeadlessBackend& d) {
        EXPECT_EQ(d.TopWindow()->FindControl(kDeviceFirstCombo)->Selection(), 0);
        d.Select(kDeviceFirstCombo, 2);
        d.Key(Key::Enter);
    });
    // The beep count is read before the dialog runs, so the comparison shows Enter made no beep.
    const int beeps = backend_->Beeps();
    picker.mode = 1;
    picker.DoModal();
    EXPECT_EQ(picker.lists.firstIndex, 2);
    EXPECT_EQ(picker.lists.secondValue, 1234);
    EXPECT_EQ(backend_->Beeps(), beeps);
    // An index equal to the count is past the end and falls back to 0; with no entries the result
    // is -1.
    EXPECT_EQ(PresetIndex(3, 3), 0);
    EXPECT_EQ(PresetIndex(0, 0), -1);
}

// Seeded random clicks on the pure toggles of each page, then OK: exactly the
// settings toggled an odd number of times change, and no other byte. Every
// other press comes from the keyboard (Tab to the button, Space).
TEST_F(SettingsDialogsTest, TogglePagesChangeExactlyTheOddlyToggledFields) {
    // offsets holds one entry per button, numbered from 1; an offset of 0 marks a button that is
    // skipped, so a real field at offset 0 cannot be listed.
    struct Page {
        std::function<void()> run;
        std::vector<std::size_t> offsets;  // of the fields behind buttons 1..
    };
    const Page pages[] = {
        {[] {
             ComposeSetting p;
             p.DoModal();
         },
         {4, 792, 1116, 0}},  // 4: no setting
        {[] {
             ConvertSetting p;
             p.DoModal();
         },
         {16, 1088, 796}},
        {[] {
             DisplaySetting p;
             p.DoModal();
         },
         {8, 800, 808}},
        {[] {
             RingtoneSetting p;
             p.DoModal();
         },
         {816, 812}},
        {[] {
             ConvertAlgoSetting p;
             p.DoModal();
         },
         {1112, 1380, 1384, 1388}},
        {[] {
             EditSetting p;
             p.DoModal();
         },
         {0, 12}},  // button 1 asks a number
    };
    // The fixed seed repeats the same clicks on every run; the draws happen inside the steps, so
    // they follow the order in which the dialogs open.
    std::mt19937 random(40);
    for (const Page& page : pages) {
        for (int round = 0; round < 8; ++round) {
            const Record before = Bytes();
            std::vector<int> counts(page.offsets.size(), 0);
            Then([&](HeadlessBackend& d) {
                // From 0 to 8 clicks per round; a round with none checks that OK alone changes
                // nothing.
                const int clicks = static_cast<int>(random() % 9);
                for (int c = 0; c < clicks; ++c) {
                    const int button = 1 + static_cast<int>(random() % page.offsets.size());
                    if (page.offsets[button - 1] == 0) continue;  // no toggle there
                    ++counts[button - 1];
                    (c % 2 == 1 ? KeyPressAt : ClickAt)(d, kGrid[button]);
                }
                (round % 2 == 1 ? KeyPressAt : ClickAt)(d, kOk);
            });
            page.run();
            std::set<std::size_t> expected;
            for (std::size_t i = 0; i < counts.size(); ++i)
                if (counts[i] % 2 == 1) expected.insert(page.offsets[i]);
            std::set<std::size_t> starts;
            for (std::size_t offset : Changed(before, Bytes()))
                starts.insert(offset & ~3u);
            EXPECT_EQ(starts, expected);
            for (std::size_t offset : expected) {
                std::int32_t was = 0;
                std::int32_t now = 0;
                std::memcpy(&was, before.data() + offset, 4);
                std::memcpy(&now, Bytes().data() + offset, 4);
                // A flip turns any nonzero value into 0 and 0 into 1, which is what an odd number
                // of presses must leave.
                EXPECT_EQ(now, was != 0 ? 0 : 1) << offset;
            }
        }
    }
}

TEST_F(SettingsDialogsTest, ComposeSettingOkAloneKeepsItsSettings) {
    // The mixed starting values mean any field the page rewrote to something else would show up as
    // a changed byte.
    AppSettings.StartAt2ndBar = 1;
    AppSettings.DontPlay = 0;
    AppSettings.UseGroupInstruments = 1;
    const Record before = Bytes();
    Then([](HeadlessBackend& d) {
        // The page's client area must be 346 by 144.
        EXPECT_EQ(d.TopWindow()->ClientSize(), (Size{346, 144}));
        ClickAt(d, kOk);
    });
    ComposeSetting page;
    page.DoModal();
    EXPECT_TRUE(Changed(before, Bytes()).empty());
}

TEST_F(SettingsDialogsTest, EscAndTheCloseBoxLeaveEveryPageStoringNothing) {
    const std::vector<std::function<void()>> pages = {
        [] {
            SystemSetting p;
            p.DoModal();
        },
        [] {
            FunctionSetting p;
            p.DoModal();
        },
        [] {
            HolderSelection p;
            p.DoModal();
        },
        [] {
            ComposeSetting p;
            p.DoModal();
        },
        [] {
            ConvertSetting p;
            p.DoModal();
        },
        [] {
            DisplaySetting p;
            p.DoModal();
        },
        [] {
            RingtoneSetting p;
            p.DoModal();
        },
        [] {
            ConvertAlgoSetting p;
            p.DoModal();
        },
        [] {
            EditSetting p;
            p.DoModal();
        },
        [] {
            TuneName p;
            p.DoModal();
        },
        [] {
            CTerminalSelectionDlg p;
            p.DoModal();
        },
    };
    const Record before = Bytes();
    const int beeps = backend_->Beeps();
    for (const auto& run : pages) {
        for (const bool esc : {true, false}) {
            // Each page runs twice, once left with Esc and once with the close box, and one step
            // is queued per run.
            Then([esc](HeadlessBackend& d) { esc ? d.Key(Key::Esc) : d.Close(); });
            run();
            // No step left pending shows that each page actually opened and consumed its close.
            EXPECT_EQ(backend_->PendingSteps(), 0u);
        }
    }
    EXPECT_EQ(backend_->Beeps(), beeps);
    // Across all 22 runs, nothing beeped and no byte of the record changed.
    EXPECT_TRUE(Changed(before, Bytes()).empty());
}
