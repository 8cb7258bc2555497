/*
 * Starts a program with its standard output on a pipe, collects what it prints and reaps it. The
 * constructor spawns the child, readUntil gathers output into said_, and wait stores the exit
 * result in status_, which signal and later waits consult. A negative status_ means the child has
 * not been reaped yet. runCommand strings these steps together for a program that runs to its end.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace servertest {

ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::filesystem::path& log,
                           bool errorsToOutput) {
    int out[2];
    // Close-on-exec keeps both original ends out of the child; the copy dup2 makes as descriptor 1
    // does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errorsToOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, log.empty() ? "/dev/null" : log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> argStore(args), envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    // Pointers are taken only once both stores are full, since a growing vector would move its
    // strings.
    std::vector<char*> argv, envp;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    // The destructor does not run when a constructor throws, so the read end is closed here.
    if (rc != 0) {
        ::close(out_);
        throw std::runtime_error("cannot start " + args[0]);
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (wait(0) < 0) {
        signal(SIGKILL);
        wait(10'000);
    }
    if (out_ >= 0)
        ::close(out_);
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

std::string ChildProcess::readUntil(const std::string& text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches all output so far, so text split between two reads is still found and text seen
    // earlier returns at once.
    while (said_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        pollfd p{out_, POLLIN, 0};
        char buf[4096];
        ssize_t n = 0;
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 ||
            (n = ::read(out_, buf, sizeof buf)) <= 0)
            break;
        said_.append(buf, static_cast<size_t>(n));
    }
    return said_;
}

void ChildProcess::signal(int sig) {
    // Once reaped, the pid may belong to another process.
    if (status_ < 0)
        ::kill(pid_, sig);
}

int ChildProcess::wait(int timeoutMs) {
    if (status_ >= 0)
        return status_;
    pollfd p{pidfd_, POLLIN, 0};
    if (pidfd_ >= 0 && ::poll(&p, 1, timeoutMs) <= 0)
        return -1;
    int st = 0;
    if (::waitpid(pid_, &st, pidfd_ >= 0 ? 0 : WNOHANG) != pid_)
        return -1;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
}

CommandResult runCommand(const std::vector<std::string>& args, int timeoutMs) {
    ChildProcess p(args, {}, {}, true);
    CommandResult r;
    r.output = p.readUntil(std::string(1, '\0'), timeoutMs); // to the end of its output
    // The timeout starts afresh here; a child still running yields -1 and is killed by p's
    // destructor.
    r.status = p.wait(timeoutMs);
    return r;
}

} // namespace servertest
