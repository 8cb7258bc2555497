// The two calls every caller makes, on whichever client the build has: libcurl's on the
// desktop (HttpClient.cpp), emscripten_fetch's in the browser (platform/web/WebHttpClient.cpp).
#include "engine/net/HttpClient.h"

#include <utility>

namespace engine {

HttpClient::Id HttpClient::get(const std::string& url, Complete onComplete, Progress onProgress) {
    HttpRequest r;
    r.url = url;
    return request(std::move(r), std::move(onComplete), std::move(onProgress));
}

HttpClient::Id HttpClient::post(const std::string& url, std::string body, std::string contentType,
                                Complete onComplete, Progress onProgress) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return request(std::move(r), std::move(onComplete), std::move(onProgress));
}

} // namespace engine
