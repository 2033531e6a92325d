#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace platform {

namespace {

constexpr char kLedgerPrefix[] = "zaw-";
constexpr char kLedgerSuffix[] = ".tmplist";
// A ledger holds a line per note; one larger than this is not one of ours.
constexpr off_t kLedgerLimit = 4 << 20;
// Past this many bytes the ledger is written again with only what is live,
// so that a file noted after every write keeps it small.
constexpr std::size_t kLedgerCompactAt = 64 << 10;
// The longest line a ledger of ours holds: the numbers and a path.
constexpr std::size_t kLedgerLineLimit = PATH_MAX + 128;
// "+2 DEV INO CTIME_S CTIME_NS SIZE PATH" notes a file as it was last
// written; "- PATH" forgets it. The older "+ INO PATH" lines carry too
// little to tell the file from one put in its place.
constexpr char kNoteMark[] = "+2 ";
constexpr char kForgetMark[] = "- ";
// "+1 DEV INO TIME_S TIME_NS PATH" is written just before the file is made
// (DEV INO "0 0") or written to, so that a kill before the next "+2" line
// still leaves the ledger naming it.
constexpr char kChangeMark[] = "+1 ";
// A change noted at time T shows in the file's change time within this
// much either side of T (the file system's clock is coarser than ours); a
// file changed outside it is not the change the ledger announced.
constexpr long long kChangeWindowNs = 1'000'000'000;

// What tells a noted file from any other that took its name or inode since:
// the file's device and inode, and its change time and size after the last
// write this run made.
struct FileMark {
    unsigned long long dev = 0, ino = 0;
    long long ctimeSec = 0, ctimeNsec = 0, size = 0;
    bool operator==(const FileMark&) const = default;
};

// A change begun and not yet noted as done: the file (inode 0 while it is
// still to be made) and the time the change began.
struct Change {
    unsigned long long dev = 0, ino = 0;
    long long sec = 0, nsec = 0;
};

// What the ledger knows of one file: as last written, and a change since.
struct Noted {
    std::optional<FileMark> mark;
    std::optional<Change> change;
};

// This run's ledger and what it knows; the mutex guards the rest.
struct Ledger {
    std::mutex mutex;
    std::string path;                   // this run's ledger, empty when closed
    std::size_t bytes = 0;              // what this run wrote to it
    int fd = -1;                        // kept open: a file being written is noted after each write
    std::map<std::string, Noted> live;  // path -> what is noted of each file
};

Ledger g_ledger;
std::atomic<LedgerCheckedHook> g_ledgerChecked{nullptr};

std::string FullPath(const std::string& path) {
    if (IsFullPath(path)) return path;
    return JoinPath(CurrentDirectory(), path);
}

// The full path a ledger line can hold; empty when it cannot.
std::string LedgerPath(const std::string& path) {
    const std::string full = FullPath(path);
    if (full.find('\n') != std::string::npos || full.size() > PATH_MAX) return {};
    return full;
}

// The mark of a regular file (a link is never ours to follow).
std::optional<FileMark> MarkOf(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileMark{static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino),
                    static_cast<long long>(st.st_ctim.tv_sec),
                    static_cast<long long>(st.st_ctim.tv_nsec), static_cast<long long>(st.st_size)};
}

std::optional<FileMark> MarkOf(const std::string& path) {
    struct stat st {};
    return MarkOf(path, st);
}

std::string NoteLine(const std::string& path, const FileMark& m) {
    return kNoteMark + std::to_string(m.dev) + ' ' + std::to_string(m.ino) + ' ' +
           std::to_string(m.ctimeSec) + ' ' + std::to_string(m.ctimeNsec) + ' ' +
           std::to_string(m.size) + ' ' + path + '\n';
}

std::string ChangeLine(const std::string& path, const Change& c) {
    return kChangeMark + std::to_string(c.dev) + ' ' + std::to_string(c.ino) + ' ' +
           std::to_string(c.sec) + ' ' + std::to_string(c.nsec) + ' ' + path + '\n';
}

// Every line that tells what the ledger knows of path.
std::string NotedLines(const std::string& path, const Noted& noted) {
    std::string lines;
    if (noted.mark) lines += NoteLine(path, *noted.mark);
    if (noted.change) lines += ChangeLine(path, *noted.change);
    return lines;
}

// Writes text in a single write, so a kill never leaves half a line;
// truncate starts the ledger again with it.
// The ledger goes with nothing left in it; the next note starts it again.
void DropLedgerFile() {
    if (g_ledger.fd >= 0) ::close(g_ledger.fd);
    g_ledger.fd = -1;
    g_ledger.bytes = 0;
    if (!g_ledger.path.empty()) ::unlink(g_ledger.path.c_str());
}

// The ledger is always a new regular file of this run: whatever else has
// its name (a pipe, a link, a stranger's file) is never opened, so a write
// cannot block or go elsewhere. Left over from an earlier run of this
// process id, it is removed first.
int CreateLedger() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            ::open(g_ledger.path.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
        ::unlink(g_ledger.path.c_str());
    }
    return -1;
}

void WriteLedger(const std::string& text, bool truncate) {
    if (g_ledger.fd < 0) g_ledger.fd = CreateLedger();
    const int fd = g_ledger.fd;
    if (fd < 0) return;
    if (truncate && ::ftruncate(fd, 0) != 0) return;
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (truncate) g_ledger.bytes = 0;
    if (n > 0) g_ledger.bytes += static_cast<std::size_t>(n);
}

void AppendLine(const std::string& line) {
    if (g_ledger.bytes + line.size() <= kLedgerCompactAt) return WriteLedger(line, false);
    std::string all;
    for (const auto& [path, noted] : g_ledger.live)
        all += NotedLines(path, noted);
    WriteLedger(all, true);
}

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// A process id as a ledger's name gives it: digits only, in pid_t's range.
std::optional<pid_t> ParsePid(std::string_view digits) {
    pid_t pid = 0;
    if (!StartsWithDigit(digits)) return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool IsAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Reads one number of digits only (no sign), in the type's range, and the
// space after it.
bool TakeNumber(std::string_view& rest, auto& value) {
    if (!StartsWithDigit(rest)) return false;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc() || end == rest.data() + rest.size() || *end != ' ') return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
    return true;
}

// One "+2" line's mark and path; false for anything else.
bool ParseNote(std::string_view rest, FileMark& mark, std::string& path) {
    if (!TakeNumber(rest, mark.dev) || !TakeNumber(rest, mark.ino) ||
        !TakeNumber(rest, mark.ctimeSec) || !TakeNumber(rest, mark.ctimeNsec) ||
        !TakeNumber(rest, mark.size) || mark.ctimeNsec >= 1'000'000'000)
        return false;
    path.assign(rest);
    return IsFullPath(path) && path.find('\0') == std::string::npos;
}

// One change line's file and time; false for anything else.
bool ParseChange(std::string_view rest, Change& change, std::string& path) {
    if (!TakeNumber(rest, change.dev) || !TakeNumber(rest, change.ino) ||
        !TakeNumber(rest, change.sec) || !TakeNumber(rest, change.nsec) ||
        change.nsec >= 1'000'000'000)
        return false;
    path.assign(rest);
    return IsFullPath(path) && path.find('\0') == std::string::npos;
}

// A regular file of this user: what a ledger of ours and the files it
// names are. Anything else found by their names is never opened or removed.
bool IsOwnRegularFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

std::string ReadLedgerText(const std::string& path) {
    std::string text;
    // Non-blocking: a pipe put in the ledger's place between the look at
    // it and the open cannot hold the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && IsOwnRegularFile(st) && st.st_size <= kLedgerLimit) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return text;
}

// The files a ledger still lists. A ledger with any line that is not one of
// ours (an older format, a line too long, a number out of range) is not
// believed at all: nothing is removed on its word.
std::map<std::string, Noted> ReadLedger(const std::string& ledger) {
    std::map<std::string, Noted> live;
    const std::string text = ReadLedgerText(ledger);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line cut by the kill
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        FileMark mark;
        Change change;
        std::string path;
        if (line.size() > kLedgerLineLimit) return {};
        if (line.starts_with(kForgetMark)) {
            live.erase(std::string(line.substr(sizeof kForgetMark - 1)));
        } else if (line.starts_with(kNoteMark) &&
                   ParseNote(line.substr(sizeof kNoteMark - 1), mark, path)) {
            live[path] = Noted{mark, std::nullopt};
        } else if (line.starts_with(kChangeMark) &&
                   ParseChange(line.substr(sizeof kChangeMark - 1), change, path)) {
            live[path].change = change;
        } else {
            return {};
        }
    }
    return live;
}

// Whether the file now at a path is the change the ledger announced: made
// or written by this user around the noted time, and the noted file when it
// already existed.
bool IsAnnouncedChange(const struct stat& st, const Change& change) {
    if (!IsOwnRegularFile(st)) return false;
    if (change.ino != 0 && (static_cast<unsigned long long>(st.st_dev) != change.dev ||
                            static_cast<unsigned long long>(st.st_ino) != change.ino))
        return false;
    const long long at = change.sec * 1'000'000'000 + change.nsec;
    const long long changed =
        static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return changed >= at - kChangeWindowNs && changed <= at + kChangeWindowNs;
}

// Removes a listed file only while it is the very file that was noted, as
// it was after the last write or as the change begun since left it.
bool RemoveIfSame(const std::string& path, const Noted& noted) {
    struct stat st {};
    const std::optional<FileMark> now = MarkOf(path, st);
    if (!now) return false;
    const bool same = (noted.mark && *now == *noted.mark) ||
                      (noted.change && IsAnnouncedChange(st, *noted.change));
    return same && ::unlink(path.c_str()) == 0;
}

// Removes what the ledger file name in folder lists, when it is a ledger of
// a run no longer alive, and the ledger itself. The files removed.
int SweepLedger(const std::string& folder, const std::string& name) {
    const std::string prefix = kLedgerPrefix, suffix = kLedgerSuffix;
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return 0;
    const std::optional<pid_t> pid = ParsePid(
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    if (!pid || *pid == ::getpid() || IsAlive(*pid)) return 0;
    const std::string ledger = JoinPath(folder, name);
    // A pipe, socket, folder or link of the name, or a stranger's file, is
    // no ledger of ours: it is left as it is.
    struct stat st {};
    if (::lstat(ledger.c_str(), &st) != 0 || !IsOwnRegularFile(st)) return 0;
    if (const LedgerCheckedHook hook = g_ledgerChecked.load()) hook(ledger);
    int removed = 0;
    for (const auto& [path, noted] : ReadLedger(ledger))
        removed += RemoveIfSame(path, noted) ? 1 : 0;
    ::unlink(ledger.c_str());
    return removed;
}

}  // namespace

int OpenTempFileLedger(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    int removed = 0;
    const std::string dirPath = folder.empty() ? CurrentDirectory() : folder;
    if (DIR* dir = ::opendir(dirPath.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            removed += SweepLedger(dirPath, entry->d_name);
        ::closedir(dir);
    }
    DropLedgerFile();
    g_ledger.path =
        FullPath(JoinPath(dirPath, kLedgerPrefix + std::to_string(::getpid()) + kLedgerSuffix));
    g_ledger.live.clear();
    DropLedgerFile();
    return removed;
}

void CloseTempFileLedger() {
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    if (g_ledger.path.empty()) return;
    for (const auto& [path, noted] : g_ledger.live)
        RemoveIfSame(path, noted);
    g_ledger.live.clear();
    DropLedgerFile();
    g_ledger.path.clear();
}

void NoteTempFileChange(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    if (g_ledger.path.empty()) return;
    const std::string full = LedgerPath(path);
    if (full.empty()) return;
    Change change;
    if (const std::optional<FileMark> mark = MarkOf(full)) {
        change.dev = mark->dev;
        change.ino = mark->ino;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    change.sec = now.tv_sec;
    change.nsec = now.tv_nsec;
    g_ledger.live[full].change = change;
    AppendLine(ChangeLine(full, change));
}

void NoteTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    if (g_ledger.path.empty()) return;
    // A name the ledger's lines cannot hold is left out of it.
    const std::string full = LedgerPath(path);
    if (full.empty()) return;
    const std::optional<FileMark> mark = MarkOf(full);
    if (!mark) return;
    // A write still in the writer's buffer leaves the file as noted.
    Noted& noted = g_ledger.live[full];
    if (noted.mark == mark && !noted.change) return;
    noted = Noted{mark, std::nullopt};
    AppendLine(NoteLine(full, *mark));
}

void SetLedgerCheckedHook(LedgerCheckedHook hook) {
    g_ledgerChecked.store(hook);
}

void ForgetTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    if (g_ledger.path.empty()) return;
    const std::string full = FullPath(path);
    if (g_ledger.live.erase(full) == 0) return;
    // With nothing left to list the ledger starts again, so it stays small
    // over a long run.
    if (g_ledger.live.empty()) {
        DropLedgerFile();
        return;
    }
    AppendLine(kForgetMark + full + "\n");
}

}  // namespace platform
