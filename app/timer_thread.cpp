#include "app/timer_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

#include "compose/compose_control.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/style_edit_guard.h"
#include "platform/clock.h"
#include "platform/ui/ui.h"

namespace {

constexpr int kTunesPerTimedRun = 100;
constexpr int kPollsPerPowerSwitch = 60;
constexpr std::chrono::seconds kPollInterval{1};

// The settings record is plain data shared with the panel; the timer's fields
// are read and written as atomics.
std::int32_t LoadField(std::int32_t& field) {
    return std::atomic_ref<std::int32_t>(field).load();
}
void StoreField(std::int32_t& field, std::int32_t value) {
    std::atomic_ref<std::int32_t>(field).store(value);
}

// Holds a field to lo..hi and stores it back when it lay outside.
int ClampedField(std::int32_t& field, int lo, int hi) {
    const std::int32_t raw = LoadField(field);
    const std::int32_t clamped = std::clamp<std::int32_t>(raw, lo, hi);
    if (clamped != raw) StoreField(field, clamped);
    return clamped;
}

bool DefaultStartRun() {
    return StartComposeRun(kTunesPerTimedRun, true);
}
void DefaultEndRun() {
    TheComposeWorker.tuneCount = 0;
}

// The timer thread: the thread, its stop request and the wait it is woken
// from, the actions it takes and what it has done.
class TimerThread {
public:
    void SetActions(TimerRunActions actions);
    void Start();
    void Stop();
    bool Running();
    // The thread's body.
    void Run();
    int Polls() const { return pollCount_.load(); }

private:
    TimerRunActions CurrentActions();
    void Poll(platform::Clock& clock);

    std::atomic<int> pollCount_{0};
    std::mutex actionsMutex_;
    TimerRunActions actions_{DefaultStartRun, DefaultEndRun};
    std::mutex threadMutex_;  // Start / Stop
    std::thread thread_;
    std::mutex waitMutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;  // guarded by waitMutex_
    std::atomic<bool> threadEnded_{true};
    // Date and minute of the last start asked for; only the timer thread
    // uses it.
    std::int64_t lastStartMinute_ = -1;
};

TimerThread TheTimerThread;

TimerRunActions TimerThread::CurrentActions() {
    std::lock_guard<std::mutex> lock(actionsMutex_);
    return actions_;
}

std::int64_t MinuteOfDate(const std::tm& t) {
    const std::int64_t day = (static_cast<std::int64_t>(t.tm_year) + 1900) * 366 + t.tm_yday;
    return day * 24 * 60 + t.tm_hour * 60 + t.tm_min;
}

void TimerThread::Poll(platform::Clock& clock) {
    const int polls = ++pollCount_;
    if (polls % kPollsPerPowerSwitch == 0) DisablePowerSaving();

    const std::tm now = clock.LocalTime();
    const TimerTimes times = ReadTimerTimes();
    const bool start = now.tm_hour == times.startHour && now.tm_min == times.startMinute;
    const bool stop = now.tm_hour == times.stopHour && now.tm_min == times.stopMinute;

    if (!TimerIsEnabled()) return;
    if (stop) {
        if (TheComposeWorker.composingActive == 1) CurrentActions().endRun();
        return;
    }
    if (start && TheComposeWorker.composingActive == 0) {
        // While a style editor holds the working style the start waits, and
        // the minute is not marked: the first poll after the editor closes
        // inside the start minute still starts the run.
        if (StyleEditHeld()) return;
        const std::int64_t minute = MinuteOfDate(now);
        if (minute == lastStartMinute_) return;
        lastStartMinute_ = minute;
        CurrentActions().startRun();
    }
}

}  // namespace

TimerTimes ReadTimerTimes() {
    TimerTimes t;
    t.startHour = ClampedField(AppSettings.TimerStartHour, 0, 23);
    t.startMinute = ClampedField(AppSettings.TimerStartMinute, 0, 59);
    t.stopHour = ClampedField(AppSettings.TimerStopHour, 0, 23);
    t.stopMinute = ClampedField(AppSettings.TimerStopMinute, 0, 59);
    return t;
}

void SetTimerStartTime(int hour, int minute) {
    StoreField(AppSettings.TimerStartHour, std::clamp(hour, 0, 23));
    StoreField(AppSettings.TimerStartMinute, std::clamp(minute, 0, 59));
}

void SetTimerStopTime(int hour, int minute) {
    StoreField(AppSettings.TimerStopHour, std::clamp(hour, 0, 23));
    StoreField(AppSettings.TimerStopMinute, std::clamp(minute, 0, 59));
}

int TimerIsEnabled() {
    return LoadField(AppSettings.TimerEnabled) == 1 ? 1 : 0;
}

void SetTimerEnabled(int on) {
    StoreField(AppSettings.TimerEnabled, on ? 1 : 0);
}

void TimerThread::SetActions(TimerRunActions actions) {
    if (!actions.startRun) actions.startRun = DefaultStartRun;
    if (!actions.endRun) actions.endRun = DefaultEndRun;
    std::lock_guard<std::mutex> lock(actionsMutex_);
    actions_ = std::move(actions);
}

void TimerThread::Run() {
    std::unique_lock<std::mutex> lock(waitMutex_);
    while (!stopRequested_) {
        std::shared_ptr<platform::Clock> clock = platform::GetClock();
        const platform::Nanoseconds deadline = clock->Now() + kPollInterval;
        // Early wake-ups are a stop request or spurious; each wait ends at
        // the deadline at the latest.
        while (!stopRequested_ && !clock->WaitUntil(lock, wake_, deadline)) {
        }
        if (stopRequested_) break;
        lock.unlock();
        Poll(*clock);
        lock.lock();
    }
}

void TimerThread::Start() {
    std::lock_guard<std::mutex> guard(threadMutex_);
    // Running, or still on its way out of a stop.
    if (thread_.joinable() || !threadEnded_.load()) return;
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        stopRequested_ = false;
    }
    pollCount_ = 0;
    threadEnded_ = false;
    thread_ = std::thread([this] {
        Run();
        threadEnded_ = true;
    });
}

void TimerThread::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(threadMutex_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(waitMutex_);
            stopRequested_ = true;
        }
        thread = std::move(thread_);
    }
    wake_.notify_all();
    // A start the thread is making may wait for a box on the UI thread: a
    // stop asked for there serves the UI until the thread has ended. The
    // handle is taken out first, so a stop asked for while serving returns
    // at once.
    if (platform::ui::IsUiThread() && platform::ui::HasBackend())
        platform::ui::PumpWhile([this] { return !threadEnded_.load(); });
    thread.join();
}

bool TimerThread::Running() {
    std::lock_guard<std::mutex> guard(threadMutex_);
    return thread_.joinable() || !threadEnded_.load();
}

void SetTimerRunActions(TimerRunActions actions) {
    TheTimerThread.SetActions(std::move(actions));
}

void TimerThreadProc() {
    TheTimerThread.Run();
}

void StartTimerThread() {
    TheTimerThread.Start();
}

void StopTimerThread() {
    TheTimerThread.Stop();
}

bool TimerThreadRunning() {
    return TheTimerThread.Running();
}

int TimerPollCount() {
    return TheTimerThread.Polls();
}
