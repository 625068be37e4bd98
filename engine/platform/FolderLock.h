#pragma once
// FolderLock: one process at a time in a folder. The game holds it on its writable folder for the
// whole run, so a second copy started on the same profile is refused instead of both saving over
// each other. The lock is the kernel's (flock on the folder itself): it ends with the process,
// however that ends, and no lock file is left to go stale.
#include <string>

namespace engine {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Takes the lock, or says in `error` why not (another process holds it, or the folder
    /// cannot be opened). Taking it again while held is a no-op.
    bool lock(const std::string& folder, std::string& error);
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace engine
