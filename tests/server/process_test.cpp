// The varnok-server program itself: --help, bad options, every address it cannot listen on, and
// a prompt stop on SIGTERM with idle and half-sent connections open.
#include "server_fixture.h"

#include "net/listen_socket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#ifndef VARNOK_SERVER_BIN
// posix_spawn() does not search PATH, so this bare fallback name is looked up in the working
// directory.
#define VARNOK_SERVER_BIN "varnok-server"
#endif

extern char** environ;

using namespace servertest;

namespace {

// One run of the program with its output and error streams read through pipes.
class Program {
public:
    // Starts the program with `args` after its own path. The argument strings must stay put once
    // argv points into them, so the path is inserted before argv is filled.
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        // Close-on-exec keeps the pipe descriptors themselves out of the program; it gets only the
        // copies that dup2 makes as its descriptors 1 and 2, which do not carry the flag.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        args.insert(args.begin(), VARNOK_SERVER_BIN);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, VARNOK_SERVER_BIN, &actions, nullptr, argv.data(), environ);
        // The parent's write ends are closed next, started or not. While they stayed open, a read
        // would not report the end of the stream after the program exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (rc != 0)
            throw std::runtime_error("cannot start " VARNOK_SERVER_BIN);
        // A pidfd turns readable when the process ends, which lets wait() poll with a time limit;
        // waitpid() has none.
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }
    ~Program() {
        // Only a program not yet reaped is killed. After wait() has collected it, the process
        // number may belong to another process.
        if (pid_ > 0 && exitCode_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_, err_, pidfd_})
            if (fd >= 0)
                ::close(fd);
    }

    // Reads the error stream until it holds `text` or ends (bounded wait).
    bool errorSays(const std::string& text, int timeoutMs = 30000) {
        // What is read stays in `err`, so a text that came with an earlier read is found at once
        // and a failed check can print everything so far. The time limit starts anew with each
        // read.
        while (err.find(text) == std::string::npos) {
            pollfd p{err_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            char buf[4096];
            ssize_t n = ::read(err_, buf, sizeof buf);
            if (n <= 0)
                return err.find(text) != std::string::npos;
            err.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    // Waits (bounded) for the end; the exit code, or -1 when it did not end in time.
    int wait(int timeoutMs = 30000) {
        pollfd p{pidfd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        // An end by signal becomes 128 plus its number, as in a shell: SIGTERM, 15, gives 143 and
        // cannot pass for the expected 0.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // What the program wrote before it ended is still in the pipes and can be read after it is
        // reaped.
        drain(out_, out);
        drain(err_, err);
        return exitCode_;
    }
    void signal(int sig) { kill(pid_, sig); }

    std::string out, err;

private:
    // Appends what is left until the stream ends, a read fails or a second passes with no data.
    static void drain(int fd, std::string& into) {
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            into.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, pidfd_ = -1;
    // Stays -1 until wait() has reaped the process; the destructor relies on that.
    int exitCode_ = -1;
};

} // namespace

// --help wins even where the value of --db is due, and prints to the output stream with code 0.
// Bad options report on the error stream with code 2.
TEST(Program, HelpAndBadOptions) {
    Program help({"--db", "--help"});
    EXPECT_EQ(help.wait(), 0);
    EXPECT_NE(help.out.find("--chat-per-address"), std::string::npos) << help.out;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : {Case{{"--db"}, "option --db needs a value"},
                          Case{{"--nope", "1"}, "unknown option --nope"}}) {
        Program p(c.args);
        EXPECT_EQ(p.wait(), 2);
        EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    }
}

TEST(Program, NamesEveryAddressItCannotListenOn) {
    TempDir dir;
    // Both ports stay taken by these sockets for the whole test, so both attempts of the program
    // must fail. It has to report the second failure too instead of ending at the first.
    server::ListenSocket http = server::listenOn("test", "127.0.0.1", 0);
    server::ListenSocket chat = server::listenOn("test", "127.0.0.1", 0);
    const std::string h = "127.0.0.1:" + std::to_string(http.port);
    const std::string c = "127.0.0.1:" + std::to_string(chat.port);
    Program p(
        {"--http", h, "--chat", c, "--db", (dir.path / "v.db").string(), "--hash-cost", "test"});
    EXPECT_EQ(p.wait(), 1);
    EXPECT_NE(p.err.find("cannot listen for HTTP on " + h), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("cannot listen for chat on " + c), std::string::npos) << p.err;
}

TEST(Program, StopsPromptlyOnSigtermWithConnectionsOpen) {
    TempDir dir;
    Program p({"--hash-cost", "test", "--db", (dir.path / "v.db").string(), "--http", "127.0.0.1:0",
               "--chat", "127.0.0.1:0"});
    // The awaited text follows the port in the message, so once it is there, all digits of the
    // port have been read.
    ASSERT_TRUE(p.errorSays("/index.php?/")) << p.err;
    // The port from "game API on http://127.0.0.1:PORT/index.php?/".
    size_t at = p.err.find("http://127.0.0.1:") + 17;
    int port = std::stoi(p.err.substr(at));
    Peer idle(port), slow(port);
    // Announces a body of 10 bytes and sends one, which leaves the server waiting in the middle of
    // a request.
    slow.send("POST /index.php?/map/get HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{");
    ASSERT_TRUE(idle.connected());
    auto start = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    // Code 0 means the program ended by itself in an orderly way; a plain death by the signal
    // would give 143, and a stop slower than 5 seconds -1.
    EXPECT_EQ(p.wait(5000), 0) << p.err;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // The time goes into the test report only; the limit is the one given to wait().
    RecordProperty("stop_ms", static_cast<int>(ms));
    EXPECT_TRUE(idle.drainToClose());
}
