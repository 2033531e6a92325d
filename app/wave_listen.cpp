/*
 * Plays a WAV file for listening. PlayWaveFile marks the compose worker busy, drops any earlier
 * player and opens the file; for 16-bit PCM it starts a CWavePlay on the file's samples. The
 * player reports progress through WaveListenEnded, which frees the panel once position reaches
 * total. A listen that never starts frees the panel at once.
 */
#include "app/wave_listen.h"

#include "compose/compose_control.h"
#include "core/reporters.h"
#include "core/shell_services.h"

WaveListening TheWaveListen;

namespace {

// Frees the panel after a listen that did not start or has ended.
void ClearListenFlags() {
    TheComposeWorker.composingActive = 0;
    TheComposeWorker.playingActive = 0;
}

bool IsPlayable16BitPcm(const WaveFile& wave) {
    // Format tag 1 is PCM, and BlockAlign must equal two bytes per channel, so a stereo file needs
    // 4.
    return wave.FormatTag() == 1 && wave.BitsPerSample() == 16 && wave.Channels() > 0 &&
           wave.SampleRate() > 0 && wave.BlockAlign() == wave.Channels() * 2u;
}

}  // namespace

std::int64_t WaveListenEnded(std::int64_t total, std::int64_t position) {
    if (position < total) return position;
    // On the worker: flags and a posted repaint only.
    ClearListenFlags();
    GetShellServices()->BroadcastPaint();
    return position;
}

void ReleaseWavePlayer() {
    TheWaveListen.player.reset();
    TheWaveListen.file.reset();
}

void PlayWaveFile(const std::string& path, platform::ui::Window*) {
    // A compose or listen already in progress refuses the new one with a box and leaves its flags
    // untouched.
    if (TheComposeWorker.composingActive) {
        ShowErrorBox(kUnknownErrorText);
        return;
    }
    TheComposeWorker.composingActive = 1;
    TheComposeWorker.playingActive = 1;
    // The old player stops and joins its worker before its samples go.
    ReleaseWavePlayer();
    TheWaveListen.file = std::make_unique<WaveFile>(path);
    TheWaveListen.file->Log().ShowAll();
    bool started = false;
    if (TheWaveListen.file->HasData() && !IsPlayable16BitPcm(*TheWaveListen.file)) {
        ShowErrorBox(wavefile::StatusText(wavefile::kDifferentFormat));
    } else if (TheWaveListen.file->HasData()) {
        PlayFormat format;
        format.channels = TheWaveListen.file->Channels();
        format.sampleRate = TheWaveListen.file->SampleRate();
        const std::span<const std::uint8_t> data = TheWaveListen.file->Data();
        TheWaveListen.player = std::make_unique<CWavePlay>(
            platform::MakePcmOut(), format, data,
            static_cast<std::int64_t>(data.size() / format.BlockAlign()), kListenBufferSize,
            kListenBufferCount, kListenEndDelayMs, kListenWorkerSleepMs, WaveListenEnded);
        started = TheWaveListen.player->Start() == 1;
    }
    // No data, a wrong format or a failed Start all end here, clearing the flags and the progress
    // dots.
    if (!started) {
        ClearListenFlags();
        ProgressDotsText.Clear();
        GetShellServices()->BroadcastPaint();
    }
}
