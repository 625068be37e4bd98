// One process at a time on a profile folder: the second is refused with a reason, and the lock
// goes with its holder however that ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/FolderLock.h"
#include "tests/TestSupport.h"

using engine::FolderLock;
using testing_support::ScratchDir;

namespace {

/// Whether a forked child could take the lock on the folder (it exits at once either way).
bool childCanLock(const std::string& folder) {
    const pid_t child = fork();
    if (child == 0) {
        FolderLock lock;
        std::string error;
        std::_Exit(lock.lock(folder, error) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderLock, ASecondHolderIsRefusedWithOneClearReason) {
    ScratchDir dir;
    FolderLock first, second;
    std::string error;
    ASSERT_TRUE(first.lock(dir.path(), error)) << error;
    EXPECT_TRUE(first.lock(dir.path(), error));  // taking it again is harmless
    EXPECT_FALSE(second.lock(dir.path(), error));
    EXPECT_EQ(error, "the data folder \"" + dir.path() +
                         "\" is in use by another running ringshot; close that one first, or start with "
                         "another --data-dir");
    EXPECT_FALSE(childCanLock(dir.path()));
    first.unlock();
    EXPECT_TRUE(childCanLock(dir.path()));
    EXPECT_TRUE(second.lock(dir.path(), error));
}

TEST(FolderLock, EndsWithAKilledHolder) {
    ScratchDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        FolderLock lock;
        std::string error;
        const char held = lock.lock(dir.path(), error) ? 1 : 0;
        if (write(ready[1], &held, 1) != 1) std::_Exit(1);
        pause();
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);
    EXPECT_FALSE(childCanLock(dir.path()));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(childCanLock(dir.path()));
    close(ready[0]);
    close(ready[1]);
}

TEST(FolderLock, AMissingFolderIsNamed) {
    FolderLock lock;
    std::string error;
    EXPECT_FALSE(lock.lock("/nonexistent/ringshot-folder", error));
    EXPECT_EQ(error, "cannot open the data folder \"/nonexistent/ringshot-folder\": No such file or directory");
    EXPECT_FALSE(lock.isLocked());
}

}  // namespace
