#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

// What tells a noted file from any other that took its name or inode since:
// the file's device and inode, and its change time and size after the last
// write this run made.
struct FileMark {
    unsigned long long dev = 0, ino = 0;
    long long ctimeSec = 0, ctimeNsec = 0, size = 0;
    bool operator==(const FileMark&) const = default;
};

std::mutex g_mutex;
std::string g_ledger;                    // this run's ledger, empty when closed
std::size_t g_ledgerBytes = 0;           // what this run wrote to it
int g_ledgerFd = -1;  // kept open: a file being written is noted after each write
std::map<std::string, FileMark> g_live;  // path -> mark of each noted file

std::string FullPath(const std::string& path) {
    if (IsFullPath(path)) return path;
    return JoinPath(CurrentDirectory(), path);
}

// The mark of a regular file (a link is never ours to follow).
std::optional<FileMark> MarkOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileMark{static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino),
                    static_cast<long long>(st.st_ctim.tv_sec),
                    static_cast<long long>(st.st_ctim.tv_nsec), static_cast<long long>(st.st_size)};
}

std::string NoteLine(const std::string& path, const FileMark& m) {
    return kNoteMark + std::to_string(m.dev) + ' ' + std::to_string(m.ino) + ' ' +
           std::to_string(m.ctimeSec) + ' ' + std::to_string(m.ctimeNsec) + ' ' +
           std::to_string(m.size) + ' ' + path + '\n';
}

// Writes text in a single write, so a kill never leaves half a line;
// truncate starts the ledger again with it.
// The ledger goes with nothing left in it; the next note starts it again.
void DropLedgerFile() {
    if (g_ledgerFd >= 0) ::close(g_ledgerFd);
    g_ledgerFd = -1;
    g_ledgerBytes = 0;
    if (!g_ledger.empty()) ::unlink(g_ledger.c_str());
}

void WriteLedger(const std::string& text, bool truncate) {
    if (g_ledgerFd < 0)
        g_ledgerFd = ::open(g_ledger.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
    const int fd = g_ledgerFd;
    if (fd < 0) return;
    if (truncate && ::ftruncate(fd, 0) != 0) return;
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (truncate) g_ledgerBytes = 0;
    if (n > 0) g_ledgerBytes += static_cast<std::size_t>(n);
}

void AppendLine(const std::string& line) {
    if (g_ledgerBytes + line.size() <= kLedgerCompactAt) return WriteLedger(line, false);
    std::string all;
    for (const auto& [path, mark] : g_live)
        all += NoteLine(path, mark);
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

std::string ReadLedgerText(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLedgerLimit) {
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
std::map<std::string, FileMark> ReadLedger(const std::string& ledger) {
    std::map<std::string, FileMark> live;
    const std::string text = ReadLedgerText(ledger);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line cut by the kill
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        FileMark mark;
        std::string path;
        if (line.size() > kLedgerLineLimit) return {};
        if (line.starts_with(kForgetMark)) {
            live.erase(std::string(line.substr(sizeof kForgetMark - 1)));
        } else if (line.starts_with(kNoteMark) &&
                   ParseNote(line.substr(sizeof kNoteMark - 1), mark, path)) {
            live[path] = mark;
        } else {
            return {};
        }
    }
    return live;
}

// Removes a listed file only while it is the very file that was noted, as
// it was after the last write.
bool RemoveIfSame(const std::string& path, const FileMark& noted) {
    const std::optional<FileMark> now = MarkOf(path);
    return now && *now == noted && ::unlink(path.c_str()) == 0;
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
    int removed = 0;
    for (const auto& [path, mark] : ReadLedger(ledger))
        removed += RemoveIfSame(path, mark) ? 1 : 0;
    ::unlink(ledger.c_str());
    return removed;
}

}  // namespace

int OpenTempFileLedger(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int removed = 0;
    const std::string dirPath = folder.empty() ? CurrentDirectory() : folder;
    if (DIR* dir = ::opendir(dirPath.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            removed += SweepLedger(dirPath, entry->d_name);
        ::closedir(dir);
    }
    DropLedgerFile();
    g_ledger =
        FullPath(JoinPath(dirPath, kLedgerPrefix + std::to_string(::getpid()) + kLedgerSuffix));
    g_live.clear();
    DropLedgerFile();
    return removed;
}

void CloseTempFileLedger() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ledger.empty()) return;
    for (const auto& [path, mark] : g_live)
        RemoveIfSame(path, mark);
    g_live.clear();
    DropLedgerFile();
    g_ledger.clear();
}

void NoteTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ledger.empty()) return;
    const std::string full = FullPath(path);
    // A name the ledger's lines cannot hold is left out of it.
    if (full.find('\n') != std::string::npos || full.size() > PATH_MAX) return;
    const std::optional<FileMark> mark = MarkOf(full);
    if (!mark) return;
    // A write still in the writer's buffer leaves the file as noted.
    FileMark& noted = g_live[full];
    if (noted == *mark) return;
    noted = *mark;
    AppendLine(NoteLine(full, *mark));
}

void ForgetTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ledger.empty()) return;
    const std::string full = FullPath(path);
    if (g_live.erase(full) == 0) return;
    // With nothing left to list the ledger starts again, so it stays small
    // over a long run.
    if (g_live.empty()) {
        DropLedgerFile();
        return;
    }
    AppendLine(kForgetMark + full + "\n");
}

}  // namespace platform
