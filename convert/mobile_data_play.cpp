// Playing the ringtone model: its enabled slots become one flat track, the
// track a playback tune, and the tune plays on the play thread.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "convert/mobile_data.h"
#include "convert/mobile_track_data.h"
#include "platform/clock.h"
#include "play/midi_player.h"
#include "play/music_player.h"

namespace {

// The resolution the playback song is converted to before it plays.
constexpr int kPlayDivision = 96;
// StopPlaying waits in steps of kStopStep. Each of its waits is 20 steps of 100 ms, about 2 s at
// most, and a fixed 500 ms pause follows at the end.
constexpr int kStopSteps = 20;
constexpr std::chrono::milliseconds kStopStep(100);
constexpr int kStopPauseMs = 500;

// One step of a wait in which the play thread may move on.
void PauseStep(platform::Clock& clock) {
    // Nothing in this function notifies `never`, so the wait ends when the clock reaches now plus
    // kStopStep.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    clock.WaitUntil(lock, never, clock.Now() + kStopStep);
}

}  // namespace

// Returns the enabled slots in model order; the flag is not used.
std::vector<const MobileChanelData*> MobileData::SlotsToPlay(bool /*multiTrack*/) const {
    std::vector<const MobileChanelData*> slots;
    for (const auto& slot : slots_)
        if (slot->enabled) slots.push_back(slot.get());
    return slots;
}

// An unplayable division returns 0 without playing. A tempo of 0 or less is reported and replaced
// by kDefaultTempo. Otherwise the result of the song's Play is returned.
int MobileData::PlayTrack(const MobileTrackData& track, PlayEndCallback callback) {
    if (!IsPlayableDivision(division)) {
        ShowError(mbdt::kInternal);
        return 0;
    }
    int playTempo = tempo;
    if (playTempo <= 0) {
        ShowError(mbdt::kTempoError);
        playTempo = kDefaultTempo;
    }
    // This must run before playSong_ is reassigned.
    StopOwnPlay();
    playSong_ = std::make_unique<MidiF0Data>(note_mode::kLength, division);
    // The song is filled at the model's division and only then converted to kPlayDivision, so the
    // ticks are rescaled once.
    track.ToMidiF0Data(*playSong_, division, timeSignature, playTempo);
    playSong_->ChangeResolution(kPlayDivision, 0);
    playSong_->ConvertToNoteOnOff();
    playSong_->RemoveLeadingEmptyMeasures();
    return playSong_->Play(callback);
}

// The owned slots are lent to the track as raw pointers and stay with the caller.
int MobileData::PlaySlots(const std::vector<std::unique_ptr<MobileChanelData>>& slots,
                          bool multiTrack, PlayEndCallback callback) {
    std::vector<const MobileChanelData*> pointers;
    for (const auto& slot : slots)
        pointers.push_back(slot.get());
    MobileTrackData track(pointers.data(), static_cast<int>(pointers.size()), MergedCapacity(),
                          multiTrack);
    return PlayTrack(track, callback);
}

int MobileData::Play(PlayEndCallback callback) {
    std::vector<const MobileChanelData*> slots = SlotsToPlay(false);
    // More enabled slots than kMaxPlayedSlots gives an error and 0, and nothing plays.
    if (static_cast<int>(slots.size()) > kMaxPlayedSlots) {
        ShowError(mbdt::kTooManyToPlay);
        return 0;
    }
    MobileTrackData track(slots.data(), static_cast<int>(slots.size()), MergedCapacity(), false);
    return PlayTrack(track, callback);
}

int MobileData::PlayRange(PlayEndCallback callback, long long begin, long long end) {
    std::vector<const MobileChanelData*> slots = SlotsToPlay(false);
    if (static_cast<int>(slots.size()) > kMaxPlayedSlots) {
        ShowError(mbdt::kTooManyToPlay);
        return 0;
    }
    // Each enabled slot is copied through the constructor that takes begin, end and capacity_, and
    // the copies play instead of the model's slots.
    std::vector<std::unique_ptr<MobileChanelData>> copies;
    for (const MobileChanelData* slot : slots)
        copies.push_back(std::make_unique<MobileChanelData>(*slot, begin, end, capacity_));
    return PlaySlots(copies, false, callback);
}

void MobileData::StopOwnPlay() {
    // A playback tune must not be replaced or freed while its chain runs.
    if (playSong_ && TheMusicPlayer.state.playing.load() != 0) StopPlaying();
}

// Always returns 1. An idle player returns at once. Otherwise the method waits up to kStopSteps
// steps for playing to start, requests a stop, and waits as long again for idle. It reports
// kClickTooFast2 if the player is still busy after that.
int MobileData::StopPlaying() {
    if (TheMusicPlayer.idle.load()) return 1;
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    bool started = false;
    for (int i = 0; i < kStopSteps; ++i) {
        started = TheMusicPlayer.IsPlaying() != 0;
        if (started) break;
        PauseStep(*clock);
    }
    // A player that never started has its timer ended here.
    if (!started) TheMusicPlayer.Kill();
    TheMusicPlayer.RequestStop();
    for (int i = 0; i < kStopSteps && !TheMusicPlayer.idle.load(); ++i) {
        // The chain has ended; the play thread is still finishing.
        if (TheMusicPlayer.state.WaitForEnd(clock->Now() + kStopStep)) PauseStep(*clock);
    }
    if (!TheMusicPlayer.idle.load()) ShowError(mbdt::kClickTooFast2);
    // This pause applies to every stop that got past the idle check.
    clock->SleepMilliseconds(kStopPauseMs);
    return 1;
}
