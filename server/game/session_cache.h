#pragma once
// The live sessions this process has seen, by token digest: the player's id and the expiry. A
// session row never changes and is removed only once it has expired, so an entry stays true
// until its expiry, whichever node wrote it; a request whose session is here needs no statement
// to find its player's id (a fight none at all, as it reads both fighters anyway).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

class SessionCache {
public:
    explicit SessionCache(size_t capacity = 65536) : capacity_(capacity) {}

    // The user of the session when it is known and still live at `now` (server seconds).
    std::optional<std::int64_t> find(const std::string& digest, std::int64_t now);
    void remember(const std::string& digest, std::int64_t userId, std::int64_t expires);

private:
    struct Entry {
        std::int64_t userId;
        std::int64_t expires;
    };
    size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace server
