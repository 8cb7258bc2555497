/*
 * Starts a GET on the shared HTTP client and turns its reply into the fetcher's progress, done and
 * error handlers. The handle and the client's callbacks share the flag finished_: a reply or
 * cancel() sets it, and a reply that finds it set is dropped. With a cache folder, the validators
 * of a kept copy go out with the request, and a 304 is answered from that copy. The callbacks hold
 * the handle weakly, so the caller must keep it to hear anything.
 */
#include "engine/loader/HttpFetch.h"

#include "engine/loader/FetchCache.h"
#include "engine/net/HttpClient.h"

namespace engine::detail {
namespace {

class HttpFetchHandle : public FetchHandle {
public:
    void cancel() override {
        if (finished_)
            return;
        finished_ = true;
        // The shared client is replaced when another loop is current, so the stored pointer is
        // used only under the loop it was taken with.
        if (client_ && client_serial_ == Loop::current().serial())
            client_->cancel(id_);
    }
    bool finished() const override { return finished_; }

    HttpClient* client_ = nullptr;
    std::uint64_t client_serial_ = 0;
    HttpClient::Id id_ = 0;
    bool finished_ = false;
};

} // namespace

std::shared_ptr<FetchHandle> httpGet(const std::string& url, FetchHandlers handlers) {
    auto handle = std::make_shared<HttpFetchHandle>();
    std::weak_ptr<HttpFetchHandle> weak = handle;
    auto& client = HttpClient::shared();
    handle->client_ = &client;
    handle->client_serial_ = Loop::current().serial();
    auto shared = std::make_shared<FetchHandlers>(std::move(handlers));
    HttpRequest request;
    request.url = url;
    request.connectTimeoutMs = Fetcher::limits().connectTimeoutMs;
    request.stallSeconds = Fetcher::limits().stallSeconds;
    // With a cache folder, what is kept is only asked for again if it changed.
    std::shared_ptr<CachedFile> kept;
    if (FetchCache::enabled()) {
        request.replyHeaders = {"ETag", "Last-Modified"};
        if (auto file = FetchCache::read(url)) {
            // Moved to shared storage because the reply callback needs the body after this block
            // has ended.
            kept = std::make_shared<CachedFile>(std::move(*file));
            if (!kept->etag.empty())
                request.headers.emplace_back("If-None-Match", kept->etag);
            if (!kept->lastModified.empty())
                request.headers.emplace_back("If-Modified-Since", kept->lastModified);
        }
    }
    handle->id_ = client.request(
        std::move(request),
        [weak, shared, kept, url](HttpReply& r) {
            auto h = weak.lock();
            if (!h || h->finished_)
                return;
            h->finished_ = true;
            FetchHandlers local = std::move(*shared); // callbacks may drop the handle
            if (!r.ok) {
                if (local.error)
                    local.error(r.error.empty() ? "HTTP failure for " + r.url : r.error);
                return;
            }
            // A 304 has no body and counts as ok, since the client fails only statuses from 400
            // up.
            if (r.status == 304 && kept) {
                r.body = std::move(kept->body);
            } else if (FetchCache::enabled() && r.status == 200) {
                CachedFile file;
                // Only the two names asked for above can appear, spelled as requested, so what is
                // not ETag is Last-Modified.
                for (const auto& [name, value] : r.headers)
                    (name == "ETag" ? file.etag : file.lastModified) = value;
                file.body = r.body;
                FetchCache::write(url, file); // not kept is no failure
            }
            auto n = static_cast<std::int64_t>(r.body.size());
            if (local.progress)
                local.progress(n, n);
            if (local.done)
                local.done(std::move(r.body));
        },
        [weak, shared](std::uint64_t loaded, std::uint64_t total) {
            auto h = weak.lock();
            if (!h || h->finished_ || !shared->progress)
                return;
            shared->progress(static_cast<std::int64_t>(loaded), static_cast<std::int64_t>(total));
        });
    return handle;
}

} // namespace engine::detail
