#pragma once
// One remote call: where it goes, what it sends, and whom to tell.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace common {

struct RemoteVo {
    // The full URL of the call.
    std::string src;
    // The request members. Shared with the caller: the call centre adds `randomSeed` to this very
    // object before it is sent.
    std::shared_ptr<nlohmann::json> data;
    // Receives the decoded reply (always an object).
    std::function<void(const nlohmann::json&)> onComplete;
    // Receives the error text when the call fails or times out (onComplete is not called then).
    std::function<void(const std::string&)> onError;
    // Declared for callers that need them; the call centre sends no extra headers.
    std::vector<std::pair<std::string, std::string>> requestHeaders;
    int overTime = 15000;
    std::string dataFormat = "text";
};

} // namespace common
