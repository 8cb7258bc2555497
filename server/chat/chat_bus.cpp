#include "chat/chat_bus.h"

#include "chat/chat_markup.h"
#include "security/random_token.h"

#include <hiredis/hiredis.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <memory>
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

Reply command(redisContext* c, const char* format, const std::string& a) {
    return Reply(static_cast<redisReply*>(redisCommand(c, format, a.data(), a.size())));
}

// A connection that answered and, when a password is set, accepted it; none otherwise.
Context connectTo(const RedisAddress& a, std::string& why) {
    timeval timeout{2, 0};
    Context c(redisConnectWithTimeout(a.host.c_str(), a.port, timeout));
    if (!c || c->err) {
        why = c ? c->errstr : "out of memory";
        return nullptr;
    }
    redisSetTimeout(c.get(), timeout);
    if (!a.password.empty()) {
        Reply r(static_cast<redisReply*>(
            a.user.empty() ? redisCommand(c.get(), "AUTH %b", a.password.data(), a.password.size())
                           : redisCommand(c.get(), "AUTH %b %b", a.user.data(), a.user.size(),
                                          a.password.data(), a.password.size())));
        if (!r || r->type == REDIS_REPLY_ERROR) {
            why = r ? std::string(r->str, r->len) : c->errstr;
            return nullptr;
        }
    }
    return c;
}

constexpr size_t kIdSize = 16;     // hex digits of the node id, then one space
constexpr size_t kMaxAddress = 64; // the sender's address, then one space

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
    a.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = rest.substr(colon + 1);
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

ChatBus::ChatBus(ChatBusConfig config, ChatRelay& relay)
    : config_(std::move(config)), relay_(relay), nodeId_(randomToken().substr(0, kIdSize)) {
    relay_.onAccepted([this](const std::string& address, const std::string& text) {
        std::lock_guard lock(mutex_);
        if (!stats_.publishing) {
            ++stats_.unshared;
            return;
        }
        if (queue_.size() >= config_.maxQueued) {
            queue_.pop_front();
            ++stats_.unshared;
        }
        // "<node id> <sender's address> <text>": the other relays hold each address of this
        // node to the byte rate of one address, and share their readers' queues fairly.
        queue_.push_back(address + " " + text);
        changed_.notify_all();
    });
}

ChatBus::~ChatBus() {
    stop();
    relay_.onAccepted({});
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
    publisher_ = std::thread([this] { publishLoop(); });
    subscriber_ = std::thread([this] { subscribeLoop(); });
}

void ChatBus::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
    }
    changed_.notify_all();
    char byte = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeWrite_, &byte, 1);
    publisher_.join();
    subscriber_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
}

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

bool ChatBus::waitFor(const std::function<bool(const ChatBusStats&)>& pred, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pred(stats_); });
}

bool ChatBus::pause() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(config_.reconnectMs),
                      [this] { return !running_; });
    return running_;
}

void ChatBus::publishLoop() {
    bool down = false;
    while (true) {
        std::string why;
        Context c = connectTo(config_.redis, why);
        if (!c) {
            // The lines of the time Redis is away stay on this node: they were shown here when
            // they were said, and would come late and out of place elsewhere.
            update([this](ChatBusStats& s) {
                s.publishing = false;
                s.unshared += queue_.size();
                queue_.clear();
            });
            if (!down)
                std::cerr << "varnok-server: chat bus: cannot reach Redis at " << config_.redis.host
                          << ":" << config_.redis.port << " (" << why
                          << "); the chat stays on this node until it can\n";
            down = true;
            if (!pause())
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
            std::deque<std::string> batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, std::chrono::milliseconds(config_.reconnectMs),
                                  [this] { return !running_ || !queue_.empty(); });
                if (!running_)
                    return;
                batch.swap(queue_);
            }
            // Redis never writes to a publisher unasked: a readable socket is one Redis closed
            // (it restarted). The batch goes out on a new connection.
            pollfd p{c->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) != 0) {
                std::lock_guard lock(mutex_);
                queue_.insert(queue_.begin(), batch.begin(), batch.end());
                break;
            }
            if (batch.empty())
                continue;
            // One round trip for the whole batch, in order.
            for (const std::string& text : batch) {
                std::string message = nodeId_ + " " + text;
                redisAppendCommand(c.get(), "PUBLISH %b %b", config_.redis.channel.data(),
                                   config_.redis.channel.size(), message.data(), message.size());
            }
            size_t done = 0;
            for (; done < batch.size(); ++done) {
                void* raw = nullptr;
                if (redisGetReply(c.get(), &raw) != REDIS_OK)
                    break;
                Reply r(static_cast<redisReply*>(raw));
                if (r->type == REDIS_REPLY_ERROR)
                    break;
            }
            update([&](ChatBusStats& s) {
                s.published += done;
                s.unshared += batch.size() - done;
            });
            if (done < batch.size())
                break;
        }
        // Connect again at once; only a failed attempt waits.
    }
}

void ChatBus::subscribeLoop() {
    while (true) {
        std::string why;
        Context c = connectTo(config_.redis, why);
        Reply sub;
        if (c)
            sub = command(c.get(), "SUBSCRIBE %b", config_.redis.channel);
        if (!c || !sub || sub->type == REDIS_REPLY_ERROR) {
            if (!pause())
                return;
            continue;
        }
        update([](ChatBusStats& s) {
            s.subscribed = true;
            ++s.connections;
        });
        // Replies already read come first, handed to the relay together; then wait for the
        // socket or for stop().
        std::vector<std::pair<std::string, std::string>> heard;
        auto hand = [&] {
            if (heard.empty())
                return;
            const size_t n = heard.size();
            relay_.deliver(std::move(heard));
            heard.clear();
            update([n](ChatBusStats& s) { s.received += n; });
        };
        bool lost = false;
        while (!lost) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(c.get(), &raw) != REDIS_OK) {
                lost = true;
                break;
            }
            if (!raw) {
                hand();
                pollfd fds[2] = {{c->fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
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
                continue;
            }
            Reply r(static_cast<redisReply*>(raw));
            // ["message", channel, "<node id> <text>"]
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 ||
                r->element[2]->type != REDIS_REPLY_STRING)
                continue;
            std::string_view message(r->element[2]->str, r->element[2]->len);
            if (message.size() <= kIdSize + 1 || message.substr(0, kIdSize) == nodeId_)
                continue;
            // Whoever may publish on the channel is no more trusted than a connection: a text
            // longer than a relay ever fans out from one read is dropped unread, and what passes
            // goes through the markup filter again.
            size_t space = message.find(' ', kIdSize + 1);
            if (space == std::string_view::npos || space - kIdSize - 1 > kMaxAddress ||
                message.size() - space - 1 > relay_.maxPiece()) {
                update([](ChatBusStats& s) { ++s.refused; });
                if (!warnedRefused_.exchange(true))
                    std::cerr << "varnok-server: chat bus: dropped a message of " << message.size()
                              << " bytes that no relay sends (too long, or without its sender)\n";
                continue;
            }
            // The node and the sender's address, and the text.
            heard.emplace_back(std::string(message.substr(0, space)),
                               filterChatMarkup(std::string(message.substr(space + 1))));
        }
        hand();
        update([](ChatBusStats& s) { s.subscribed = false; });
        if (!pause())
            return;
    }
}

} // namespace server
