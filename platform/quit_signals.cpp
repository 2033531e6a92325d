#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kQuitSignalCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

// Only lock-free atomics may be touched from a handler.
static_assert(std::atomic<int>::is_always_lock_free);
// The quit request, the wake-up pipe and the handlers replaced: the
// program's one set of quit signals.
struct QuitSignals {
    std::atomic<int> pending{0};
    std::atomic<int> requested{0};
    // The wake-up pipe: made by the install, closed by the restore.
    std::atomic<int> readFd{-1};
    std::atomic<int> writeFd{-1};

    bool installed = false;
    struct sigaction previous[kQuitSignalCount];
};

QuitSignals g_quit;

extern "C" void OnQuitSignal(int) {
    RequestQuit();
}

void MakeWakePipe() {
    if (g_quit.readFd.load() >= 0) return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_quit.writeFd.store(fds[1]);
    g_quit.readFd.store(fds[0]);
}

// Called once the handlers are back: only a RequestQuit of a thread still
// running could write now, and by then the program's threads have ended.
void ClosePipe() {
    const int writeFd = g_quit.writeFd.exchange(-1);
    const int readFd = g_quit.readFd.exchange(-1);
    if (writeFd >= 0) close(writeFd);
    if (readFd >= 0) close(readFd);
}

}  // namespace

void InstallQuitSignalHandlers() {
    if (g_quit.installed) return;
    MakeWakePipe();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls the other threads are blocked in go on after the handler.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kQuitSignalCount; ++i)
        sigaction(kQuitSignals[i], &action, &g_quit.previous[i]);
    g_quit.installed = true;
}

void RestoreQuitSignalHandlers() {
    if (!g_quit.installed) return;
    for (int i = 0; i < kQuitSignalCount; ++i)
        sigaction(kQuitSignals[i], &g_quit.previous[i], nullptr);
    g_quit.installed = false;
    g_quit.pending.store(0);
    g_quit.requested.store(0);
    ClosePipe();
}

void RequestQuit() {
    g_quit.requested.store(1);
    g_quit.pending.store(1);
    const int fd = g_quit.writeFd.load();
    if (fd < 0) return;
    // A full pipe already wakes its reader, so the byte may be dropped; the
    // interrupted code's errno is kept.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    errno = savedErrno;
}

bool TakeQuitRequest() {
    return g_quit.pending.exchange(0) != 0;
}

bool QuitRequested() {
    return g_quit.requested.load() != 0;
}

int QuitRequestFd() {
    return g_quit.readFd.load();
}

void DrainQuitRequestFd() {
    const int fd = g_quit.readFd.load();
    if (fd < 0) return;
    char buffer[64];
    // Non-blocking: ends when the pipe is empty; bounded all the same.
    for (int i = 0; i < 1024 && read(fd, buffer, sizeof buffer) > 0; ++i) {
    }
}

}  // namespace platform
