/*
 * Gives every test its own platform fakes and scratch folder, and puts back the process
 * environment afterwards. Install takes a snapshot of the environment and appends a gtest
 * listener; it must run before the tests start. Before each test, the listener makes a new message
 * sink, clock, file chooser and MIDI output and hands them to the platform layer. After each test,
 * it deletes the scratch folder and undoes any environment changes. The accessors dereference the
 * current test's fakes, so they only work while a test runs. The file size limit, the forked
 * killed run and the inotify open counter work alone, sharing no state with the rest.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace testing_support {

namespace {

// The environment as the test program found it: what a test changes in it
// (the temporary, runtime and cache folders, HOME, PATH) is put back when the
// test ends, so the next one finds it as it would alone.
std::map<std::string, std::string> g_environment;

// Entries without '=' are skipped. If a name appears twice, emplace keeps the first value.
std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// Iterates a fresh copy of the environment, so unsetenv during the loop cannot disturb the
// iteration. Names added since Install are removed first; then each name from the snapshot is set
// again where it is missing or has a different value.
void PutBackEnvironment() {
    for (const auto& [name, value] : Environment()) {
        if (!g_environment.contains(name)) unsetenv(name.c_str());
    }
    for (const auto& [name, value] : g_environment) {
        const char* now = std::getenv(name.c_str());
        if (now == nullptr || value != now) setenv(name.c_str(), value.c_str(), 1);
    }
}

// Replaced at each test's start. Until the first test starts they are null, which is why the
// accessors only work inside a test.
std::shared_ptr<platform::RecordingMessageSink> g_sink;
std::shared_ptr<platform::FakeClock> g_clock;
std::shared_ptr<platform::ScriptedFileChooser> g_chooser;
std::shared_ptr<platform::RecordingMidiOut> g_midi;
// Empty until ScratchDir is first called in the running test. The test's end deletes the folder
// only when this is set.
std::string g_scratch;

class InstallFakes : public ::testing::EmptyTestEventListener {
    // New objects every time, so nothing one test recorded or scripted is seen by the next.
    void OnTestStart(const ::testing::TestInfo& info) override {
        g_sink = std::make_shared<platform::RecordingMessageSink>();
        g_clock = std::make_shared<platform::FakeClock>();
        g_chooser = std::make_shared<platform::ScriptedFileChooser>();
        g_midi = std::make_shared<platform::RecordingMidiOut>();
        platform::SetMessageSink(g_sink);
        platform::SetClock(g_clock);
        platform::SetFileChooser(g_chooser);
        platform::SetMidiOutSystem(g_midi);
        g_scratch.clear();
        (void)info;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The error_code overload keeps a failed removal from throwing out of the listener.
        if (!g_scratch.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(g_scratch, ec);
            g_scratch.clear();
        }
        PutBackEnvironment();
    }
};

}  // namespace

platform::RecordingMessageSink& Sink() {
    return *g_sink;
}
platform::FakeClock& Clock() {
    return *g_clock;
}
platform::ScriptedFileChooser& Chooser() {
    return *g_chooser;
}
platform::RecordingMidiOut& Midi() {
    return *g_midi;
}

// The test name must not contain slashes, which would make nested folders. For example, suite
// "Parse/Case" and test "Run" give "Parse_Case.Run" under the temp folder, prefixed with the
// process id so concurrent test programs stay apart.
std::string ScratchDir() {
    if (g_scratch.empty()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zaw-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(dir);
        g_scratch = dir.string();
    }
    return g_scratch;
}

// Only the soft limit is lowered. Ignoring SIGXFSZ makes an oversized write fail with EFBIG
// instead of killing the test program, and EXPECT_EQ records a failure if the kernel refuses the
// new limit.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    savedCurrent_ = saved.rlim_cur;
    savedMaximum_ = saved.rlim_max;
    savedAction_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// Puts back both saved limits before the signal's action.
FileSizeLimit::~FileSizeLimit() {
    rlimit saved{};
    saved.rlim_cur = savedCurrent_;
    saved.rlim_max = savedMaximum_;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedAction_);
}

// If run returns, _exit(1) ends the child without running exit handlers or gtest's teardown. A
// failed fork or wait gives 0, the same as an ordinary exit.
int KilledRun(const std::function<void()>& run) {
    const pid_t child = fork();
    if (child == 0) {
        run();
        _exit(1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// With the error_code overload, a missing folder gives an empty iteration instead of throwing.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Must run before RUN_ALL_TESTS. gtest takes ownership of the listener.
void Install() {
    g_environment = Environment();
    ::testing::UnitTest::GetInstance()->listeners().Append(new InstallFakes);
}

// With IN_NONBLOCK, a read on an empty queue returns at once instead of blocking Opens. If the
// watch cannot be added, for example because the path does not exist, the descriptor is closed and
// Opens stays at 0.
FileOpenCounter::FileOpenCounter(const std::string& path)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Closes are watched too: the kernel folds two like events in a row
    // into one, and a close comes between two opens.
    if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

FileOpenCounter::~FileOpenCounter() {
    if (fd_ >= 0) close(fd_);
}

// opens_ accumulates across calls, so each call returns the total since construction.
int FileOpenCounter::Opens() {
    alignas(inotify_event) char buffer[4096];
    // The events of the opens made so far are queued; the read ends when
    // the queue is empty.
    for (ssize_t n = 0; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Close events add nothing here; only the IN_OPEN bit counts.
            opens_ += (event->mask & IN_OPEN) != 0;
            // Each record is a header plus len bytes of name, so the next record starts that far
            // on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens_;
}

}  // namespace testing_support
