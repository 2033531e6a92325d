// The panel's Play action in edit and convert mode: the last result played
// by the listen driver of its output type, or the listen stopped.
#include <string>

#include "app/main_dlg.h"
#include "app/ringtone_listen.h"
#include "app/shell_seams.h"
#include "app/wave_listen.h"
#include "compose/compose_control.h"
#include "convert/mobile_data.h"
#include "convert/ringtone/ma1_data.h"
#include "core/app_utilities.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"

namespace {

constexpr ErrorCode kNothingToPlayError =
    0xFF010127;  // "You can not play before compose, convert or edit!"
constexpr ErrorCode kNotPlayedError = 0xFF01014F;
constexpr ErrorCode kInvalidPlayError = 0xFF0101C2;  // "Invalid file for play!"
constexpr ErrorCode kRingVoiceNotPlayedError = 0xFF010166;
constexpr int kStopWaitMs = 1000;

void ClearStatusLines() {
    StatusText.Clear();
    ResultText.Clear();
    ProgressDotsText.Clear();
}

void StopResult() {
    const bool wave = PanelMode.load() != kPanelModeEdit &&
                      FormatOf(OutputType.load()).listen == ListenRoad::Wave;
    if (PanelMode.load() == kPanelModeEdit) OutputType = kGmSmfType;
    if (wave && TheWaveListen.player) {
        TheWaveListen.player->Stop();
        TheComposeWorker.composingActive = 0;
    }
    TheComposeWorker.playingActive = 0;
    GetShellServices()->Pause(kStopWaitMs);
    if (!wave) {
        const bool smf = FormatOf(OutputType.load()).family == FormatFamily::Smf;
        if (!smf && !RingtoneListenHeld()) ShowErrorMessage(listen_code::kMobileDataWrong);
        // Freed here, on the UI thread, and nowhere else.
        StopRingtoneListen();
    }
    ClearStatusLines();
}

// A listen road's entry point: it plays, or refuses, the type's last result.
using ListenFunction = void (*)(const std::string& path, const OutputFormat& format);

// A listen of the file as it is.
template <int (*Play)(const std::string&)>
void PlayAsItIs(const std::string& path, const OutputFormat&) {
    Play(path);
}

// A listen that reads the file as the row's voice type.
template <int (*Play)(const std::string&, int)>
void PlayAsListenType(const std::string& path, const OutputFormat& format) {
    Play(path, format.listenArgument);
}

void PlayMa1(const std::string& path, const OutputFormat&) {
    StopRingtoneListen();
    TheComposeWorker.playingActive = 1;
    if (PlayMa1File(path, MobileListenEnded, TheRingtoneListen.mobile) != 1)
        TheComposeWorker.playingActive = 0;
}

void PlayWave(const std::string& path, const OutputFormat&) {
    PlayWaveFile(path, MainWindow() ? &MainWindow()->GetWindow() : nullptr);
}

void RefuseNotPlayed(const std::string&, const OutputFormat&) {
    ShowErrorMessage(kNotPlayedError);
}

// A refusal after which the panel is drawn again.
template <ErrorCode kCode>
void RefuseAndRepaint(const std::string&, const OutputFormat&) {
    ShowErrorMessage(kCode);
    GetShellServices()->RedrawPanel();
}

struct ListenRow {
    ListenRoad road;
    ListenFunction listen;
};

// One row a listen road, in the order of ListenRoad: the function a type's
// row reaches through its road.
constexpr ListenRow kListenRows[kListenRoadCount] = {
    {ListenRoad::Smf, PlayAsItIs<PlaySmfFile>},
    {ListenRoad::Mfi, PlayAsListenType<PlayMfiFile>},
    {ListenRoad::MultiMfi, PlayAsListenType<PlayMultiMfiFile>},
    {ListenRoad::Ma1, PlayMa1},
    {ListenRoad::Mfm, PlayAsItIs<PlayMfmFile>},
    {ListenRoad::Smaf, PlayAsItIs<PlaySmafFile>},
    {ListenRoad::Wave, PlayWave},
    {ListenRoad::NotPlayed, RefuseNotPlayed},
    {ListenRoad::RingVoiceNotPlayed, RefuseAndRepaint<kRingVoiceNotPlayedError>},
    {ListenRoad::Invalid, RefuseAndRepaint<kInvalidPlayError>},
};

// Every road has its row, at its place (a row left out leaves the last ones
// at the first road's), and every type names one.
constexpr bool EveryListenRoadHasItsRow() {
    for (int i = 0; i < kListenRoadCount; ++i)
        if (static_cast<int>(kListenRows[i].road) != i) return false;
    for (const OutputFormat& format : kFormats) {
        const int road = static_cast<int>(format.listen);
        if (road < 0 || road >= kListenRoadCount) return false;
    }
    return true;
}
static_assert(EveryListenRoadHasItsRow(), "a listen road without its row in kListenRows");

void PlayResult(const std::string& path) {
    const OutputFormat& format = FormatOf(OutputType.load());
    ResultText.Set(FileNameOfPath(path) +
                   (format.RendersAudio() ? " has been converted!" : " is now playing."));
    kListenRows[static_cast<int>(format.listen)].listen(path, format);
}

}  // namespace

void PlayOrStopResult() {
    const std::string path = LastOutputPath.Get();
    if (path.empty()) {
        ShowErrorMessage(kNothingToPlayError);
        return;
    }
    GetShellServices()->RedrawPanel();
    if (TheComposeWorker.playingActive.load() == 1)
        StopResult();
    else
        PlayResult(path);
    GetShellServices()->DrawStatus();
}
