/*
 * Keeps the one MusicPlayer's current player behind mutex_. Start builds a CallBackPlayer or
 * MidiPlayer and keeps it only if its device opened. RequestStop and Kill act on that player and
 * then wake the waiters of state. WaitForEnd polls state and, once it sees a stop request, ends
 * and silences the chain itself. ReleasePlayer takes the player out under the lock and deletes it
 * outside. The idle flag has its own mutex and condition variable, so its waiters never take
 * mutex_.
 */
#include "play/music_player.h"

#include <chrono>

#include "core/reporters.h"
#include "midi/f0_data.h"

MusicPlayer TheMusicPlayer;

namespace {

const CodeText kMusicPlayerTable[] = {
    {mdsp::kInternal, "Internal Error occured in MusicPlayer!"},
};

constexpr ClassReporter kMusicPlayerReporter("MDSP", kMusicPlayerTable,
                                             "Error occured in MusicPlayer!");

constexpr std::chrono::milliseconds kPollStep(100);

}  // namespace

void ShowMusicPlayerError(std::uint32_t code) {
    kMusicPlayerReporter.Show(code);
}

MidiPlayer* MusicPlayer::Current() const {
    return player_.get();
}

int MusicPlayer::Start(MidiF0Data* song, PlayEventCallback eventCallback, long long startTime,
                       long long startTick, long long endPosition, PlayEndCallback endCallback) {
    if (!song || song->noteMode != note_mode::kNoteOnOff) ShowMusicPlayerError(mdsp::kInternal);
    std::lock_guard<std::mutex> lock(mutex_);
    endCallback_ = endCallback;
    if (eventCallback) {
        callbackMode_ = eventCallback;
        int device = state.callBackDevice.load();
        // With an end callback, an empty play starts no timer and reaching the end position ends
        // quietly.
        player_ = endCallback ? std::make_unique<CallBackPlayer>(state, song, device, eventCallback,
                                                                 startTime, startTick, endPosition,
                                                                 endCallback)
                              : std::make_unique<CallBackPlayer>(state, song, device, eventCallback,
                                                                 startTime, startTick, endPosition);
        // DeviceOpen is the only test of success; a player whose controller did not open is
        // dropped at once.
        if (player_->DeviceOpen()) return 1;
        player_.reset();
        callbackMode_ = nullptr;
        return 0;
    }
    callbackMode_ = nullptr;
    player_ = std::make_unique<MidiPlayer>(state, song, platform::kMidiMapper);
    if (player_->DeviceOpen()) return 1;
    player_.reset();
    return 0;
}

void MusicPlayer::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Current()) return;
        // Only raises the flag; WaitForEnd or the timer chain acts on it. Waking outside the lock
        // lets WaitForEnd see it without waiting out its poll step.
        state.stopRequest = 1;
    }
    state.WakeWaiters();
}

void MusicPlayer::Kill() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (MidiPlayer* player = Current()) player->Kill();
        // Cleared even when no player exists, so a waiter in WaitForEnd is released.
        state.playing = 0;
    }
    state.WakeWaiters();
}

int MusicPlayer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Current() ? 1 : 0;
}

int MusicPlayer::WaitForEnd(PlayEndCallback endCallback) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    // Each wait lasts at most kPollStep (100 ms), so a stop request is seen within that time even
    // without a wake.
    while (!state.WaitForEnd(clock->Now() + kPollStep)) {
        if (state.stopRequest.load() == 0) continue;
        // A stop ends play now rather than at the next event, which may be
        // seconds away.
        std::lock_guard<std::mutex> lock(mutex_);
        if (MidiPlayer* player = Current()) {
            player->Kill();
            player->AllNotesOff();
        }
        state.playing = 0;
    }
    // A stopped play returns 0 without calling the end callback.
    if (state.stopRequest.load() != 0) return 0;
    return endCallback ? endCallback() : 0;
}

void MusicPlayer::ReleasePlayer() {
    std::unique_ptr<MidiPlayer> player;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moving the pointer out makes Current() null for other callers before the slow delete.
        player = std::move(player_);
        callbackMode_ = nullptr;
    }
    // Freed outside the lock: closing the device may take a while.
    player.reset();
}

void MusicPlayer::SetLoop(int loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (MidiPlayer* player = Current()) player->loop = loop;
}

void MusicPlayer::SetIdle(int value) {
    {
        std::lock_guard<std::mutex> lock(idleMutex_);
        idle = value;
    }
    idleChanged_.notify_all();
}

bool MusicPlayer::WaitIdleUntil(platform::Nanoseconds deadline) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    std::unique_lock<std::mutex> lock(idleMutex_);
    // Loops so a wake while idle is still 0 goes back to waiting; a true result of WaitUntil ends
    // the wait, and idle's value then is returned.
    while (!idle.load()) {
        if (clock->WaitUntil(lock, idleChanged_, deadline)) break;
    }
    return idle.load() != 0;
}
