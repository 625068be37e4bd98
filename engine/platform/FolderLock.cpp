/*
 * Holds an exclusive flock on the folder's own descriptor, so fd_ doubles as the lock state: -1
 * when free, otherwise the open descriptor that keeps the lock alive.
 */
#include "engine/platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::~FolderLock() {
    unlock();
}

bool FolderLock::lock(const std::string& folder, std::string& error) {
    if (fd_ >= 0) return true;
    // Without O_CLOEXEC a program started by exec would inherit the descriptor and could keep the
    // folder locked after this process closed its own.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the data folder \"" + folder + "\": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int failure = errno;
        ::close(fd);
        error = failure == EWOULDBLOCK
                    ? "the data folder \"" + folder +
                          "\" is in use by another running ringshot; close that one first, or start with "
                          "another --data-dir"
                    : "cannot lock the data folder \"" + folder + "\": " + std::strerror(failure);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::unlock() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor releases the lock
    fd_ = -1;
}

}  // namespace engine
