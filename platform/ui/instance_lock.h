// Keeps a second copy of the program from running: an exclusive flock on a
// file named after the lock in a folder only this user may write to
// ($XDG_RUNTIME_DIR, else the program's folder in the user's cache, else a
// folder of the user's own in the temporary folder, each made with mode
// 0700). The file is opened without following a link, and one this user
// does not own is never taken for a running copy. Each lock opens the file
// itself, so two locks conflict inside one process too.
#pragma once

#include <string>

namespace platform::ui {

class InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool Acquired() const { return fd_ >= 0; }
    // Another copy holds the lock.
    bool HeldElsewhere() const { return held_; }
    // Why the lock could not be made (platform::FolderProblemText takes it);
    // 0 when it was made or another copy holds it.
    int Error() const { return error_; }
    // The lock file, or the folder that could not be used for it.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

// The folder the lock files live in, made when missing; error (when given)
// holds why none could be had, and the folder named is then the first tried.
std::string InstanceLockFolder(int* error = nullptr);

}  // namespace platform::ui
