/*
 * Plays a tune in note on/off form on a MIDI device, driven by a chain of one-shot timers. Prepare
 * checks the song, opens a controler and shares it through PlayerState, replays the state up to a
 * start tick and sends the events before the first note; StartChain then sets the first timer.
 * Each timer callback stops if asked, sleeps out the last millisecond, plays every event now due
 * and sets the next timer, tracking the due instant in nanoseconds with a carried remainder.
 * CallBackPlayer gathers due events into a batch, sets the next timer, then sends the batch
 * through its event callback. Kill and EndPlay end the chain and wake threads waiting on
 * PlayerState.
 */
#include "play/midi_player.h"

#include <algorithm>

#include "core/utilities.h"
#include "midi/f0_data.h"
#include "midi/midi_status.h"

namespace {

const CodeText kPlayerTable[] = {
    {mdpl::kDivisionTooLarge, "Division is too large!"},
    {mdpl::kCantUseTimer, "Can not use timer!"},
    {mdpl::kTempoTooSlow, "Tempo is too slow!"},
    {mdpl::kInternal, "Internal error occured in MidiPlayer!"},
    {mdpl::kPlayPointWrong, "Play point is wrong!"},
    {mdpl::kTempoWrong, "Tempo is wrong!"},
    {mdpl::kDataInvalid, "Musical data is invalid!"},
};

constexpr ClassReporter kPlayerReporter("MDPL", kPlayerTable, "Error occured in MidiPlayer!");

void ShowPlayerError(std::uint32_t code) {
    kPlayerReporter.Show(code);
}

constexpr long long kNsPerMs = 1000000;
// Tempo of a tempo event too short to be played (60 bpm).
constexpr int kTempoOfWrongTempo = 1000000;
// Slowest tempo played: 10 bpm.
constexpr int kSlowestTempo = 6000000;
// Latest due instant, about 31 years after the clock's origin: a
// nonsensical delta cannot carry the instant past what the clock holds.
constexpr long long kLatestDue = 1000000000000000000LL;
// Whole milliseconds a timer waits for an instant remainingNs ahead: the
// millisecond before it, within the delays a timer takes (a wait cut short
// is set again when the timer fires).
unsigned TimerDelay(long long remainingNs) {
    // Example: 2.7 ms ahead gives 2 ms if the caps allow it, so the timer fires early and
    // ScheduleOrSleep sleeps out the rest; values are clamped into the timer's supported range.
    platform::TimerCaps caps = platform::TimeGetDevCaps();
    return static_cast<unsigned>(std::clamp(remainingNs / kNsPerMs,
                                            static_cast<long long>(caps.periodMin),
                                            static_cast<long long>(caps.periodMax)));
}

// Class of the system-exclusive event that is a GM System On.
constexpr int kGmSystemOnClass = 9;

}  // namespace

// ---- PlayerState ----

bool PlayerState::WaitForEnd(platform::Nanoseconds deadline) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    // The playing flag is read under endMutex_, the same lock EndPlay takes, so an end cannot slip
    // in between the check and the wait.
    std::unique_lock<std::mutex> lock(endMutex_);
    while (playing.load() != 0) {
        // A true result from WaitUntil ends the wait, and the return value is then decided by the
        // flag alone.
        if (clock->WaitUntil(lock, endChanged_, deadline)) break;
    }
    return playing.load() == 0;
}

void PlayerState::EndPlay() {
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        // The flag is cleared under the mutex and the notify follows, so a waiter either sees the
        // zero or is already waiting when woken.
        playing = 0;
    }
    endChanged_.notify_all();
}

void PlayerState::WakeWaiters() {
    { std::lock_guard<std::mutex> lock(endMutex_); }
    endChanged_.notify_all();
}

std::shared_ptr<MidiControler> PlayerState::Controler() const {
    std::lock_guard<std::mutex> lock(controlerMutex_);
    return controler_;
}

void PlayerState::SetControler(std::shared_ptr<MidiControler> controler) {
    std::lock_guard<std::mutex> lock(controlerMutex_);
    controler_ = std::move(controler);
}

void PlayerState::ForgetControler(const std::shared_ptr<MidiControler>& controler) {
    std::lock_guard<std::mutex> lock(controlerMutex_);
    // Only clears the shared controler if it is still this one, so a newer player's controler is
    // left alone.
    if (controler_ == controler) controler_.reset();
}

// ---- MidiPlayer ----

MidiPlayer::MidiPlayer(PlayerState& state) : state_(state) {}

MidiPlayer::MidiPlayer(PlayerState& state, MidiF0Data* song, int deviceId) : state_(state) {
    long long offset = 0;
    // Prepare returns zero on failure, and then no timer is ever set.
    resolution_ = static_cast<unsigned>(Prepare(song, deviceId, 0, &offset, nullptr));
    if (resolution_ != 0) StartChain(TimerProc);
}

MidiPlayer::~MidiPlayer() {
    // The chain is stopped before anything it uses is released; TimeEndPeriod pairs with the
    // TimeBeginPeriod in Prepare.
    Kill();
    platform::TimeEndPeriod(static_cast<unsigned>(period_));
    // keepDevice leaves the device open, and also leaves the shared controler in PlayerState.
    if (keepDevice || !controler_) return;
    controler_->Close();
    state_.ForgetControler(controler_);
    controler_.reset();
}

const MidiEvent* MidiPlayer::EventAt(int index) const {
    return song_ && song_->Track() ? song_->Track()->Event(index) : nullptr;
}

int MidiPlayer::EventCount() const {
    return song_ && song_->Track() ? song_->Track()->EventCount() : 0;
}

int MidiPlayer::Prepare(MidiF0Data* song, int deviceId, long long startTick, long long* startOffset,
                        PlayEventCallback callback) {
    *startOffset = 0;
    // The song must already be in note on/off form and have a track; the play copy is converted
    // before it gets here.
    if (!song || song->noteMode != note_mode::kNoteOnOff || !song->Track()) {
        ShowPlayerError(mdpl::kInternal);
        return 0;
    }
    song_ = song;
    eventCallback_ = callback;
    controler_ = std::make_shared<MidiControler>(deviceId);
    if (!controler_->IsOpen()) {
        controler_.reset();
        // A device that did not open ends the play state at once.
        state_.playing = 0;
        return 0;
    }
    state_.SetControler(controler_);
    if (state_.sendGmSystemOnBeforePlay.load()) {
        // The song's own GM System On events are removed before one is sent, so the device does
        // not get it twice.
        song->Track()->DeleteSysExOfClass(kGmSystemOnClass);
        controler_->SendGmSystemOn();
        // The event callback is told about the message just sent, as a system-exclusive event at
        // index 0 and time 0.
        if (callback) {
            MidiEvent copy;
            copy.kind = event_kind::kSysEx;
            const std::uint8_t block[] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
            copy.SetData(block, sizeof block);
            callback(0, 0, &copy);
        }
    }
    state_.playing = 1;
    state_.stopRequest = 0;
    killRequested_ = false;
    bpm_ = kDefaultPlayBpm;
    tempo_ = kDefaultPlayTempo;
    speed_ = 100;

    playIndex_ = 0;
    if (startTick > 0) {
        MidiStatus status;
        // Playing from a tick: the index of the first event to play and the time offset come from
        // MidiStatus, and the state events it builds are sent first so the device matches that
        // point in the song.
        playIndex_ = status.ApplyUntil(*song, startTick, startOffset);
        for (const auto& event : status.MakeEvents())
            SendEvent(*event);
    }
    // Every event before the first note-on is sent at once, tempo events among them, so tempo_ is
    // the tempo reached when the period is computed below.
    SendLeadingEvents(callback);

    // One tick in whole milliseconds at the tempo reached.
    const long long divisor = 1000LL * song->division * speed_;
    // With speed 100 this is tempo / (1000 x division) ms: tempo 500000 and division 96 give
    // 50000000 / 9600000 = 5 ms, never below the timer's minimum.
    long long period = divisor > 0 ? static_cast<long long>(tempo_) * 100 / divisor : 0;
    platform::TimerCaps caps = platform::TimeGetDevCaps();
    period_ = static_cast<int>(std::max<long long>(period, caps.periodMin));
    platform::TimeBeginPeriod(static_cast<unsigned>(period_));
    // The timer's minimum period is returned as the resolution for TimeSetEvent; callers treat
    // zero as failure.
    return static_cast<int>(caps.periodMin);
}

void MidiPlayer::ApplyTempo(const MidiEvent& event) {
    // Tempo values under 1000 are refused and play as 60 bpm; a tempo slower than 10 bpm is held
    // at 10 bpm.
    if (event.value < 1000) {
        ShowPlayerError(mdpl::kTempoWrong);
        bpm_ = 60;
        tempo_ = kTempoOfWrongTempo;
        return;
    }
    bpm_ = TempoToBpm(event.value);
    tempo_ = event.value;
    if (bpm_ < 10) {
        ShowPlayerError(mdpl::kTempoTooSlow);
        bpm_ = 10;
        tempo_ = kSlowestTempo;
    }
}

void MidiPlayer::SendMessageOf(const MidiEvent& e) {
    if (!controler_) return;
    switch (e.kind) {
        case event_kind::kNoteOff:
            controler_->NoteOff(e.note, e.channel);
            break;
        case event_kind::kNoteOn:
            controler_->NoteOn(e.note, e.velocity, e.channel);
            break;
        case event_kind::kControlChange:
            controler_->ControlChange(e.value, e.subtype, e.channel);
            break;
        case event_kind::kProgramChange:
            controler_->ProgramChange(e.value, e.channel);
            break;
        case event_kind::kPitchBend:
            // The pitch bend status is built from the kind and the channel, so only channels 0 to
            // 15 are sent.
            if (e.channel >= 0 && e.channel < 16)
                controler_->SendShortMessage(e.value, e.note, event_kind::kPitchBend | e.channel);
            break;
        case event_kind::kSysEx:
        case event_kind::kEscapedSysEx:
            controler_->SendSysEx(e.DataLength(), e.GetData());
            break;
        default:
            break;
    }
}

void MidiPlayer::SendEvent(const MidiEvent& event) {
    // Tempo events change the timing only and send nothing to the device.
    if (event.IsMeta(meta_type::kTempo)) {
        ApplyTempo(event);
        return;
    }
    SendMessageOf(event);
}

// send and advance select whether the event goes out and whether playIndex_ moves. The result is
// the delta of the event after the current one, or -1 when there is none; a negative delta is
// reported as invalid data.
int MidiPlayer::StepEvent(const MidiEvent& event, int send, int advance) {
    if (send) SendEvent(event);
    int next = playIndex_ + 1;
    if (advance) playIndex_ = next;
    const MidiEvent* e = EventAt(next);
    if (!e) return -1;
    if (e->delta < 0) ShowPlayerError(mdpl::kDataInvalid);
    return e->delta;
}

int MidiPlayer::SendLeadingEvents(PlayEventCallback callback) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    for (const MidiEvent* e = EventAt(playIndex_); e && !e->IsNoteOn(); e = EventAt(playIndex_)) {
        int index = playIndex_;
        StepEvent(*e, 1, 1);
        if (callback) {
            MidiEvent copy(*e);
            callback(index, 0, &copy);
        }
        // leadingPause spaces out the leading events, in milliseconds.
        if (leadingPause != 0) clock->SleepMilliseconds(leadingPause);
    }
    return 1;
}

void MidiPlayer::AllNotesOff() {
    if (controler_) controler_->AllNotesOff();
}

bool MidiPlayer::AdvanceDue(long long delta) {
    // delta ticks last delta x tempo x 1000 ns / division at speed 100, so in
    // units of 1 / (division x speed) ns they are delta x tempo x 100000.
    const long long units = static_cast<long long>(song_->division) * speed_;
    // division times speed is the divisor below; zero or less would divide by zero.
    if (units <= 0) {
        ShowPlayerError(mdpl::kTempoWrong);
        return false;
    }
    // Example: delta 96, tempo 500000, division 96, speed 100: 96 x 500000 x 100000 / 9600 =
    // 500000000 ns, half a second. The 128-bit product cannot overflow, and the remainder is
    // carried so rounding never builds up.
    const __int128 total = static_cast<__int128>(delta) * tempo_ * 100000 + dueRest_;
    const __int128 due = dueNs_ + total / units;
    dueRest_ = static_cast<long long>(total % units);
    dueNs_ = due > kLatestDue ? kLatestDue : static_cast<long long>(due);
    return true;
}

bool MidiPlayer::StartChain(platform::TimerProc proc) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const long long now = clock->Now().count();
    // The first event is due one period from now plus its own delta.
    dueNs_ = now + period_ * kNsPerMs;
    dueRest_ = 0;
    if (const MidiEvent* e = EventAt(playIndex_)) {
        if (e->delta > 0) AdvanceDue(e->delta);
    }
    unsigned delay = TimerDelay(dueNs_ - now);
    platform::TimerId id =
        platform::TimeSetEvent(delay, resolution_, proc, this, platform::TimerKind::OneShot);
    if (id == 0) {
        ShowPlayerError(mdpl::kCantUseTimer);
        EndPlay();
        return false;
    }
    // The first callback may already have set the next timer.
    platform::TimerId expected = 0;
    timerId_.compare_exchange_strong(expected, id);
    return true;
}

bool MidiPlayer::ScheduleOrSleep(platform::TimerProc proc, bool* failed) {
    *failed = false;
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const long long remaining = dueNs_ - clock->Now().count();
    // Under a millisecond left, no timer can wait that short, so the thread sleeps until the due
    // instant and the caller plays the event itself; false then means play now unless failed is
    // set.
    if (remaining < kNsPerMs) {
        if (remaining > 0) clock->SleepUntil(platform::Nanoseconds(dueNs_));
        return false;
    }
    platform::TimerId id = platform::TimeSetEvent(TimerDelay(remaining), resolution_, proc, this,
                                                  platform::TimerKind::OneShot);
    if (id == 0) {
        ShowPlayerError(mdpl::kCantUseTimer);
        *failed = true;
        return false;
    }
    // A true result means a timer now owns the next step and the caller must return at once.
    timerId_.store(id);
    return true;
}

void MidiPlayer::Kill() {
    // Set first so a running callback sees the stop request.
    killRequested_ = true;
    // A callback in flight may set the next timer of the chain before it
    // returns, so the id is read again until no new one appeared.
    bool killed = false;
    for (;;) {
        platform::TimerId id = timerId_.load();
        // Only a timer that was really cancelled ends the play here; otherwise the chain ends
        // itself through EndPlay.
        if (id != 0 && platform::TimeKillEvent(id)) killed = true;
        if (timerId_.load() == id) break;
    }
    if (killed) EndPlay();
}

bool MidiPlayer::BeginCallback(platform::TimerProc proc) {
    if (StopWanted()) {
        AllNotesOff();
        EndPlay();
        return false;
    }
    bool failed = false;
    // The callback came early, so a later timer was set and this one does no work.
    if (ScheduleOrSleep(proc, &failed)) return false;  // woken before the event was due
    if (failed) {
        EndPlay();
        return false;
    }
    return true;
}

void MidiPlayer::TimerProc(platform::TimerId, void* user) {
    static_cast<MidiPlayer*>(user)->OnTimer();
}

void MidiPlayer::OnTimer() {
    if (!BeginCallback(TimerProc)) return;
    bool failed = false;
    for (;;) {
        const MidiEvent* e = EventAt(playIndex_);
        if (!e) break;  // the last event was played
        int d = StepEvent(*e, 1, 1);
        if (d < 0) {
            // At the end of the events: -1 with loop on and a non-empty track starts again from
            // the first event; any other negative delta ends the play.
            if (d != -1 || !loop.load() || EventCount() == 0) break;
            // From the first event again, a period later at the least.
            playIndex_ = 0;
            const MidiEvent* first = EventAt(0);
            // The first event exists because the count is not zero.
            if (first->delta < 0 || !AdvanceDue(first->delta)) break;
            dueNs_ += period_ * kNsPerMs;
        } else if (!AdvanceDue(d)) {
            break;
        }
        // Events keep playing in this callback until the next one is due at least a millisecond
        // ahead, which needs a new timer.
        if (ScheduleOrSleep(TimerProc, &failed)) return;
        if (failed) break;
    }
    AllNotesOff();
    EndPlay();
}

// ---- CallBackPlayer ----

CallBackPlayer::CallBackPlayer(PlayerState& state, MidiF0Data* song, int deviceId,
                               PlayEventCallback callback, long long startTime, long long startTick,
                               long long endPosition)
    : MidiPlayer(state) {
    // Capacity is reserved so filling the batch usually does not allocate.
    batch_.reserve(256);
    Start(song, deviceId, callback, startTime, startTick, endPosition, false);
}

CallBackPlayer::CallBackPlayer(PlayerState& state, MidiF0Data* song, int deviceId,
                               PlayEventCallback callback, long long startTime, long long startTick,
                               long long endPosition, PlayEndCallback endCallback)
    : MidiPlayer(state), endCallback_(endCallback) {
    batch_.reserve(256);
    Start(song, deviceId, callback, startTime, startTick, endPosition, true);
}

CallBackPlayer::~CallBackPlayer() {
    // The batch is this class's: no callback may run once it is gone.
    Kill();
}

void CallBackPlayer::Start(MidiF0Data* song, int deviceId, PlayEventCallback callback,
                           long long startTime, long long startTick, long long endPosition,
                           bool quietWhenEmpty) {
    // currentTime_ is the tick position reported with each event: the start time plus the offset
    // from Prepare, then the first event's delta.
    currentTime_ = startTime;
    endPosition_ = endPosition;
    long long offset = 0;
    resolution_ = static_cast<unsigned>(Prepare(song, deviceId, startTick, &offset, callback));
    if (resolution_ == 0) return;
    currentTime_ += offset;
    // Only the constructor with an end callback ends quietly when the start tick lies at or past
    // the last event.
    if (quietWhenEmpty && playIndex_ >= EventCount()) {
        EndPlay();
        return;
    }
    if (const MidiEvent* e = EventAt(playIndex_)) currentTime_ += e->delta;
    StartChain(TimerProc);
}

void CallBackPlayer::TimerProc(platform::TimerId, void* user) {
    static_cast<CallBackPlayer*>(user)->OnTimer();
}

void CallBackPlayer::OnTimer() {
    if (!BeginCallback(TimerProc)) return;
    bool failed = false;
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const long long now = clock->Now().count();
    bool atEnd = false;
    bool atEndPosition = false;
    // Events whose due time has come are gathered first; the next timer is set before they are
    // sent, so it counts while SendBatch sleeps between them.
    batch_.clear();
    for (;;) {
        if (playIndex_ >= EventCount()) {
            if (!loop.load() || EventCount() == 0) {
                atEnd = true;
                break;
            }
            // From the first event again, a period later at the least.
            playIndex_ = 0;
            if (EventAt(0)->delta < 0 || !AdvanceDue(EventAt(0)->delta)) {
                atEnd = true;
                break;
            }
            currentTime_ += EventAt(0)->delta;
            dueNs_ += period_ * kNsPerMs;
            break;
        }
        // endPosition_ -1 plays to the end; otherwise play stops once the position reaches it.
        if (endPosition_ != -1 && currentTime_ >= endPosition_) {
            atEndPosition = true;
            break;
        }
        const MidiEvent* e = EventAt(playIndex_);
        // Tempo is applied while gathering so the deltas that follow use the new tempo.
        if (e->IsMeta(meta_type::kTempo)) ApplyTempo(*e);
        batch_.push_back({playIndex_, currentTime_, dueNs_});
        ++playIndex_;
        const MidiEvent* next = EventAt(playIndex_);
        // With no next event the loop goes round once more and finds the end or the wrap.
        if (!next) continue;
        if (next->delta < 0) {
            ShowPlayerError(mdpl::kDataInvalid);
            atEnd = true;
            break;
        }
        if (!AdvanceDue(next->delta)) {
            atEnd = true;
            break;
        }
        currentTime_ += next->delta;
        // Gathering stops at the first event due a millisecond or more after this callback began.
        if (dueNs_ - now >= kNsPerMs) break;
    }
    const bool last = atEnd || atEndPosition;
    if (!last) {
        const long long remaining = dueNs_ - clock->Now().count();
        unsigned delay = TimerDelay(remaining);
        platform::TimerId id = platform::TimeSetEvent(delay, resolution_, TimerProc, this,
                                                      platform::TimerKind::OneShot);
        if (id == 0) {
            ShowPlayerError(mdpl::kCantUseTimer);
            failed = true;
        } else {
            timerId_.store(id);
        }
    }
    SendBatch();
    // While play goes on, the timer just set carries it forward.
    if (!last && !failed) return;
    AllNotesOff();
    // The error box appears only for a player with no end callback, and only when state_ reports
    // this as the first such error.
    if (atEndPosition && !endCallback_ && state_.FirstCallBackError())
        ShowErrorBox("CallBackPlayer Error!");
    EndPlay();
}

void CallBackPlayer::SendBatch() {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    for (const BatchEntry& entry : batch_) {
        platform::Nanoseconds due(entry.due);
        // Each event waits for its own due instant, so events gathered together still play at
        // their times.
        if (due > clock->Now()) clock->SleepUntil(due);
        const MidiEvent* e = EventAt(entry.index);
        if (eventCallback_) {
            MidiEvent copy(*e);
            // The callback gets a copy and its event index and time before the message is sent to
            // the device.
            eventCallback_(entry.index, entry.time, &copy);
        }
        SendMessageOf(*e);
    }
}
