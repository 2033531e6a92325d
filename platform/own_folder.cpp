/*
 * Checks and creates per-user folders on POSIX: a folder counts as this user's own only when it is
 * a real directory, owned by the current uid, not writable by group or others, and writable and
 * searchable by us. Results are 0 or an errno value, plus kNotOwn for ownership failures, which
 * FolderProblemText turns into text.
 */
#include "platform/own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths.h"

namespace platform {

namespace {

// The folder without its trailing separators (the root stays "/").
std::string Trimmed(const std::string& folder) {
    std::string path = folder;
    // Keeps at least one character: "/tmp//" becomes "/tmp", "///" becomes "/"; an empty folder
    // stays empty.
    while (path.size() > 1 && path.back() == kPathSeparator)
        path.pop_back();
    return path;
}

}  // namespace

unsigned OwnUser() {
    return static_cast<unsigned>(::getuid());
}

int FolderUsable(const std::string& folder) {
    const std::string path = Trimmed(folder);
    if (path.empty()) return ENOENT;
    struct stat st {};
    // stat follows links, so a link to a usable directory passes here.
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return ::access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool IsSharedFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(Trimmed(folder).c_str(), &st) != 0) return false;
    return st.st_uid != OwnUser() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int CheckOwnFolder(const std::string& folder) {
    const std::string path = Trimmed(folder);
    if (!IsFullPath(path)) return ENOENT;
    // lstat: a link of the name, wherever it points, is not our folder.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != OwnUser() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return kNotOwn;
    return ::access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int MakeOwnFolder(const std::string& folder, bool parents) {
    const std::string path = Trimmed(folder);
    if (!IsFullPath(path)) return ENOENT;
    // Each missing folder on the way is made, one separator at a time.
    for (std::size_t at = path.find(kPathSeparator, 1); parents && at != std::string::npos;
         at = path.find(kPathSeparator, at + 1)) {
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    // mkdir accepts an existing folder through EEXIST, so its owner and mode still have to be
    // checked.
    return CheckOwnFolder(path);
}

std::string UserCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && IsFullPath(cache)) return JoinPath(cache, "zaw");
    const char* home = std::getenv("HOME");
    // A HOME of "/" is refused; with neither variable usable the result is empty.
    if (home && IsFullPath(home) && Trimmed(home) != "/") return JoinPath(home, ".cache/zaw");
    return std::string();
}

std::string OwnFolderIn(const std::string& shared) {
    return JoinPath(Trimmed(shared), "zaw-" + std::to_string(OwnUser()));
}

std::string FolderProblemText(const std::string& path, int error) {
    if (error != kNotOwn) return FileErrorText(path, error);
    return path + ": is not this user's own (another user's, a link, or open to others)";
}

}  // namespace platform
