#include "platform/ui/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/own_folder.h"
#include "platform/paths.h"

namespace platform::ui {

std::string InstanceLockFolder(int* error) {
    if (error) *error = 0;
    // The runtime folder is the user's own by its definition; it is taken
    // only when it is, and never made.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && CheckOwnFolder(runtime) == 0) return runtime;
    std::string first;
    int firstError = 0;
    const std::string cache = UserCacheFolder();
    for (const std::string& folder : {cache, OwnFolderIn(TemporaryDirectory())}) {
        if (folder.empty()) continue;
        const int made = MakeOwnFolder(folder, folder == cache);
        if (made == 0) return folder;
        if (first.empty()) {
            first = folder;
            firstError = made;
        }
    }
    if (error) *error = firstError != 0 ? firstError : ENOENT;
    return first;
}

InstanceLock::InstanceLock(const std::string& name) {
    const std::string folder = InstanceLockFolder(&error_);
    if (error_ != 0) {
        path_ = folder;
        return;
    }
    path_ = JoinPath(folder, name + ".lock");
    // Non-blocking, so that a pipe of the name cannot hold the start.
    const int fd =
        open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != OwnUser()) {
        close(fd);
        error_ = kNotOwn;
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            held_ = true;
        } else {
            error_ = errno;
        }
        close(fd);
        return;
    }
    fd_ = fd;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third copy lock a new file
    // while a second still waits on the old one.
    if (fd_ >= 0) close(fd_);
}

}  // namespace platform::ui
