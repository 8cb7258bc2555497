#include "game/session_cache.h"

namespace server {

std::optional<std::int64_t> SessionCache::find(const std::string& digest, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(digest);
    if (it == entries_.end())
        return std::nullopt;
    if (it->second.expires <= now) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.userId;
}

void SessionCache::remember(const std::string& digest, std::int64_t userId, std::int64_t expires) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity_ && !entries_.count(digest)) {
        // Full: the oldest cannot be told apart cheaply, so start again (the sessions are still
        // in the database; the next request of each finds its own there once).
        entries_.clear();
    }
    entries_[digest] = Entry{userId, expires};
}

} // namespace server
