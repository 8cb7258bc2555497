#pragma once
// HTTP(S) GET over curl's multi interface, pumped by the loop while transfers are running.
// Internal to the fetcher.
//
// A reply body past maxBytes fails the fetch as soon as it passes the bound. With a cache folder
// (FetchCache) what is kept is asked for with its ETag / Last-Modified and a 304 takes the kept
// bytes; a 304 with nothing kept to take (a server that answers so to a plain request) is asked
// for once more without conditions, and a second 304 fails the fetch ("HTTP 304 without a kept
// copy for <url>"): an empty body is never handed on as the file.
#include "engine/loader/Fetcher.h"

namespace engine::detail {

std::shared_ptr<FetchHandle> httpGet(const std::string& url, std::uint64_t maxBytes,
                                     FetchHandlers handlers);

} // namespace engine::detail
