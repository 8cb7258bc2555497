/*
 * Loads a chat relay from background threads and checks what its readers received. Flood and
 * ChatReaders each copy the peers' descriptors into a poll set and loop until stop() clears an
 * atomic flag and joins, so the peers must stay open until then. The reading thread appends to one
 * string per peer under a mutex and wakes waitAll; the expect functions then search such a string.
 */
#include "chat_flood.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace servertest {

Flood::Flood(const std::vector<std::unique_ptr<Peer>>& peers, std::size_t chunkBytes) {
    std::vector<pollfd> fds;
    for (const auto& p : peers)
        fds.push_back({p->fd(), POLLOUT, 0});
    thread_ = std::thread([this, fds, lt = std::string(chunkBytes, '<')]() mutable {
        while (flooding_) {
            // The 20 ms limit lets the loop see a cleared flag even when no socket is writable, so
            // the join in stop() is not held up.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (auto& p : fds)
                if (p.revents & POLLOUT) [[maybe_unused]]
                    auto n = ::send(p.fd, lt.data(), lt.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    });
}

void Flood::stop() {
    flooding_ = false;
    if (thread_.joinable())
        thread_.join();
}

ChatReaders::ChatReaders(const std::vector<std::unique_ptr<Peer>>& peers) : got_(peers.size()) {
    std::vector<pollfd> fds;
    for (const auto& p : peers)
        fds.push_back({p->fd(), POLLIN, 0});
    thread_ = std::thread([this, fds]() mutable {
        char buf[65536];
        while (reading_) {
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                std::lock_guard lock(mutex_);
                if (n == 0) {
                    got_[i] += "<closed>";
                    // poll skips a negative descriptor and zeroes its revents, so the closing mark
                    // is added once.
                    fds[i].fd = -1;
                }
                if (n > 0)
                    got_[i].append(buf, static_cast<std::size_t>(n));
            }
            more_.notify_all();
        }
    });
}

bool ChatReaders::waitAll(const std::string& text, std::chrono::seconds guard) {
    std::unique_lock lock(mutex_);
    return more_.wait_for(lock, guard, [&] {
        return std::all_of(got_.begin(), got_.end(),
                           [&](const std::string& g) { return g.find(text) != std::string::npos; });
    });
}

const std::vector<std::string>& ChatReaders::stop() {
    reading_ = false;
    if (thread_.joinable())
        thread_.join();
    // Needs no lock, since the thread that writes the strings has been joined.
    return got_;
}

std::string chatLine(const char* prefix, std::size_t player, std::size_t step) {
    std::string line = "<font color='#33aa55'>[ <b>";
    line += prefix;
    line += std::to_string(player);
    line += "</b> ]：line ";
    line += std::to_string(step);
    // The tag right after the number keeps step 1 from being found inside step 10.
    line += "</font>";
    return line;
}

void expectInOrder(const std::string& got, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (std::size_t step = 0; step < lines.size(); ++step) {
        std::size_t found = got.find(lines[step], at);
        ASSERT_NE(found, std::string::npos) << "every line, in order; step " << step;
        // The next search starts at this match, not past it, so the lines must differ from one
        // another.
        at = found;
    }
}

void expectReadThroughFlood(const std::string& got, const std::vector<std::string>& lines,
                            const server::ChatConfig& limits, double seconds) {
    EXPECT_EQ(got.find("<closed>"), std::string::npos);
    EXPECT_EQ(got.find("漏掉了"), std::string::npos) << "a reader that reads loses nothing";
    // An ASSERT inside expectInOrder returns only from that function; the macro ends this check as
    // well.
    ASSERT_NO_FATAL_FAILURE(expectInOrder(got, lines));
    std::size_t flood = 0;
    for (std::size_t p = got.find("&lt;"); p != std::string::npos; p = got.find("&lt;", p + 4))
        ++flood;
    EXPECT_GT(flood, 0u);
    // Each "<" counts as its four escaped bytes: 25 matches are 100 bytes held against the
    // allowance.
    EXPECT_LE(static_cast<double>(flood * 4), limits.addressBurstBytes +
                                                  limits.addressBytesPerSecond * seconds +
                                                  3 * limits.burstBytes);
}

} // namespace servertest
