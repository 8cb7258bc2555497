// varnok-bot: N headless players of the game client against a game server and chat relay, for a
// bounded time. Each bot runs in a process of its own (the client's services are one per
// process, as in the game), started by this one, which prints what the bots did and every failure,
// and as its last line a summary. The status is 1 when any bot met an error the game did not
// handle (an exception out of a handler, a call that never ended, no log-in, a bot that died),
// 2 for a wrong command line, 0 otherwise.
#include "Bot.h"
#include "BotStats.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef VARNOK_BOT_ASSETS
// Used when the build does not define the path; being relative, it depends on the working
// directory.
#define VARNOK_BOT_ASSETS "assets"
#endif

namespace {

struct Options {
    int bots = 2;
    double seconds = 10;
    double thinkMs = 500;
    std::string server = "http://127.0.0.1:8080";
    std::string chat = "127.0.0.1";
    int chatPort = 8081;
    std::string base = VARNOK_BOT_ASSETS;
    std::string names;
    std::string record; // where the run's fights, levels and players go, as JSON
    std::string pics;   // the picture prefix the server allows; empty: the server's /pics/
};

void usage(std::FILE* out) {
    std::fprintf(
        out, "Usage: varnok-bot [options]\n"
             "Headless players made of the game client: each registers (or logs in), walks,\n"
             "changes site, fights, spends points, chats, until its time is up.\n\n"
             "  --bots N         how many bots, each a process of its own (2; 1 to 1000)\n"
             "  --seconds S      how long each plays after logging in (10)\n"
             "  --server URL     the game server's base (http://127.0.0.1:8080)\n"
             "  --chat HOST[:PORT]  the chat relay (127.0.0.1:8081)\n"
             "  --think MS       mean pause between two actions of a bot (500)\n"
             "  --base DIR|URL   the resources the client boots from (the source tree's\n"
             "                   assets; the server's /client/ works too)\n"
             "  --names PREFIX   bot names PREFIX + number (a fresh random prefix)\n"
             "  --help           this text\n\n"
             "Prints one line per action and per failure, then a summary. Exit status 1 when a\n"
             "bot met an error the game did not handle, 2 for a wrong command line.\n");
}

// Takes the text only when strtod consumes all of it: "12x" stops at the x and an empty text
// consumes nothing, so both give none. The range test is written as a negated "inside" so that
// NaN, which fails every comparison, is refused too. "1e3" is accepted as 1000.
std::optional<double> number(const char* text, double lo, double hi) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end || !(v >= lo && v <= hi))
        return std::nullopt;
    return v;
}

// Parses the command line; none after saying what is wrong (or after the help, with `help`).
std::optional<Options> parse(int argc, char** argv, bool& help) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves `i` onto it, so the loop does not read it again
        // as an option. A following "--..." counts as a missing value: `--names --think 5` fails
        // at --names. A single dash passes, so "-5" reaches the range check instead.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                std::fprintf(stderr, "varnok-bot: %s needs a value\n", a.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        auto bad = [&](const char* what) {
            std::fprintf(stderr, "varnok-bot: %s needs %s\n", a.c_str(), what);
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            // None together with `help` set is not an error; main has to test `help` before it
            // tests the options, or asking for help would end with status 2.
            help = true;
            return std::nullopt;
        }
        // Checked before value() so that a misspelt option at the end of the line is reported as
        // unknown, not as lacking a value. A new option has to be added here as well as to the
        // chain below.
        const bool known = a == "--bots" || a == "--seconds" || a == "--server" || a == "--chat" ||
                           a == "--think" || a == "--base" || a == "--names" || a == "--pics" ||
                           a == "--record";
        if (!known) {
            std::fprintf(stderr, "varnok-bot: unknown option %s (see --help)\n", a.c_str());
            return std::nullopt;
        }
        const char* v = value();
        if (!v)
            return std::nullopt;
        if (a == "--bots") {
            auto n = number(v, 1, 1000);
            // The range check has run by now, so the conversion to int cannot overflow. 2.5
            // becomes 2, differs and is refused.
            if (!n || *n != int(*n))
                return bad("a whole number from 1 to 1000");
            o.bots = int(*n);
        } else if (a == "--seconds") {
            auto n = number(v, 0, 86400);
            if (!n)
                return bad("seconds from 0 to 86400");
            o.seconds = *n;
        } else if (a == "--think") {
            auto n = number(v, 0, 60000);
            if (!n)
                return bad("milliseconds from 0 to 60000");
            o.thinkMs = *n;
        } else if (a == "--server") {
            std::string s = v;
            if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0)
                return bad("an http:// or https:// URL");
            while (!s.empty() && s.back() == '/')
                s.pop_back();
            o.server = s;
        } else if (a == "--chat") {
            std::string s = v;
            // "relay:9000" gives port 9000 and host "relay". Without a colon the port keeps the
            // value it had, 8081 by default.
            auto colon = s.rfind(':');
            if (colon != std::string::npos) {
                auto port = number(s.c_str() + colon + 1, 1, 65535);
                if (!port || *port != int(*port))
                    return bad("HOST or HOST:PORT with a port from 1 to 65535");
                o.chatPort = int(*port);
                s.resize(colon);
            }
            if (s.empty())
                return bad("a host");
            o.chat = s;
        } else if (a == "--base") {
            o.base = v;
        } else if (a == "--record") {
            o.record = v;
        } else if (a == "--pics") {
            o.pics = v;
        } else if (a == "--names") {
            std::string s = v;
            if (s.empty() || s.size() > 10)
                return bad("a prefix of 1 to 10 characters");
            o.names = s;
        }
    }
    return o;
}

// `sizeof digits` counts the closing NUL, hence the minus one: without it a NUL could land in the
// text.
std::string randomText(std::random_device& rd, std::size_t n) {
    static const char digits[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += digits[rd() % (sizeof digits - 1)];
    return s;
}

// What the parent knows of one bot: `fd` is the reading end of its pipe and `pending` holds the
// start of a line whose end has not arrived. `stats` stays empty until the bot's record is read.
// `done` means that the pipe is closed, not that the process has been waited for.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string pending;
    std::optional<bot::BotStats> stats;
    bool done = false;
};

void summary(const bot::BotStats& s, double wallSeconds, int lostBots) {
    const std::vector<std::string> logIn = {"user/register", "user/login"};
    for (auto& [path, ms] : s.latencyMs)
        std::printf("varnok-bot: %-18s %6zu calls  p50 %7.2f  p90 %7.2f  p99 %7.2f  max %8.2f ms\n",
                    path.c_str(), ms.size(), bot::BotStats::percentile(ms, 50),
                    bot::BotStats::percentile(ms, 90), bot::BotStats::percentile(ms, 99),
                    bot::BotStats::percentile(ms, 100));
    auto play = s.latenciesExcept(logIn);
    std::printf("varnok-bot: summary: %d bots (%d lost), %.1f s, %d requests (%.1f/s), %d failed, "
                "%d refused by the game, %d fights, chat %d sent %d received %d failed %d back, "
                "%d unhandled; "
                "play calls p50 %.2f p90 %.2f p99 %.2f max %.2f ms\n",
                s.bots, lostBots, wallSeconds, s.requests,
                wallSeconds > 0 ? s.requests / wallSeconds : 0.0, s.failedRequests, s.refused,
                s.fights, s.chatSent, s.chatReceived, s.chatFailed, s.chatBack, s.unhandled,
                bot::BotStats::percentile(play, 50), bot::BotStats::percentile(play, 90),
                bot::BotStats::percentile(play, 99), bot::BotStats::percentile(play, 100));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bool help = false;
    auto o = parse(argc, argv, help);
    if (help) {
        usage(stdout);
        return 0;
    }
    if (!o)
        return 2;
    std::random_device rd;
    // Chosen before the forks, so the bots of one run share it: with prefix "bk3m9x" they are
    // called bk3m9x_1, bk3m9x_2 and so on.
    std::string prefix = o->names.empty() ? "b" + randomText(rd, 5) : o->names;

    // Text still buffered at a fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    // Sized once and never grown, so pointers into it stay valid and an element's distance from
    // the start, plus one, is the bot's number.
    std::vector<Child> children(o->bots);
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < o->bots; ++i) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("varnok-bot: pipe");
            return 1;
        }
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("varnok-bot: fork");
            return 1;
        }
        // The child's whole life is in this branch. It leaves through _Exit and so never reaches
        // the parent's loop or forks bots of its own.
        if (pid == 0) {
            close(fds[0]);
            // The fork also copied the reading ends of the earlier bots' pipes. The third bot (i =
            // 2) closes those of the first two, so that the parent alone holds them.
            for (int k = 0; k < i; ++k)
                close(children[k].fd);
            std::FILE* out = fdopen(fds[1], "w");
            bot::BotConfig c;
            c.index = i + 1;
            c.name = prefix + "_" + std::to_string(i + 1);
            c.password = randomText(rd, 20);
            c.base = o->base;
            c.server = o->server;
            // Resolved here and not while parsing, because --server may follow on the command
            // line.
            c.pics = o->pics.empty() ? o->server + "/pics/" : o->pics;
            c.chatHost = o->chat;
            c.chatPort = o->chatPort;
            c.seconds = o->seconds;
            c.thinkMs = o->thinkMs;
            c.seed = rd();
            auto stats = bot::Bot(c, out).run();
            // The record travels as one line: dump() without an indent adds no line breaks and
            // escapes those inside strings. The "#stats " prefix tells the parent not to print it.
            std::fprintf(out, "#stats %s\n", stats.toJson().dump().c_str());
            // _Exit flushes no stdio buffers, so the record would be lost without this close. It
            // also skips the exit handlers and static destructors copied from the parent.
            std::fclose(out);
            std::_Exit(0);
        }
        // The parent must give up its writing end: while a copy is open, read() never reports the
        // end of the stream when the bot exits, and later bots would inherit it too.
        close(fds[1]);
        children[i].pid = pid;
        children[i].fd = fds[0];
    }

    // Bots boot, log in, play their seconds and leave; one that is still there long after is
    // stuck and is ended.
    auto deadline = started + std::chrono::milliseconds(static_cast<long long>(
                                  (o->seconds + 120 + o->bots * 0.5) * 1000));
    int open = o->bots;
    while (open > 0) {
        // Rebuilt each round from the bots still open; fds[k] and who[k] belong to the same bot.
        std::vector<pollfd> fds;
        std::vector<Child*> who;
        for (auto& ch : children)
            if (!ch.done) {
                fds.push_back({ch.fd, POLLIN, 0});
                who.push_back(&ch);
            }
        // Waits at most a second, so the deadline is looked at even when no bot writes anything.
        int n = poll(fds.data(), fds.size(), 1000);
        // Tested before any reading, so a bot that keeps writing cannot outstay it. With the
        // defaults it lies 10 + 120 + 2 * 0.5 = 131 seconds after the start.
        if (std::chrono::steady_clock::now() > deadline) {
            for (auto* ch : who) {
                std::printf("bot %d: UNHANDLED still running at the deadline; ended\n",
                            int(ch - children.data()) + 1);
                // Only ends the process; the loop over the children below waits for it, sees the
                // signal and counts it as lost.
                kill(ch->pid, SIGKILL);
                close(ch->fd);
                ch->done = true;
                --open;
            }
            break;
        }
        if (n <= 0)
            continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            // A hang-up can arrive while text is still in the pipe, so it leads to a read as well;
            // the pipe is closed only once read() has nothing more to give.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Child& ch = *who[k];
            char buf[65536];
            ssize_t got = read(ch.fd, buf, sizeof buf);
            if (got > 0) {
                ch.pending.append(buf, std::size_t(got));
                std::size_t nl;
                // A read may end in the middle of a line. After "ab\ncd" the line "ab" is handled
                // and "cd" waits for the next read.
                while ((nl = ch.pending.find('\n')) != std::string::npos) {
                    std::string line = ch.pending.substr(0, nl);
                    ch.pending.erase(0, nl + 1);
                    if (line.rfind("#stats ", 0) == 0) {
                        // An unreadable record leaves `stats` empty, which makes the bot count as
                        // lost below, and the other bots are still served.
                        try {
                            ch.stats =
                                bot::BotStats::fromJson(nlohmann::json::parse(line.substr(7)));
                        } catch (const std::exception& e) {
                            std::printf("bot %d: UNHANDLED unreadable record: %s\n",
                                        int(&ch - children.data()) + 1, e.what());
                        }
                    } else {
                        std::printf("%s\n", line.c_str());
                    }
                }
                std::fflush(stdout);
            } else {
                // Reached at the end of the stream and on a read error alike; either way nothing
                // more is taken from this bot.
                close(ch.fd);
                ch.done = true;
                --open;
            }
        }
    }
    bot::BotStats total;
    int lost = 0;
    for (auto& ch : children) {
        int status = 0;
        // Blocks until the process has ended and collects its status, so no zombie remains. Killed
        // bots are waited for here too.
        waitpid(ch.pid, &status, 0);
        // The exit code has a meaning only if the process exited by itself, so WIFEXITED is asked
        // first.
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean || !ch.stats) {
            ++lost;
            // A lost bot may have left no record to tell of its failure, so it is counted here;
            // that is what turns the exit status to 1.
            ++total.unhandled;
            ++total.bots;
            std::printf("bot %d: UNHANDLED the bot ended %s\n", int(&ch - children.data()) + 1,
                        WIFSIGNALED(status)
                            ? ("by signal " + std::to_string(WTERMSIG(status))).c_str()
                            : "without its record");
        }
        if (ch.stats)
            total.add(*ch.stats);
    }
    // Runs from before the first fork to after the last wait, so the requests per second include
    // booting and logging in.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!o->record.empty()) {
        std::FILE* f = std::fopen(o->record.c_str(), "w");
        // A record that cannot be written is reported but does not change the exit status.
        if (!f) {
            std::printf("varnok-bot: cannot write %s: %s\n", o->record.c_str(),
                        std::strerror(errno));
        } else {
            nlohmann::json r = {{"fights", total.fightLog},
                                {"levelUps", total.levelUps},
                                {"players", total.players}};
            std::fprintf(f, "%s\n", r.dump().c_str());
            std::fclose(f);
        }
    }
    summary(total, wall, lost);
    return total.unhandled > 0 ? 1 : 0;
}
