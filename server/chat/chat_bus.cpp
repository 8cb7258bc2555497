#include "chat/chat_bus.h"

#include "chat/chat_markup.h"
#include "security/random_token.h"

#include <hiredis/hiredis.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

namespace {

struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextFree>;

struct ReplyFree {
    void operator()(void* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// The format must hold exactly one %b, which takes a pointer and a length, so spaces or zero bytes
// in the argument do not split it.
Reply command(redisContext* c, const char* format, const std::string& a) {
    return Reply(static_cast<redisReply*>(redisCommand(c, format, a.data(), a.size())));
}

void appendArgv(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
}

// A whole number written in decimal digits; none otherwise.
std::optional<std::uint64_t> number(std::string_view digits) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

// A stream entry id, "MS-SEQ"; none when malformed.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parseEntryId(std::string_view id) {
    size_t dash = id.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size() || dash > 20 ||
        id.size() - dash - 1 > 20)
        return std::nullopt;
    auto ms = number(id.substr(0, dash)), seq = number(id.substr(dash + 1));
    if (!ms || !seq)
        return std::nullopt;
    return std::make_pair(*ms, *seq);
}

std::string_view replyText(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string_view(r->str, r->len)
               : std::string_view();
}

// Where a reader of the stream goes on from, having read up to `last` ("" before its first
// read, which comes `sinceStartMs` after the bus started): on a first read, the entries added
// since the bus started (an entry's id is the Redis time it was added at: what was said before
// is not its readers', and what other nodes added between the start and the first read, say
// the lines they kept through an outage of Redis that this node started in, is); else `last`,
// unless the stream is gone or was made anew behind it (Redis restarted without it, or from an
// older saved copy): then from its start, the line numbers skipping what was relayed already.
// None when Redis did not answer.
std::optional<std::string> readFrom(redisContext* c, const std::string& key,
                                    const std::string& last, std::int64_t sinceStartMs) {
    Reply info = command(c, "XINFO STREAM %b", key);
    if (!info)
        return std::nullopt;
    if (info->type == REDIS_REPLY_ERROR)
        return std::string("0-0"); // no such stream (yet): everything added to it is new
    std::string newest;
    if (info->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i + 1 < info->elements; i += 2)
            if (replyText(info->element[i]) == "last-generated-id")
                newest = std::string(replyText(info->element[i + 1]));
    auto n = parseEntryId(newest);
    if (!n)
        return std::string("0-0");
    if (last.empty()) {
        Reply time(static_cast<redisReply*>(redisCommand(c, "TIME")));
        if (!time)
            return std::nullopt;
        std::optional<std::uint64_t> seconds, micros;
        if (time->type == REDIS_REPLY_ARRAY && time->elements == 2) {
            seconds = number(replyText(time->element[0]));
            micros = number(replyText(time->element[1]));
        }
        if (!seconds || !micros)
            return newest;
        const std::int64_t startMs = static_cast<std::int64_t>(*seconds * 1000 + *micros / 1000) -
                                     std::max<std::int64_t>(sinceStartMs, 0);
        return startMs > 0 && static_cast<std::uint64_t>(startMs) < n->first
                   ? std::to_string(startMs) + "-0"
                   : newest;
    }
    auto l = parseEntryId(last);
    return l && *n >= *l ? last : std::string("0-0");
}

// A connection that answered and, when a password is set, accepted it; none otherwise.
Context connectTo(const RedisAddress& a, std::string& why) {
    // Two seconds, for connecting and then for each blocking read or write.
    timeval timeout{2, 0};
    Context c(redisConnectWithTimeout(a.host.c_str(), a.port, timeout));
    if (!c || c->err) {
        // hiredis returns null only when it can't allocate the context; other failures come back
        // in err and errstr.
        why = c ? c->errstr : "out of memory";
        return nullptr;
    }
    redisSetTimeout(c.get(), timeout);
    if (!a.password.empty()) {
        Reply r(static_cast<redisReply*>(
            a.user.empty() ? redisCommand(c.get(), "AUTH %b", a.password.data(), a.password.size())
                           : redisCommand(c.get(), "AUTH %b %b", a.user.data(), a.user.size(),
                                          a.password.data(), a.password.size())));
        // A null reply is a broken connection, described by the context; an error reply is Redis
        // refusing the login.
        if (!r || r->type == REDIS_REPLY_ERROR) {
            why = r ? std::string(r->str, r->len) : c->errstr;
            return nullptr;
        }
    }
    return c;
}

constexpr size_t kIdSize = 16;     // hex digits of a node id
constexpr size_t kMaxAddress = 64; // the longest sender's address
constexpr size_t kReadCount = 512; // entries read from the stream at once

} // namespace

std::optional<RedisAddress> parseRedisUrl(const std::string& url) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    RedisAddress a;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        std::string world = rest.substr(slash + 1);
        if (world.size() > 64 ||
            world.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
            return std::nullopt;
        // Servers with different path names use different channels and so don't hear each other;
        // an empty path keeps the default channel.
        if (!world.empty())
            a.channel += ":" + world;
        rest = rest.substr(0, slash);
    }
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string auth = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = auth.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        a.user = auth.substr(0, colon);
        a.password = auth.substr(colon + 1);
    }
    size_t colon = rest.rfind(':');
    // Without a colon this takes the whole rest, and the port keeps its default.
    a.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = rest.substr(colon + 1);
        // At most five digits, so std::stoi can't overflow; 99999 gets through here and fails the
        // range check.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        a.port = std::stoi(port);
        if (a.port < 1 || a.port > 65535)
            return std::nullopt;
    }
    if (a.host.empty())
        return std::nullopt;
    return a;
}

ChatBus::ChatBus(ChatBusConfig config, ChatRelay& relay, Clock clock)
    : config_(std::move(config)), relay_(relay), clock_(std::move(clock)),
      nodeId_(randomToken().substr(0, kIdSize)) {
    relay_.onAccepted(
        [this](const std::string& address, const std::string& text) { accept(address, text); });
}

ChatBus::~ChatBus() {
    // The threads use relay_ and this object, so they are joined first. Then the callback is
    // cleared, because it captures this.
    stop();
    relay_.onAccepted({});
}

void ChatBus::accept(const std::string& address, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (queue_.size() + inFlight_ >= config_.maxQueued ||
        queuedBytes_ + text.size() > config_.maxQueuedBytes) {
        ++stats_.unshared;
        if (!warnedFull_)
            std::cerr << "varnok-server: chat bus: " << queue_.size() + inFlight_
                      << " lines wait to be published already; the lines said past them stay on "
                         "this node\n";
        warnedFull_ = true;
        return;
    }
    // The other relays hold each address of this node to the byte rate of one address, and
    // share their readers' queues fairly.
    queue_.push_back(Line{nextSeq_++, clock_(), address, text});
    queuedBytes_ += text.size();
    stats_.waiting = queue_.size() + inFlight_;
    changed_.notify_all();
}

void ChatBus::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("chat bus: cannot create the wake-up pipe");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    started_ = std::chrono::steady_clock::now();
    publisher_ = std::thread([this] { publishLoop(); });
    subscriber_ = std::thread([this] { subscribeLoop(); });
}

// Does nothing unless the bus is running, so the destructor can call it after an explicit stop.
void ChatBus::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
    }
    changed_.notify_all();
    char byte = 1;
    // Wakes the subscriber, whose poll has no timeout and doesn't see the condition variable. The
    // byte is never read, so a poll entered later returns at once too.
    [[maybe_unused]] ssize_t w = ::write(wakeWrite_, &byte, 1);
    publisher_.join();
    subscriber_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
    // The pipe is closed only after both joins, since the subscriber polls it until it ends.
    wakeRead_ = wakeWrite_ = -1;
}

void ChatBus::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    changed_.notify_all();
}

// Changes the statistics under the lock, then wakes the waiters to check them again. The function
// may also touch queue_, but must not call anything that takes mutex_.
void ChatBus::update(const std::function<void(ChatBusStats&)>& change) {
    {
        std::lock_guard lock(mutex_);
        change(stats_);
    }
    changed_.notify_all();
}

ChatBusStats ChatBus::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

// Returns what the predicate says at the end, so false means the time ran out.
bool ChatBus::waitFor(const std::function<bool(const ChatBusStats&)>& pred, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pred(stats_); });
}

bool ChatBus::pause(std::uint64_t& seenWakes) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(config_.reconnectMs),
                      [&] { return !running_ || wakes_ != seenWakes; });
    seenWakes = wakes_;
    return running_;
}

void ChatBus::publishLoop() {
    bool down = false;
    std::uint64_t seenWakes = 0;
    while (true) {
        std::string why;
        Context c = connectTo(config_.redis, why);
        if (!c) {
            update([](ChatBusStats& s) { s.publishing = false; });
            if (!down)
                std::cerr << "varnok-server: chat bus: cannot reach Redis at " << config_.redis.host
                          << ":" << config_.redis.port << " (" << why
                          << "); the lines said here wait until it can\n";
            down = true;
            if (!pause(seenWakes))
                return;
            continue;
        }
        if (down)
            std::cerr << "varnok-server: chat bus: publishing to Redis again\n";
        down = false;
        update([](ChatBusStats& s) {
            s.publishing = true;
            ++s.connections;
        });
        for (;;) {
            std::vector<Line> batch;
            size_t tooOld = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, std::chrono::milliseconds(config_.reconnectMs),
                                  [this] { return !running_ || !queue_.empty(); });
                if (!running_)
                    return;
                const std::int64_t now = clock_();
                for (Line& l : queue_) {
                    if (now - l.saidMs > config_.maxWaitMs) {
                        queuedBytes_ -= l.text.size();
                        ++tooOld;
                    } else {
                        batch.push_back(std::move(l));
                    }
                }
                queue_.clear();
                inFlight_ = batch.size();
                stats_.unshared += tooOld;
                if (tooOld > 0 && !warnedOld_)
                    std::cerr << "varnok-server: chat bus: " << tooOld
                              << " lines waited longer than " << config_.maxWaitMs
                              << " ms to be published and stay on this node\n";
                warnedOld_ = warnedOld_ || tooOld > 0;
            }
            // Puts the lines from `from` on back in front of those said since, to be sent again
            // on a new connection.
            auto putBack = [&](size_t from) {
                std::lock_guard lock(mutex_);
                queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin() + from),
                              std::make_move_iterator(batch.end()));
                inFlight_ = 0;
            };
            // Redis never writes to a client unasked: a readable socket is one Redis closed (it
            // restarted). The batch goes out on a new connection.
            pollfd p{c->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) != 0) {
                putBack(0);
                break;
            }
            if (batch.empty())
                continue;
            // One round trip for the whole batch, in order.
            const std::string length = std::to_string(config_.streamLength);
            for (const Line& l : batch)
                appendArgv(c.get(), {"XADD", config_.redis.channel, "MAXLEN", "~", length, "*",
                                     "node", nodeId_, "seq", std::to_string(l.seq), "from",
                                     l.address, "text", l.text});
            size_t done = 0, refused = 0, sentBytes = 0;
            std::string error;
            for (; done < batch.size(); ++done) {
                void* raw = nullptr;
                if (redisGetReply(c.get(), &raw) != REDIS_OK)
                    break;
                Reply r(static_cast<redisReply*>(raw));
                sentBytes += batch[done].text.size();
                if (r->type == REDIS_REPLY_ERROR) {
                    // Redis refused it (out of memory, the key taken by something else): sending
                    // it again would not help.
                    ++refused;
                    error.assign(r->str, r->len);
                }
            }
            if (!error.empty())
                std::cerr << "varnok-server: chat bus: Redis refused " << refused
                          << " lines, which stay on this node: " << error << "\n";
            const bool lost = done < batch.size();
            if (lost) // What was not answered may or may not be in the stream: it goes again,
                putBack(done); // and the readers skip the numbers they had.
            {
                std::lock_guard lock(mutex_);
                inFlight_ = 0;
                queuedBytes_ -= sentBytes;
                stats_.published += done - refused;
                stats_.unshared += refused;
                stats_.waiting = queue_.size();
                if (queue_.empty())
                    warnedFull_ = warnedOld_ = false;
            }
            changed_.notify_all();
            if (lost)
                break;
        }
        // Connect again at once; only a failed attempt waits.
    }
}

bool ChatBus::firstTime(const std::string& node, std::uint64_t seq) {
    ++round_;
    auto it = heard_.find(node);
    if (it != heard_.end()) {
        if (seq <= it->second.seq)
            return false;
        it->second = Heard{seq, round_};
        return true;
    }
    if (heard_.size() >= config_.maxNodes && !heard_.empty()) {
        auto oldest = heard_.begin();
        for (auto i = heard_.begin(); i != heard_.end(); ++i)
            if (i->second.round < oldest->second.round)
                oldest = i;
        heard_.erase(oldest);
    }
    heard_.emplace(node, Heard{seq, round_});
    return true;
}

void ChatBus::subscribeLoop() {
    std::string last; // the id of the last entry read
    std::uint64_t seenWakes = 0;
    while (true) {
        std::string why;
        Context c = connectTo(config_.redis, why);
        std::optional<std::string> from;
        if (c)
            // Back to the start at most as far as a line may wait to be published (older, it
            // would come late and out of place).
            from = readFrom(
                c.get(), config_.redis.channel, last,
                std::min<std::int64_t>(config_.maxWaitMs,
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started_)
                                           .count()));
        if (!from) {
            if (!pause(seenWakes))
                return;
            continue;
        }
        last = *from;
        update([](ChatBusStats& s) {
            s.subscribed = true;
            ++s.connections;
        });
        bool lost = false;
        while (!lost) {
            appendArgv(c.get(), {"XREAD", "COUNT", std::to_string(kReadCount), "BLOCK", "0",
                                 "STREAMS", config_.redis.channel, last});
            // The answer, or stop().
            void* raw = nullptr;
            while (!raw) {
                int wdone = 0;
                if (redisBufferWrite(c.get(), &wdone) != REDIS_OK) {
                    lost = true;
                    break;
                }
                if (redisGetReplyFromReader(c.get(), &raw) != REDIS_OK) {
                    lost = true;
                    break;
                }
                if (raw)
                    break;
                pollfd fds[2] = {{c->fd, static_cast<short>(POLLIN | (wdone ? 0 : POLLOUT)), 0},
                                 {wakeRead_, POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                    lost = true;
                    break;
                }
                {
                    std::lock_guard lock(mutex_);
                    if (!running_)
                        return;
                }
                if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
                    redisBufferRead(c.get()) != REDIS_OK)
                    lost = true;
            }
            if (lost)
                break;
            Reply r(static_cast<redisReply*>(raw));
            if (r->type == REDIS_REPLY_ERROR) {
                lost = true; // the key is not a stream: try again later
                break;
            }
            // [[key, [[id, [field, value, ...]], ...]]]
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 1 ||
                r->element[0]->type != REDIS_REPLY_ARRAY || r->element[0]->elements != 2 ||
                r->element[0]->element[1]->type != REDIS_REPLY_ARRAY)
                continue;
            const redisReply* entries = r->element[0]->element[1];
            std::vector<std::pair<std::string, std::string>> heard;
            std::uint64_t repeated = 0;
            for (size_t i = 0; i < entries->elements; ++i) {
                const redisReply* e = entries->element[i];
                if (e->type != REDIS_REPLY_ARRAY || e->elements != 2 ||
                    !parseEntryId(replyText(e->element[0])))
                    continue;
                last = std::string(replyText(e->element[0]));
                std::string_view node, seq, sender, line;
                bool hasText = false;
                const redisReply* f = e->element[1];
                if (f->type == REDIS_REPLY_ARRAY)
                    for (size_t k = 0; k + 1 < f->elements; k += 2) {
                        std::string_view name = replyText(f->element[k]),
                                         value = replyText(f->element[k + 1]);
                        if (name == "node")
                            node = value;
                        else if (name == "seq")
                            seq = value;
                        else if (name == "from")
                            sender = value;
                        else if (name == "text") {
                            line = value;
                            hasText = true;
                        }
                    }
                if (node == nodeId_)
                    continue;
                // Whoever may write to the stream is no more trusted than a connection: an entry
                // without its node, number or sender, or with a text longer than a relay ever
                // fans out from one read, is dropped unread, and what passes goes through the
                // markup filter again.
                std::uint64_t number = 0;
                auto [end, ec] = std::from_chars(seq.data(), seq.data() + seq.size(), number);
                if (node.empty() || node.size() > kIdSize || node.find(' ') != node.npos ||
                    seq.empty() || ec != std::errc() || end != seq.data() + seq.size() ||
                    sender.empty() || sender.size() > kMaxAddress ||
                    sender.find(' ') != sender.npos || !hasText ||
                    line.size() > relay_.maxPiece()) {
                    update([](ChatBusStats& s) { ++s.refused; });
                    if (!warnedRefused_.exchange(true))
                        std::cerr << "varnok-server: chat bus: dropped an entry of the stream that "
                                     "no relay adds (too long, or without its node, number or "
                                     "sender)\n";
                    continue;
                }
                if (!firstTime(std::string(node), number)) {
                    ++repeated;
                    continue;
                }
                // The node and the sender's address, and the text.
                heard.emplace_back(std::string(node) + " " + std::string(sender),
                                   filterChatMarkup(std::string(line)));
            }
            // Counted first, so that whoever reads a line finds it counted.
            const size_t n = heard.size();
            update([&](ChatBusStats& s) {
                s.received += n;
                s.repeated += repeated;
            });
            if (n > 0)
                relay_.deliver(std::move(heard));
        }
        update([](ChatBusStats& s) { s.subscribed = false; });
        if (!pause(seenWakes))
            return;
    }
}

} // namespace server
