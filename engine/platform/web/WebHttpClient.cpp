// engine::HttpClient of the browser build, on emscripten_fetch (the browser's XMLHttpRequest): the
// interface and the failures of the desktop's (engine/net/HttpClient.h), as far as a page can
// have them.
//
// * Completion and progress are handed to the loop as posted tasks (a later turn, never inside
//   request()), and the loop is turned soon after every network callback (WebLoop.h).
// * Cookies are the browser's own: the session cookie of the page's server goes back with every
//   request, as the desktop's jar does; a page cannot list them, so cookies() is empty and
//   clearCookies() does nothing.
// * https peers are verified by the browser against its own store; setAuthorityFile is kept for
//   authorityFile() but cannot narrow what the browser trusts. A redirect from https to clear
//   text is refused by the browser itself (mixed content).
// * Time limits: the loop's timers watch each transfer. The connection limit runs until the
//   reply's headers arrive (the browser does not tell the connection apart from the wait for the
//   reply), the stall limit as the desktop's ("timed out for <url>: ..."). The size limit fails a
//   reply that announces or brings more bytes, as soon as a progress report shows it.
// * The browser gives no reason for a failed connection (refused, no such host, not allowed from
//   this page): "connection failed for <url>".
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/web/WebLoop.h"

#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

// emscripten_fetch_close() frees the transfer but leaves the browser's request running, whose
// later events would write into the freed memory: the request is aborted first.
EM_JS(void, varnok_abort_fetch, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (xhr)
        xhr.abort();
});

namespace engine {
namespace {

// How often the loop looks at the time limits of a running transfer.
constexpr double kWatchIntervalMs = 250;

std::mutex authorityMutex;
std::string& authority() {
    static std::string file;
    return file;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool hasScheme(const std::string& url, const char* scheme) {
    const std::size_t n = std::strlen(scheme);
    return url.size() > n && lower(url.substr(0, n)) == scheme;
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

struct HttpClient::Impl {
    struct Transfer {
        Id id = 0;
        Impl* impl = nullptr;
        HttpRequest request;
        HttpReply reply;
        Complete onComplete;
        Progress onProgress;
        emscripten_fetch_t* fetch = nullptr;
        std::vector<const char*> headerPointers; // into request.headers and contentType
        std::uint64_t loaded = 0, total = 0;
        bool headersIn = false;
        double startedAt = 0;
        double windowAt = 0;           // the stall limit's window: its start
        std::uint64_t windowBytes = 0; // and the bytes loaded then
        Loop::TimerId watch = 0;
    };

    explicit Impl(HttpClient& owner) : owner(owner) {}

    HttpClient& owner;
    std::map<Id, std::unique_ptr<Transfer>> transfers; // open in the browser
    std::map<Id, std::unique_ptr<Transfer>> finished;  // their completion not yet delivered
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    Id nextId = 1;
    bool loopGone = false;

    Loop& loop() { return owner.loop_; }

    // --- the browser's callbacks
    static Transfer* of(emscripten_fetch_t* f) { return static_cast<Transfer*>(f->userData); }
    static void onSuccess(emscripten_fetch_t* f) {
        if (Transfer* t = of(f); t && t->fetch == f)
            t->impl->done(*t, true);
    }
    static void onError(emscripten_fetch_t* f) {
        if (Transfer* t = of(f); t && t->fetch == f)
            t->impl->done(*t, false);
    }
    static void onState(emscripten_fetch_t* f) {
        if (Transfer* t = of(f); t && t->fetch == f && f->readyState >= 2)
            t->headersIn = true;
    }
    static void onProgress(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t || t->fetch != f)
            return;
        t->headersIn = true;
        const std::uint64_t loaded = f->dataOffset + f->numBytes, total = f->totalBytes;
        const std::uint64_t limit = t->request.maxReplyBytes;
        if (limit && (loaded > limit || total > limit)) {
            t->impl->abandon(*t, tooLarge(*t));
            return;
        }
        if (loaded == t->loaded && total == t->total)
            return;
        t->loaded = loaded;
        t->total = total;
        t->impl->postProgress(t->id);
    }

    static std::string tooLarge(const Transfer& t) {
        return "reply larger than " + std::to_string(t.request.maxReplyBytes) + " bytes for " +
               t.request.url;
    }

    // Closes the browser's side of a transfer (its own error callback, which closing an open
    // transfer calls at once, finds it no longer the transfer's).
    static void close(Transfer& t) {
        if (emscripten_fetch_t* f = t.fetch) {
            t.fetch = nullptr;
            f->userData = nullptr;
            if (f->readyState != 4 && f->id)
                varnok_abort_fetch(f->id);
            emscripten_fetch_close(f);
        }
    }

    void stopWatching(Transfer& t) {
        if (t.watch && !loopGone)
            loop().clearTimer(t.watch);
        t.watch = 0;
    }

    // The reply as the browser has it, then the transfer moves to `finished`.
    void done(Transfer& t, bool success) {
        emscripten_fetch_t* f = t.fetch;
        HttpReply& r = t.reply;
        r.url = t.request.url;
        r.status = f->status;
        if (f->data && f->numBytes)
            r.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
        readHeaders(t, f);
        const std::uint64_t limit = t.request.maxReplyBytes;
        if (limit &&
            (r.body.size() > limit ||
             (r.contentLength >= 0 && static_cast<std::uint64_t>(r.contentLength) > limit))) {
            std::string().swap(r.body);
            fail(t, tooLarge(t));
            return;
        }
        if (r.status == 0 || (!success && r.status < 400)) {
            r.status = 0;
            std::string().swap(r.body);
            fail(t, "connection failed for " + t.request.url);
            return;
        }
        if (r.status >= 400) {
            r.ok = false;
            r.error = "HTTP " + std::to_string(r.status) + " for " + t.request.url;
        } else {
            r.ok = true;
            const std::uint64_t size = r.body.size();
            const std::uint64_t total =
                r.contentLength >= 0 ? static_cast<std::uint64_t>(r.contentLength) : size;
            if (t.loaded != size || t.total != total) {
                t.loaded = size;
                t.total = total;
                postProgress(t.id);
            }
        }
        retire(t);
    }

    void readHeaders(Transfer& t, emscripten_fetch_t* f) {
        const std::size_t n = emscripten_fetch_get_response_headers_length(f);
        if (!n)
            return;
        std::string raw(n + 1, '\0');
        emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
        raw.resize(std::strlen(raw.c_str()));
        std::size_t at = 0;
        while (at < raw.size()) {
            std::size_t end = raw.find('\n', at);
            if (end == std::string::npos)
                end = raw.size();
            const std::string line = raw.substr(at, end - at);
            at = end + 1;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string name = lower(trim(line.substr(0, colon)));
            const std::string value = trim(line.substr(colon + 1));
            if (name == "content-length") {
                char* stop = nullptr;
                long long v = std::strtoll(value.c_str(), &stop, 10);
                if (stop && !*stop && v >= 0)
                    t.reply.contentLength = v;
            }
            for (const std::string& wanted : t.request.replyHeaders)
                if (lower(wanted) == name)
                    t.reply.headers.emplace_back(wanted, value);
        }
    }

    void fail(Transfer& t, std::string error) {
        t.reply.ok = false;
        t.reply.error = std::move(error);
        t.reply.url = t.request.url;
        retire(t);
    }

    // Ends a transfer that is still open with a failure of its own (a time or size limit).
    void abandon(Transfer& t, std::string error) {
        close(t);
        std::string().swap(t.reply.body);
        fail(t, std::move(error));
    }

    // Out of `transfers` into `finished`, its completion posted to the loop.
    void retire(Transfer& t) {
        const Id id = t.id;
        close(t);
        stopWatching(t);
        auto it = transfers.find(id);
        if (it == transfers.end())
            return;
        finished[id] = std::move(it->second);
        transfers.erase(it);
        if (loopGone)
            return;
        std::weak_ptr<bool> token = alive;
        loop().post(
            [this, token, id] {
                if (token.expired())
                    return;
                deliver(id);
            },
            "http reply");
        web::turnLoopSoon();
    }

    void deliver(Id id) {
        auto it = finished.find(id);
        if (it == finished.end())
            return; // cancelled
        std::unique_ptr<Transfer> t = std::move(it->second);
        finished.erase(it);
        if (t->onComplete) {
            auto fn = std::move(t->onComplete);
            Loop::guard("http reply " + t->request.url, [&] { fn(t->reply); });
        }
    }

    void postProgress(Id id) {
        if (loopGone)
            return;
        std::weak_ptr<bool> token = alive;
        loop().post(
            [this, token, id] {
                if (token.expired())
                    return;
                Transfer* t = find(id);
                if (!t || !t->onProgress)
                    return;
                auto fn = t->onProgress;
                const auto loaded = t->loaded, total = t->total;
                Loop::guard("http progress " + t->request.url, [&] { fn(loaded, total); });
            },
            "http progress");
        web::turnLoopSoon();
    }

    Transfer* find(Id id) {
        if (auto it = transfers.find(id); it != transfers.end())
            return it->second.get();
        if (auto it = finished.find(id); it != finished.end())
            return it->second.get();
        return nullptr;
    }

    // The time limits, on the loop's clock.
    void check(Id id) {
        auto it = transfers.find(id);
        if (it == transfers.end())
            return;
        Transfer& t = *it->second;
        const double now = loop().now();
        const HttpRequest& r = t.request;
        if (!t.headersIn && r.connectTimeoutMs > 0 && now - t.startedAt >= r.connectTimeoutMs) {
            abandon(t, "timed out for " + r.url + ": no reply within " +
                           std::to_string(r.connectTimeoutMs) + " ms");
            return;
        }
        if (r.stallSeconds > 0 && now - t.windowAt >= r.stallSeconds * 1000.0) {
            const auto least = static_cast<std::uint64_t>(std::max(1L, r.stallBytesPerSecond)) *
                               static_cast<std::uint64_t>(r.stallSeconds);
            if (t.loaded - t.windowBytes < least) {
                abandon(t, "timed out for " + r.url + ": fewer than " + std::to_string(least) +
                               " bytes in " + std::to_string(r.stallSeconds) + " s");
                return;
            }
            t.windowAt = now;
            t.windowBytes = t.loaded;
        }
    }

    void failLater(Id id, std::string error) {
        auto it = transfers.find(id);
        if (it != transfers.end())
            fail(*it->second, std::move(error));
    }
};

HttpClient::HttpClient(Loop& loop) : loop_(loop), impl_(std::make_unique<Impl>(*this)) {}

HttpClient::~HttpClient() {
    Impl& d = *impl_;
    for (auto& [id, t] : d.transfers) {
        Impl::close(*t);
        d.stopWatching(*t);
    }
    d.transfers.clear();
    d.finished.clear();
}

HttpClient& HttpClient::shared() {
    struct Slot {
        std::uint64_t serial = 0;
        std::unique_ptr<HttpClient> client;
        ~Slot() {
            if (client && !(Loop::exists() && Loop::current().serial() == serial))
                client->impl_->loopGone = true;
        }
    };
    static Slot slot;
    Loop& loop = Loop::current();
    if (!slot.client || slot.serial != loop.serial()) {
        if (slot.client)
            slot.client->impl_->loopGone = true;
        slot.client.reset();
        slot.client = std::make_unique<HttpClient>(loop);
        slot.serial = loop.serial();
    }
    return *slot.client;
}

HttpClient::Id HttpClient::request(HttpRequest req, Complete onComplete, Progress onProgress) {
    Impl& d = *impl_;
    auto owned = std::make_unique<Impl::Transfer>();
    Impl::Transfer& t = *owned;
    t.id = d.nextId++;
    t.impl = &d;
    t.request = std::move(req);
    t.onComplete = std::move(onComplete);
    t.onProgress = std::move(onProgress);
    const Id id = t.id;
    d.transfers[id] = std::move(owned);

    const HttpRequest& r = t.request;
    if (r.method != "GET" && r.method != "POST") {
        d.failLater(id, "unsupported HTTP method " + r.method + " for " + r.url);
        return id;
    }
    if (!hasScheme(r.url, "http://") && !hasScheme(r.url, "https://")) {
        d.failLater(id, "unsupported protocol (only http and https) for " + r.url);
        return id;
    }

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, r.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = &t;
    attr.onsuccess = &Impl::onSuccess;
    attr.onerror = &Impl::onError;
    attr.onprogress = &Impl::onProgress;
    attr.onreadystatechange = &Impl::onState;
    attr.timeoutMSecs = 0; // the loop watches the limits
    if (r.method == "POST") {
        if (!r.contentType.empty()) {
            t.headerPointers.push_back("Content-Type");
            t.headerPointers.push_back(r.contentType.c_str());
        }
        attr.requestData = r.body.data();
        attr.requestDataSize = r.body.size();
    }
    for (const auto& [name, value] : r.headers) {
        t.headerPointers.push_back(name.c_str());
        t.headerPointers.push_back(value.c_str());
    }
    t.headerPointers.push_back(nullptr);
    attr.requestHeaders = t.headerPointers.data();

    t.startedAt = t.windowAt = loop_.now();
    t.watch = loop_.setInterval(
        kWatchIntervalMs, [&d, id] { d.check(id); }, "http limits");
    t.fetch = emscripten_fetch(&attr, r.url.c_str());
    if (!t.fetch)
        d.failLater(id, "the transfer could not be started for " + r.url);
    return id;
}

void HttpClient::cancel(Id id) {
    Impl& d = *impl_;
    if (auto it = d.transfers.find(id); it != d.transfers.end()) {
        Impl::close(*it->second);
        d.stopWatching(*it->second);
        d.transfers.erase(it);
        return;
    }
    d.finished.erase(id);
}

bool HttpClient::active(Id id) const {
    return impl_->transfers.count(id) != 0 || impl_->finished.count(id) != 0;
}

std::size_t HttpClient::activeCount() const {
    return impl_->transfers.size() + impl_->finished.size();
}

void HttpClient::setAuthorityFile(std::string pemFile) {
    std::lock_guard lock(authorityMutex);
    authority() = std::move(pemFile);
}

std::string HttpClient::authorityFile() {
    std::lock_guard lock(authorityMutex);
    return authority();
}

std::vector<std::string> HttpClient::cookies() const {
    return {};
}

void HttpClient::clearCookies() {}

} // namespace engine
