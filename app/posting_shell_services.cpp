/*
 * Forwards each shell-service call to the panel's services: on the UI thread it runs at once, and
 * from any other thread it is posted to the UI thread. Forward sets a kind's pending flag before
 * posting, and the posted task clears it before running. Calls of that kind made while the post
 * waits are dropped, but a call made once the task has started posts again. The title waits in the
 * shared state under its mutex, so a posted title call reads the last title set. Both pauses pump
 * UI events on the UI thread and sleep elsewhere.
 */
#include "app/posting_shell_services.h"

#include "platform/clock.h"
#include "platform/ui/ui.h"

PostingShellServices::PostingShellServices(std::shared_ptr<ShellServices> panel)
    : shared_(std::make_shared<Shared>()) {
    shared_->panel = std::move(panel);
}

void PostingShellServices::SetMainWindowTitle(const std::string& title) {
    {
        // The title is stored before forwarding, so a merged post that is already waiting shows
        // this title when it runs.
        std::lock_guard<std::mutex> lock(shared_->titleMutex);
        shared_->title = title;
    }
    Forward(kTitle);
}

void PostingShellServices::RedrawPanel() {
    Forward(kRedraw);
}

void PostingShellServices::DrawStatus() {
    Forward(kStatus);
}

void PostingShellServices::BroadcastPaint() {
    Forward(kBroadcast);
}

void PostingShellServices::DisablePowerSaving() {
    Forward(kPower);
}

void PostingShellServices::SetWaitCursor(bool waiting) {
    if (platform::ui::IsUiThread()) {
        shared_->panel->SetWaitCursor(waiting);
        return;
    }
    // This call is not merged through Forward: each change posts its own task, so the last state
    // asked for is the one left.
    platform::ui::PostToUi([shared = shared_, waiting] { shared->panel->SetWaitCursor(waiting); });
}

void PostingShellServices::Pause(int milliseconds) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const platform::Nanoseconds deadline = clock->Now() + std::chrono::milliseconds(milliseconds);
    // Off the UI thread, or without a UI backend, there is nothing to pump, so the thread sleeps
    // until the deadline.
    if (!platform::ui::IsUiThread() || !platform::ui::HasBackend()) {
        clock->SleepUntil(deadline);
        return;
    }
    platform::ui::PumpWhile([&clock, deadline] { return clock->Now() < deadline; },
                            std::chrono::milliseconds(milliseconds));
}

void PostingShellServices::PauseUntil(int milliseconds, const std::function<bool()>& done) {
    if (!platform::ui::IsUiThread() || !platform::ui::HasBackend()) {
        // Where no pump can run, the base class's wait is used.
        ShellServices::PauseUntil(milliseconds, done);
        return;
    }
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const platform::Nanoseconds deadline = clock->Now() + std::chrono::milliseconds(milliseconds);
    platform::ui::PumpWhile([&] { return clock->Now() < deadline && !done(); },
                            std::chrono::milliseconds(milliseconds));
}

void PostingShellServices::Forward(Kind kind) {
    if (platform::ui::IsUiThread()) {
        Run(*shared_, kind);
        return;
    }
    // exchange returns the old flag; true means a post of this kind is still queued, and that post
    // will do this call's work.
    if (shared_->pending[kind].exchange(true)) return;
    platform::ui::PostToUi([shared = shared_, kind] {
        // The flag is cleared before the call runs, so a call made during the run posts again
        // instead of being dropped.
        shared->pending[kind].store(false);
        Run(*shared, kind);
    });
}

void PostingShellServices::Run(Shared& shared, Kind kind) {
    switch (kind) {
        case kTitle: {
            std::string title;
            {
                std::lock_guard<std::mutex> lock(shared.titleMutex);
                // The title is copied under the lock, and the panel is called after the lock is
                // released.
                title = shared.title;
            }
            shared.panel->SetMainWindowTitle(title);
            break;
        }
        case kRedraw:
            shared.panel->RedrawPanel();
            break;
        case kStatus:
            shared.panel->DrawStatus();
            break;
        case kBroadcast:
            shared.panel->BroadcastPaint();
            break;
        case kPower:
            shared.panel->DisablePowerSaving();
            break;
        case kKinds:
            break;
    }
}
