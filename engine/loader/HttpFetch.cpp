#include "engine/loader/HttpFetch.h"

#include "engine/net/HttpClient.h"

namespace engine::detail {
namespace {

class HttpFetchHandle : public FetchHandle {
public:
    void cancel() override {
        if (finished_)
            return;
        finished_ = true;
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
    handle->id_ = client.request(
        std::move(request),
        [weak, shared](HttpReply& r) {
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
