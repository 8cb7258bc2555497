/*
 * Turns a source into a full address and sends it one of three ways: an HTTP transfer, a local
 * read on a worker, or a refusal that is reported like any other error. The base and the limits
 * are process-wide and are read as a fetch starts. Tasks posted for local reads and refusals hold
 * their handle weakly, so the caller has to keep the returned handle until a callback comes;
 * dropping it drops the callbacks.
 */
#include "engine/loader/Fetcher.h"

#include "engine/core/Loop.h"
#include "engine/loader/HttpFetch.h"
#include "engine/loader/LocalFile.h"

#include <atomic>
#include <cctype>
#include <future>

namespace engine {
namespace {

std::string& baseSlot() {
    static std::string b = ".";
    return b;
}

FetchLimits& limitsSlot() {
    static FetchLimits l;
    return l;
}

bool startsWith(const std::string& s, const char* p) {
    return s.rfind(p, 0) == 0;
}

// Percent-decodes the path of a file:// URL ("file:///a%20b" -> "/a b").
std::string filePath(const std::string& address) {
    std::string p = address.substr(7);
    // "localhost" has 9 characters, so the slash stays: "localhost/a" becomes "/a".
    if (startsWith(p, "localhost/"))
        p = p.substr(9);
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it stands ("100%"), which also
        // means stoi is given nothing it would throw on.
        if (p[i] == '%' && i + 2 < p.size() &&
            std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
            out += static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

// Local files: read on a worker, delivered by a task on the loop.
class FileFetch : public FetchHandle, public std::enable_shared_from_this<FileFetch> {
public:
    FileFetch(std::string path, std::uint64_t maxBytes, FetchHandlers h)
        : path_(std::move(path)), maxBytes_(maxBytes), handlers_(std::move(h)) {}
    // Blocks until a read under way has ended. A delivery posted by then finds its weak pointer
    // expired and does nothing.
    ~FileFetch() override {
        cancelled_ = true;
        if (worker_.valid())
            worker_.wait();
    }
    void start() {
        // Taken on the caller's thread. The worker uses this pointer and copies of the members,
        // and does not touch the object itself.
        Loop* loop = &Loop::current();
        std::weak_ptr<FileFetch> weak = shared_from_this();
        std::string path = path_;
        std::uint64_t maxBytes = maxBytes_;
        auto cancelled = cancelledFlag_;
        auto read = [loop, weak, path, maxBytes, cancelled] {
            std::string bytes, error;
            detail::readLocalFile(path, maxBytes, bytes, error);
            // The read is not interrupted by cancel(); its result is thrown away here. A cancel
            // that comes after the post is caught by cancelled_ in deliver().
            if (*cancelled)
                return;
            loop->post(
                [weak, bytes = std::move(bytes), error = std::move(error)]() mutable {
                    if (auto self = weak.lock())
                        self->deliver(std::move(bytes), error);
                },
                "file loaded " + path);
        };
#ifdef __EMSCRIPTEN__
        // The browser build has no threads, and its std::async would wait for ever for the one
        // it could not start: the file is read in place, and still delivered on a later turn.
        read();
#else
        // The future has to be kept: one returned by std::async waits in its destructor, so
        // dropping it here would make start() block for the whole read.
        worker_ = std::async(std::launch::async, read);
#endif
    }
    void cancel() override {
        cancelled_ = true;
        *cancelledFlag_ = true;
        handlers_ = {};
    }
    bool finished() const override {
        return finished_;
    }

private:
    void deliver(std::string bytes, const std::string& error) {
        if (cancelled_)
            return;
        // Set before the callbacks, so finished() is already true when one of them asks.
        finished_ = true;
        auto h = std::move(handlers_); // callbacks may drop this handle
        // A moved-from std::function is left in an unspecified state, so the members are emptied
        // outright.
        handlers_ = {};
        if (!error.empty()) {
            if (h.error)
                h.error(error);
            return;
        }
        // A local file reports progress once, with loaded equal to total; an empty file gives 0 of
        // 0.
        auto n = static_cast<std::int64_t>(bytes.size());
        if (h.progress)
            h.progress(n, n);
        if (h.done)
            h.done(std::move(bytes));
    }

    std::string path_;
    std::uint64_t maxBytes_;
    FetchHandlers handlers_;
    std::future<void> worker_;
    bool cancelled_ = false;
    bool finished_ = false;
    std::shared_ptr<std::atomic<bool>> cancelledFlag_ = std::make_shared<std::atomic<bool>>(false);
};

// A fetch refused before it starts; the error still arrives on a later turn.
class RefusedFetch : public FetchHandle, public std::enable_shared_from_this<RefusedFetch> {
public:
    RefusedFetch(std::string message, FetchHandlers h)
        : message_(std::move(message)), handlers_(std::move(h)) {}
    void start() {
        std::weak_ptr<RefusedFetch> weak = shared_from_this();
        Loop::current().post(
            [weak] {
                // Holds the object for the whole task, so message_ outlives a callback that drops
                // the caller's handle.
                auto self = weak.lock();
                if (!self || self->finished_)
                    return;
                self->finished_ = true;
                auto h = std::move(self->handlers_);
                if (h.error)
                    h.error(self->message_);
            },
            "refused fetch");
    }
    void cancel() override {
        finished_ = true;
        handlers_ = {};
    }
    bool finished() const override { return finished_; }

private:
    std::string message_;
    FetchHandlers handlers_;
    bool finished_ = false;
};

} // namespace

void Fetcher::setBase(const std::string& base) {
    baseSlot() = base.empty() ? "." : base;
}
const std::string& Fetcher::base() {
    return baseSlot();
}

void Fetcher::setLimits(const FetchLimits& limits) {
    limitsSlot() = limits;
}
const FetchLimits& Fetcher::limits() {
    return limitsSlot();
}

bool Fetcher::isHttp(const std::string& a) {
    return startsWith(a, "http://") || startsWith(a, "https://");
}

std::string Fetcher::resolve(const std::string& src) {
    if (isHttp(src) || startsWith(src, "file://"))
        return src;
    const std::string& b = base();
    if (!isHttp(b) && !src.empty() && src[0] == '/')
        return src; // an absolute local path
    if (b.empty() || b == ".")
        return src;
    if (b.back() == '/')
        return b + src;
    return b + "/" + src;
}

std::shared_ptr<FetchHandle> Fetcher::fetch(const std::string& src, FetchHandlers handlers,
                                            bool remoteOnly) {
    std::string address = resolve(src);
    // Fixed here for this fetch: a later setLimits() does not change its bound.
    const std::uint64_t maxBytes = limits().maxBytes(fetchKindOf(address));
    if (isHttp(address))
        return detail::httpGet(address, maxBytes, std::move(handlers));
    // A web base's files stay on the web: what it lists never reaches the local file system.
    if (remoteOnly || isHttp(base()) || src.empty()) {
        auto r = std::make_shared<RefusedFetch>(
            src.empty() ? std::string("no address given")
                        : "only http(s) addresses may be fetched: " + src,
            std::move(handlers));
        r->start();
        return r;
    }
    std::string path = startsWith(address, "file://") ? filePath(address) : address;
    auto f = std::make_shared<FileFetch>(path, maxBytes, std::move(handlers));
    f->start();
    return f;
}

} // namespace engine
