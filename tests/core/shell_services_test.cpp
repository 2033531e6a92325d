/*
 * Tests the shell services layer: progress dots, the numbered output file name and its
 * saved-status message, common dialog error boxes, file copying, and the hand-off of conversions
 * to installed converter services. The fixture installs a RecordingShellServices before each test,
 * so each draw, panel redraw, paint, title and power request is counted and can be inspected
 * afterwards. Shared texts and values are process globals, so SetUp clears them and TearDown
 * uninstalls both service kinds and zeroes OutputType. Messages and boxes go to the Sink from
 * test_support, which the tests read back in order.
 */
#include "core/shell_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/conversion_services.h"
#include "core/settings.h"
#include "tests/support/test_support.h"

using testing_support::ReadFileText;
using testing_support::ScratchDir;
using testing_support::Sink;
using testing_support::WriteFileText;

namespace {

using Kind = RecordingShellServices::Kind;

class ShellServicesTest : public ::testing::Test {
protected:
    // Clears the four shared texts before InitSharedShellValues, so dots and status text left by
    // an earlier test cannot leak into the counts checked here.
    void SetUp() override {
        shell_ = std::make_shared<RecordingShellServices>();
        SetShellServices(shell_);
        for (SharedText* t : {&StatusText, &ResultText, &ProgressDotsText, &ComposeProgressText})
            t->Clear();
        InitSharedShellValues();
    }
    // Services and OutputType are globals that outlive the fixture, so they are put back here for
    // tests that do not use this fixture.
    void TearDown() override {
        SetShellServices(nullptr);
        SetConversionServices(nullptr);
        OutputType = 0;
    }

    std::shared_ptr<RecordingShellServices> shell_;
};

}  // namespace

// Each AddProgressDot adds one star and issues one DrawStatus. The 22nd call finds 21 stars,
// restarts at one, and still draws, which gives 22 requests. Request index 20 is the 21st call.
TEST_F(ShellServicesTest, ProgressDotsWrapAfterTwentyOne) {
    for (int i = 1; i <= 21; ++i) {
        AddProgressDot();
        EXPECT_EQ(ProgressDotsText.Get(), std::string(i, '*'));
    }
    // The 21st dot was shown, then the collection started again.
    EXPECT_EQ(ComposeProgressText.Get(), "");
    AddProgressDot();
    EXPECT_EQ(ProgressDotsText.Get(), "*");
    EXPECT_EQ(shell_->Count(Kind::DrawStatus), 22);
    // Each redraw saw the dots of its call.
    auto requests = shell_->Requests();
    EXPECT_EQ(requests[20].progressDots, std::string(21, '*'));
    EXPECT_EQ(requests[21].progressDots, "*");

    // The slow variant adds one dot per three calls, but redraws every call.
    ComposeProgressText.Clear();
    shell_->Clear();
    // The slow variant keeps its own count in the caller's variable and writes to
    // ComposeProgressText, not ProgressDotsText: 9 calls give 3 stars but 9 draws.
    unsigned calls = 0;
    for (int i = 0; i < 9; ++i)
        AddProgressDotSlow(calls);
    EXPECT_EQ(ComposeProgressText.Get(), "***");
    EXPECT_EQ(shell_->Count(Kind::DrawStatus), 9);
}

// The analysis callbacks return 0 and repaint the panel instead of drawing the status. One reset
// plus 20 advances gives 21 RedrawPanel requests. The last one carries 21 stars even though the
// text is emptied right after.
TEST_F(ShellServicesTest, AnalysisCallbacksRepaintThePanel) {
    EXPECT_EQ(ResetProgressText(), 0);
    EXPECT_EQ(ProgressDotsText.Get(), "*");
    for (int i = 2; i <= 20; ++i) {
        EXPECT_EQ(AdvanceProgressText(), 0);
        EXPECT_EQ(ProgressDotsText.Get(), std::string(i, '*'));
    }
    AdvanceProgressText();  // 21 dots: shown, then emptied
    EXPECT_EQ(ProgressDotsText.Get(), "");
    EXPECT_EQ(shell_->Count(Kind::RedrawPanel), 21);
    EXPECT_EQ(shell_->Requests().back().progressDots, std::string(21, '*'));
    EXPECT_EQ(shell_->Count(Kind::DrawStatus), 0);
}

// The file number is printed as two digits into MYMIDInn.MID. The status message shows the name in
// lower case and sends one BroadcastPaint.
TEST_F(ShellServicesTest, SavedTuneStatusNamesTheNumberedFile) {
    EXPECT_EQ(OutputFileName.Get(), "MYMIDI00.MID");
    SetOutputFileNumber(7);
    EXPECT_EQ(OutputFileName.Get(), "MYMIDI07.MID");
    ShowSavedTuneStatus();
    EXPECT_EQ(ResultText.Get(), "The file is saved as mymidi07.mid");
    EXPECT_EQ(shell_->Count(Kind::BroadcastPaint), 1);

    SetOutputFileNumber(99);
    ShowSavedTuneStatus();
    EXPECT_EQ(ResultText.Get(), "The file is saved as mymidi99.mid");
    SetOutputFileNumber(100);  // the number wraps like the tune number
    EXPECT_EQ(OutputFileName.Get(), "MYMIDI00.MID");

    shell_->SetMainWindowTitle("[07]");
    EXPECT_EQ(shell_->LastTitle(), "[07]");
    DisablePowerSaving();
    EXPECT_EQ(shell_->Count(Kind::DisablePowerSaving), 1);

    // Without installed services the headless one takes the requests.
    SetShellServices(nullptr);
    // With the recorder uninstalled, this dot must not reach it.
    AddProgressDot();
    EXPECT_EQ(shell_->Count(Kind::DrawStatus), 0);
}

// Dirties one drum cell and the file name to show that InitSharedShellValues resets every cell to
// 6, the name and each slot path, not just fresh memory.
TEST_F(ShellServicesTest, SharedValuesStartAtTheirDefaults) {
    CreatedDrumPatterns[1][5] = 12;
    OutputFileName.Set("MYMIDI42.MID");
    InitSharedShellValues();
    for (const auto& row : CreatedDrumPatterns)
        for (int kind : row)
            EXPECT_EQ(kind, 6);
    EXPECT_EQ(OutputFileName.Get(), "MYMIDI00.MID");
    for (const ConversionInputSlot& slot : ConversionInputSlots)
        EXPECT_TRUE(slot.Path.empty());
}

TEST_F(ShellServicesTest, CopyFileBytesCopiesAndReportsFailures) {
    std::string dir = ScratchDir();
    std::string big;
    // 40000 bytes of a repeating i*7 pattern, copied over a 50000-byte file, show that the target
    // is truncated to the source and not overwritten in place.
    for (int i = 0; i < 40000; ++i)
        big += static_cast<char>(i * 7);
    WriteFileText(dir + "/src.mid", big);
    WriteFileText(dir + "/dst.mid", std::string(50000, 'x'));
    EXPECT_EQ(CopyFileBytes(dir + "/src.mid", dir + "/dst.mid"), 1);
    EXPECT_EQ(ReadFileText(dir + "/dst.mid"), big);  // truncated to the source
    WriteFileText(dir + "/empty.mid", "");
    EXPECT_EQ(CopyFileBytes(dir + "/empty.mid", dir + "/dst.mid"), 1);
    EXPECT_EQ(ReadFileText(dir + "/dst.mid"), "");

    // A copy onto itself keeps the file.
    EXPECT_EQ(CopyFileBytes(dir + "/src.mid", dir + "/./src.mid"), 1);
    EXPECT_EQ(ReadFileText(dir + "/src.mid"), big);
    EXPECT_EQ(Sink().Count(), 0u);

    // A missing source returns 0 and reports two lines, the box text and then the path with the
    // system error, and creates no target.
    EXPECT_EQ(CopyFileBytes(dir + "/none.mid", dir + "/out.mid"), 0);
    ASSERT_EQ(Sink().Count(), 2u);
    EXPECT_EQ(Sink().Texts()[0], "ZAWCFF010126 Can not open file for play.");
    EXPECT_EQ(Sink().Texts()[1], dir + "/none.mid: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.mid"));

    Sink().Clear();
    EXPECT_EQ(CopyFileBytes(dir + "/src.mid", dir + "/no/such/folder.mid"), 0);
    EXPECT_EQ(Sink().Count(), 2u);
}

// A 20000-byte copy under a 4096-byte write limit fails for both an existing and a new target. The
// old content survives, and the folder listing, taken before and after, shows no leftover or
// partial file.
TEST_F(ShellServicesTest, ACopyThatCannotBeWrittenNamesTheTargetAndLeavesNoPartialFile) {
    const std::string dir = ScratchDir();
    std::string tune;
    for (int i = 0; i < 20000; ++i)
        tune += static_cast<char>(i * 13);
    WriteFileText(dir + "/temp.mid", tune);
    WriteFileText(dir + "/MYMIDI02.MID", "old tune");
    const std::vector<std::string> before = testing_support::FolderNames(dir);
    const std::vector<std::string> box = {"ZAWCFF010126 Can not open file for play."};
    {
        // A disk that fills at 4096 bytes: neither a new nor an old tune file
        // is cut short.
        testing_support::FileSizeLimit full(4096);
        for (const char* name : {"/MYMIDI02.MID", "/MYMIDI03.MID"}) {
            Sink().Clear();
            EXPECT_EQ(CopyFileBytes(dir + "/temp.mid", dir + name), 0) << name;
            EXPECT_EQ(Sink().Texts(),
                      (std::vector<std::string>{box[0], dir + name + ": File too large"}))
                << name;
        }
    }
    EXPECT_TRUE(ReadFileText(dir + "/MYMIDI02.MID") == "old tune") << "the old tune was cut";
    EXPECT_EQ(testing_support::FolderNames(dir), before);
    // A folder that is not there is named with the file, not the source.
    Sink().Clear();
    EXPECT_EQ(CopyFileBytes(dir + "/temp.mid", dir + "/gone/MYMIDI04.MID"), 0);
    EXPECT_EQ(Sink().Texts(), (std::vector<std::string>{
                                  box[0], dir + "/gone/MYMIDI04.MID: No such file or directory"}));
}

// A plain TEST without the fixture: the code is printed as eight uppercase hex digits after the
// tag, so 0x3002 gives 00003002 and 77 gives 0000004D, which falls to the undefined-error text.
TEST(CommonDialogErrors, ShownWithTheShellTag) {
    ReportCommonDialogError(0x3002);
    ReportCommonDialogError(4);
    ReportCommonDialogError(77);
    auto boxes = Sink().Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].kind, platform::BoxKind::Info);
    EXPECT_EQ(boxes[0].text, "ZAGN00003002 File name is invalid!");
    EXPECT_EQ(boxes[1].text, "ZAGN00000004 Instance handle is invalid! ");
    EXPECT_EQ(boxes[2].text, "ZAGN0000004D Undefined error occured!");
}

TEST_F(ShellServicesTest, ConversionGoesThroughTheInstalledConverters) {
    // AppSettings is a global, so it is copied here and restored at the end.
    const AppSettingsRecord saved = AppSettings;
    const std::string path = "/work/temp.mid";
    const std::string target = "/work/out/x.mld";
    EXPECT_EQ(ConvertToOutputFormat(MakeConversionRequest(0, path, target)).written,
              0);  // no converter

    auto converters = std::make_shared<RecordingConversionServices>();
    SetConversionServices(converters);
    // AdjustVoice is read from AppSettings at call time. The first call records 1 and the second
    // records 0.
    AppSettings.AdjustVoice = 1;
    // The recorder returns 0 until SetResult(1), yet a refused outcome still names the target as
    // its result file.
    const ConversionOutcome refused =
        ConvertToOutputFormat(MakeConversionRequest(13, path, target));
    EXPECT_EQ(refused.written, 0);
    EXPECT_EQ(refused.resultFile, target);
    converters->SetResult(1);
    AppSettings.AdjustVoice = 0;
    EXPECT_EQ(ConvertToOutputFormat(MakeConversionRequest(4, path, target)).written, 1);
    auto calls = converters->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].source, "/work/temp.mid");
    EXPECT_EQ(calls[0].target, target);
    EXPECT_EQ(calls[0].adjustVoice, 1);
    EXPECT_EQ(calls[0].format.id, 13);
    EXPECT_EQ(calls[1].format.id, 4);
    EXPECT_EQ(calls[1].adjustVoice, 0);

    // SetConversionServices returns the services it replaced. After removal no further call
    // reaches the old recorder, whose call count stays at 2.
    auto replaced = SetConversionServices(nullptr);
    EXPECT_EQ(replaced, converters);
    EXPECT_EQ(ConvertToOutputFormat(MakeConversionRequest(0, path, target)).written, 0);
    EXPECT_EQ(converters->Calls().size(), 2u);
    AppSettings = saved;
}
