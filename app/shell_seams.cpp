#include "app/shell_seams.h"

#include <memory>
#include <mutex>

#include "app/styleedit/style_selection_dialog.h"
#include "app/timer_dialog.h"
#include "compose/compose_control.h"
#include "core/style_edit_guard.h"
#include "platform/ui/ui.h"
#include "platform/software_synth.h"

std::atomic<int> QuickTimeAvailable{0};

namespace {

constexpr std::chrono::milliseconds kStyleEditorWorkerWait{5000};

// The synth that stands for the media layer: the export renders tunes with
// the same soundfont, so the export types are offered when it loads.
struct MediaLayer {
    std::mutex mutex;
    std::unique_ptr<platform::SoftwareSynth> synth;
};
MediaLayer g_media;

}  // namespace

int StartQuickTime() {
    return StartQuickTimeWith(platform::kDefaultSoundFont);
}

int StartQuickTimeWith(const std::string& soundFont) {
    std::lock_guard<std::mutex> lock(g_media.mutex);
    if (!g_media.synth) g_media.synth = platform::SoftwareSynth::Create(soundFont, {});
    if (g_media.synth && !g_media.synth->HasSoundFont()) g_media.synth.reset();
    return g_media.synth ? 1 : 0;
}

void StopQuickTime() {
    std::lock_guard<std::mutex> lock(g_media.mutex);
    g_media.synth.reset();
}

// The export draws its progress through the shell services, not a window.
void AttachQuickTimeWindow(platform::ui::Window&) {}
void OpenStyleSelection(platform::ui::Window* owner) {
    // The guard goes first, so no timer start slips in; a worker still on
    // its way out of a stopped run is waited for (bounded), since it may
    // set WorkingStyle once more.
    StyleEditGuard guard;
    if (platform::ui::IsUiThread() && platform::ui::HasBackend())
        platform::ui::PumpWhile([] { return ComposeWorkerBusy(); }, kStyleEditorWorkerWait);
    StyleSelection dialog;
    dialog.owner = owner;
    dialog.DoModal();
}
void OpenTimerDialog(platform::ui::Window* owner) {
    ZaTime dialog(owner);
    dialog.DoModal();
}

namespace {

// What starts and stops the timer thread, installed by the application.
struct TimerHooks {
    std::mutex mutex;
    std::function<void()> start;
    std::function<void()> stop;
};
TimerHooks g_timerHooks;

}  // namespace

void SetTimerThreadHooks(std::function<void()> start, std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(g_timerHooks.mutex);
    g_timerHooks.start = std::move(start);
    g_timerHooks.stop = std::move(stop);
}

void StartTimerThreadSeam() {
    std::function<void()> start;
    {
        std::lock_guard<std::mutex> lock(g_timerHooks.mutex);
        start = g_timerHooks.start;
    }
    if (start) start();
}

void StopTimerThreadSeam() {
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> lock(g_timerHooks.mutex);
        stop = g_timerHooks.stop;
    }
    if (stop) stop();
}
