/*
 * Carries one fetch over the shared HTTP client, from the request to the handlers. start() builds
 * the request and adds the tags of a kept copy; arrived() settles the reply as a failure, as the
 * kept bytes, or as a new body that is offered to the cache and then handed on. finished_ is the
 * gate between them: once cancel() or arrived() sets it, later progress and replies are ignored.
 * Progress holds the handle weakly, so the caller must keep it.
 */
#include "engine/loader/HttpFetch.h"

#include "engine/core/WeakCall.h"
#include "engine/loader/FetchCache.h"
#include "engine/net/HttpClient.h"

namespace engine::detail {
namespace {

class HttpFetchHandle : public FetchHandle, public std::enable_shared_from_this<HttpFetchHandle> {
public:
    HttpFetchHandle(std::string url, std::uint64_t maxBytes, FetchHandlers h)
        : url_(std::move(url)), maxBytes_(maxBytes), handlers_(std::move(h)) {}

    void cancel() override {
        if (finished_)
            return;
        // Set before the client is told, so a callback that still comes finds the fetch over.
        finished_ = true;
        handlers_ = {};
        // client_ is a bare pointer noted along with the serial of its loop, and is followed only
        // while that same loop is current.
        if (client_ && clientSerial_ == Loop::current().serial())
            client_->cancel(id_);
    }
    bool finished() const override { return finished_; }

    // One request for the file; with `conditional`, what is kept is only asked for if it changed.
    void start(bool conditional) {
        auto& client = HttpClient::shared();
        client_ = &client;
        clientSerial_ = Loop::current().serial();
        HttpRequest request;
        request.url = url_;
        request.connectTimeoutMs = Fetcher::limits().connectTimeoutMs;
        request.stallSeconds = Fetcher::limits().stallSeconds;
        request.maxReplyBytes = maxBytes_;
        std::shared_ptr<CachedFile> kept;
        if (FetchCache::enabled()) {
            // arrived() takes each header not named "ETag" for Last-Modified, so a third name here
            // needs a change there.
            request.replyHeaders = {"ETag", "Last-Modified"};
            if (conditional) {
                if (auto file = FetchCache::read(url_)) {
                    // Travels with the reply callback, so a 304 is answered with the very copy
                    // whose tags were sent.
                    kept = std::make_shared<CachedFile>(std::move(*file));
                    if (!kept->etag.empty())
                        request.headers.emplace_back("If-None-Match", kept->etag);
                    if (!kept->lastModified.empty())
                        request.headers.emplace_back("If-Modified-Since", kept->lastModified);
                }
            }
        }
        std::weak_ptr<HttpFetchHandle> weak = shared_from_this();
        // A second request overwrites id_, so cancel() aims at the one in flight.
        id_ = client.request(
            std::move(request),
            weakCall(weak, [kept](HttpFetchHandle& self, HttpReply& r) { self.arrived(r, kept); }),
            [weak](std::uint64_t loaded, std::uint64_t total) {
                auto self = weak.lock();
                if (!self || self->finished_ || !self->handlers_.progress)
                    return;
                auto fn = self->handlers_.progress; // it may cancel the fetch
                fn(static_cast<std::int64_t>(loaded), static_cast<std::int64_t>(total));
            });
    }

private:
    void arrived(HttpReply& r, const std::shared_ptr<CachedFile>& kept) {
        if (finished_)
            return;
        // The handlers are still in place and finished_ is still false, so the fetch simply goes
        // on. askedPlainly_ allows this once: a second 304 falls through to the failure below.
        if (r.ok && r.status == 304 && !kept && !askedPlainly_) {
            askedPlainly_ = true;
            start(false);
            return;
        }
        finished_ = true;
        FetchHandlers local = std::move(handlers_); // callbacks may drop the handle
        handlers_ = {};
        auto fail = [&](const std::string& text) {
            if (local.error)
                local.error(text);
        };
        if (!r.ok)
            return fail(r.error.empty() ? "HTTP failure for " + r.url : r.error);
        if (r.status == 304) {
            if (!kept)
                return fail("HTTP 304 without a kept copy for " + r.url);
            r.body = std::move(kept->body);
        } else if (FetchCache::enabled() && r.status == 200) {
            // Only a 200 is kept; another status that counts as ok goes to the handlers without
            // being stored.
            CachedFile file;
            for (const auto& [name, value] : r.headers)
                (name == "ETag" ? file.etag : file.lastModified) = value;
            file.body = std::move(r.body); // lent to the cache, not copied
            FetchCache::write(url_, file); // not kept is no failure
            r.body = std::move(file.body);
        }
        // A last progress call with loaded equal to total, also for kept bytes that did not cross
        // the network this time.
        auto n = static_cast<std::int64_t>(r.body.size());
        if (local.progress)
            local.progress(n, n);
        if (local.done)
            local.done(std::move(r.body));
    }

    std::string url_;
    std::uint64_t maxBytes_;
    FetchHandlers handlers_;
    HttpClient* client_ = nullptr;
    std::uint64_t clientSerial_ = 0;
    HttpClient::Id id_ = 0;
    bool finished_ = false;
    bool askedPlainly_ = false; // asked again without conditions after a 304 with nothing kept
};

} // namespace

std::shared_ptr<FetchHandle> httpGet(const std::string& url, std::uint64_t maxBytes,
                                     FetchHandlers handlers) {
    auto handle = std::make_shared<HttpFetchHandle>(url, maxBytes, std::move(handlers));
    // Not done in the constructor, because shared_from_this() needs a shared_ptr that already owns
    // the object.
    handle->start(true);
    return handle;
}

} // namespace engine::detail
