// "Is another copy running?" answered with a lock file. The lock is an
// flock(2) held on an open descriptor, so the kernel drops it the moment its
// holder ends, however it ends: a file left behind by a crashed copy is never
// mistaken for a running one.
#pragma once

#include <string>

namespace lampgrid {

// The lock file's folder: the user's runtime folder (XDG_RUNTIME_DIR), or a
// private folder /tmp/lampgrid-<uid> when there is none.
std::string defaultLockFolder();

class InstanceLock {
public:
    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process holds the lock. Otherwise takes it and keeps
    // it for the life of this object (normally the process). A folder or file
    // that cannot be used never blocks the program: that answers false.
    bool anotherHolds();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace lampgrid
