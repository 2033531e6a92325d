/*
 * Implements the shell services the header declares, plus the values and helpers the shell shares
 * with the composer. Every panel request goes through Services(), which reads the current instance
 * from a slot that falls back to the headless one, so SetShellServices redirects all later calls.
 * The shared texts each guard their string with their own mutex. The progress helpers change those
 * texts first and then ask the services to redraw. File copies go through
 * platform::AtomicFileWriter, and every failure ends in CopyFailed, which shows two boxes and
 * returns 0.
 */
#include "core/shell_services.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/reporters.h"
#include "core/service_slot.h"
#include "core/user_file.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

constexpr ErrorCode kCantOpenFileForPlay = 0xFF010126u;
// Collected progress dots are emptied once they pass this length.
constexpr std::size_t kProgressDotLimit = 20;

// The instance is looked up again on each call, so a replacement installed later takes effect at
// the next request.
ServiceSlot<ShellServices, HeadlessShellServices> g_services;
std::shared_ptr<ShellServices> Services() {
    return g_services.Get();
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The error_code overload does not throw. A path that does not exist yet, such as a new target,
// sets ec and counts as a different file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Only the collected dots are emptied; ProgressDotsText keeps its longer text until its next Set.
void ClearProgressDotsPastLimit() {
    if (ComposeProgressText.Length() > kProgressDotLimit) ComposeProgressText.Clear();
}

}  // namespace

void ShellServices::Pause(int milliseconds) {
    platform::GetClock()->SleepMilliseconds(milliseconds);
}

namespace {
// PauseUntil waits on this; a flag raised where nobody can notify (a signal
// handler) is seen at the next step.
struct PauseWait {
    std::mutex mutex;
    std::condition_variable wake;
};
PauseWait g_pause;
constexpr std::chrono::milliseconds kPauseTestStep{10};
}  // namespace

// done() is tested before the clock, so a zero or negative length tests it once and returns. Each
// wait lasts at most kPauseTestStep, so a flag raised without a notify is seen within 10 ms. For
// example, 25 ms waits at most 10, 10 and then 5 ms.
void ShellServices::PauseUntil(int milliseconds, const std::function<bool()>& done) {
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    const platform::Nanoseconds deadline = clock->Now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(g_pause.mutex);
    while (!done() && clock->Now() < deadline)
        clock->WaitUntil(lock, g_pause.wake, std::min(deadline, clock->Now() + kPauseTestStep));
}

// The waiter holds g_pause.mutex from its test of done() until it waits. Taking the mutex here
// means the notify cannot fall between those two steps and be lost.
void WakePauses() {
    { std::lock_guard<std::mutex> lock(g_pause.mutex); }
    g_pause.wake.notify_all();
}

// ---- Recording services ----

void RecordingShellServices::Record(Kind kind, const std::string& title, int milliseconds) {
    // The three texts are read before mutex_ is taken, each under its own lock, so the snapshot
    // shows them as they were when the request was made.
    Request r{
        kind, title, milliseconds, StatusText.Get(), ResultText.Get(), ProgressDotsText.Get()};
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
}

void RecordingShellServices::SetMainWindowTitle(const std::string& title) {
    Record(Kind::Title, title);
}
void RecordingShellServices::RedrawPanel() {
    Record(Kind::RedrawPanel);
}
void RecordingShellServices::DrawStatus() {
    Record(Kind::DrawStatus);
}
void RecordingShellServices::BroadcastPaint() {
    Record(Kind::BroadcastPaint);
}
void RecordingShellServices::DisablePowerSaving() {
    Record(Kind::DisablePowerSaving);
}
void RecordingShellServices::SetWaitCursor(bool waiting) {
    Record(waiting ? Kind::WaitCursorOn : Kind::WaitCursorOff);
}
void RecordingShellServices::Pause(int milliseconds) {
    Record(Kind::Pause, std::string(), milliseconds);
    // Delegates after recording so the test still waits on the installed clock.
    ShellServices::Pause(milliseconds);
}
void RecordingShellServices::PauseUntil(int milliseconds, const std::function<bool()>& done) {
    // The full requested length is recorded even when done() ends the wait early.
    Record(Kind::Pause, std::string(), milliseconds);
    ShellServices::PauseUntil(milliseconds, done);
}

std::vector<RecordingShellServices::Request> RecordingShellServices::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int RecordingShellServices::Count(Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [kind](const Request& r) { return r.kind == kind; }));
}

std::string RecordingShellServices::LastTitle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searches from the newest request, so the latest title wins.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->kind == Kind::Title) return it->title;
    return std::string();
}

void RecordingShellServices::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

std::shared_ptr<ShellServices> SetShellServices(std::shared_ptr<ShellServices> services) {
    return g_services.Set(std::move(services));
}

std::shared_ptr<ShellServices> GetShellServices() {
    return Services();
}

// ---- Shared texts ----

std::string SharedText::Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

void SharedText::Set(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
}

void SharedText::Append(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += text;
}

std::size_t SharedText::Length() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_.size();
}

SharedText StatusText;
SharedText ResultText;
SharedText ModeCaptionText;
SharedText ProgressDotsText;
SharedText ComposeProgressText;

// Starts at the default so SetOutputFileNumber always finds eight characters to overwrite.
SharedText OutputFileName(kDefaultOutputFileName);
std::atomic<int> ChosenStyleSlot{0};
std::atomic<int> SavedStyleTuneNumber{-1};
SharedText ConversionOutputPath;

ConversionInputSlot ConversionInputSlots[kConversionInputSlotCount]{};

void ResetConversionInputSlots() {
    for (ConversionInputSlot& slot : ConversionInputSlots)
        slot.Reset();
}

namespace {
constexpr CreatedDrumTable AllDrumRests() {
    CreatedDrumTable rows{};
    for (auto& row : rows)
        row.fill(kDrumRestKind);
    return rows;
}
}  // namespace

CreatedDrumTable CreatedDrumPatterns = AllDrumRests();

std::mutex& CreatedDrumPatternsMutex() {
    static std::mutex mutex;
    return mutex;
}

CreatedDrumTable CreatedDrumPatternsSnapshot() {
    std::lock_guard<std::mutex> lock(CreatedDrumPatternsMutex());
    return CreatedDrumPatterns;
}

void SetOutputFileNumber(int tuneNumber) {
    std::string name = OutputFileName.Get();
    if (name.size() < 8) name = kDefaultOutputFileName;
    // Wraps any int into 0..99, negatives included: -1 gives ((-1 % 100) + 100) % 100 = 99, and
    // 123 gives 23. For 7, "MYMIDI00.MID" becomes "MYMIDI07.MID".
    int n = ((tuneNumber % 100) + 100) % 100;
    name[6] = static_cast<char>('0' + n / 10);
    name[7] = static_cast<char>('0' + n % 10);
    OutputFileName.Set(name);
}

void InitSharedShellValues() {
    OutputFileName.Set(kDefaultOutputFileName);
    // Reset under the mutex because the drum generator may read the table at the same time.
    std::lock_guard<std::mutex> lock(CreatedDrumPatternsMutex());
    CreatedDrumPatterns = AllDrumRests();
}

// ---- Status operations ----

void ShowSavedTuneStatus() {
    std::string name = OutputFileName.Get();
    // A name shorter than eight characters reports the digits "00".
    std::string digits = name.size() >= 8 ? name.substr(6, 2) : std::string("00");
    ResultText.Set("The file is saved as mymidi" + digits + ".mid");
    Services()->BroadcastPaint();
}

// The dots are shown before the limit check, so the 21st dot is drawn once; the next call then
// starts again from "*".
void AddProgressDot() {
    ComposeProgressText.Append("*");
    ProgressDotsText.Set(ComposeProgressText.Get());
    Services()->DrawStatus();
    ClearProgressDotsPastLimit();
}

void AddProgressDotSlow(unsigned& calls) {
    // calls starts at 0, so a dot is added on calls 0, 3, 6 and so on. The existing dots are still
    // shown on every call.
    if (calls++ % 3 == 0) ComposeProgressText.Append("*");
    ProgressDotsText.Set(ComposeProgressText.Get());
    ClearProgressDotsPastLimit();
    Services()->DrawStatus();
    ClearProgressDotsPastLimit();
}

int AdvanceProgressText() {
    ProgressDotsText.Append("*");
    Services()->RedrawPanel();
    // Emptied only after the redraw, so the long line is drawn once before it restarts.
    if (ProgressDotsText.Length() > kProgressDotLimit) ProgressDotsText.Clear();
    return 0;
}

int ResetProgressText() {
    ProgressDotsText.Set("*");
    Services()->RedrawPanel();
    return 0;
}

// ---- Shell helpers ----

namespace {

// A copy that failed: the second box names the file and why, the source that
// could not be read or the target that could not be written.
int CopyFailed(const std::string& path, int error) {
    // The same code is shown for a source that cannot be read and for a target that cannot be
    // written; only the second box tells them apart.
    ShowErrorMessage(kCantOpenFileForPlay);
    ShowInfoBox(platform::FileErrorText(path, error));
    return 0;
}

}  // namespace

int CopyFileBytes(const std::string& source, const std::string& target) {
    FilePtr in(std::fopen(source.c_str(), "rb"));
    // errno is read straight after fopen, before any other call can change it.
    if (!in) return CopyFailed(source, errno);
    // Writing the target would replace the source itself.
    if (SameFile(source, target)) return 1;
    // The copy appears under the target's name only once it is complete.
    platform::AtomicFileWriter out(target);
    if (!out.Opened()) return CopyFailed(target, out.Error());

    char buffer[16384];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        if (n > 0 && !out.Write(buffer, n)) return CopyFailed(target, out.Error());
        // A short read means end of file or a read error; ferror below tells the two apart.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(in.get()) != 0) return CopyFailed(source, EIO);
    // Until Commit succeeds the target keeps its old content, or does not exist.
    return out.Commit() ? 1 : CopyFailed(target, out.Error());
}

int CopyUserFile(const UserFile& file, const std::string& target) {
    if (!file.Opened()) return CopyFailed(file.path, file.error);
    // A file that was read only in part is refused, and reported with EFBIG on its own path.
    if (!file.Whole()) return CopyFailed(file.path, EFBIG);
    if (SameFile(file.path, target)) return 1;
    platform::AtomicFileWriter out(target);
    if (!out.Opened()) return CopyFailed(target, out.Error());
    // An empty file skips the write and commits as an empty target.
    if (!file.bytes.empty() && !out.Write(file.bytes.data(), file.bytes.size()))
        return CopyFailed(target, out.Error());
    return out.Commit() ? 1 : CopyFailed(target, out.Error());
}

void DisablePowerSaving() {
    Services()->DisablePowerSaving();
}

void ReportCommonDialogError(std::uint32_t code) {
    const ClassReporter reporter("ZAGN", CommonDialogErrorTable(), "Undefined error occured!");
    ShowInfoBox(reporter.Format(code));
}
