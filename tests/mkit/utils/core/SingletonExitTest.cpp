// A process whose services outlive main: the registry tears them down at exit, and one that looks
// up another while it dies (the clock leaving the second driver) must find none, not crash.
#include "mkit/driver/ClockDriver.h"
#include "mkit/driver/SecondDriver.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

TEST(SingletonExit, ServicesThatLookUpEachOtherWhileDyingAtExitEndTheProcessCleanly) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        mkit::SecondDriver::getInstance();
        mkit::ClockDriver::getInstance()->startup();
        std::exit(0); // the static registry's teardown runs here
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
