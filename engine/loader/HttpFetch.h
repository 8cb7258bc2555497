#pragma once
// HTTP(S) GET over curl's multi interface, pumped by the loop while transfers are running.
// Internal to the fetcher.
#include "engine/loader/Fetcher.h"

namespace engine::detail {

std::shared_ptr<FetchHandle> httpGet(const std::string& url, FetchHandlers handlers);

} // namespace engine::detail
