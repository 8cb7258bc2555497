#pragma once
// Programs a test runs beside itself: a node, the balancer, redis-server, the PostgreSQL script.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace servertest {

// A program run with the test's environment and `env` ("NAME=value") added. Its output is read
// through a pipe (readUntil), its errors go to `log` (or are dropped; or with the output, with
// `errorsToOutput`). Killed (SIGKILL) and reaped with the object unless it ended before.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::filesystem::path& log = {}, bool errorsToOutput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads its output until it contains `text` (or it closed it, or the bounded wait ended);
    // returns everything read so far.
    std::string readUntil(const std::string& text, int timeoutMs);
    void signal(int sig);
    // Waits until it ended (at most `timeoutMs`); its exit status, 128 + the signal that ended
    // it, or -1 when it still runs.
    int wait(int timeoutMs);

private:
    pid_t pid_ = -1;
    int pidfd_ = -1, out_ = -1;
    std::string said_;
    int status_ = -1;
};

// Runs a command to its end (at most `timeoutMs`); its exit status and its output and errors.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::vector<std::string>& args, int timeoutMs);

} // namespace servertest
