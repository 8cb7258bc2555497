/*
 * Keeps listeners by type and key, in the order they were added, for MoSprite to unregister in
 * bulk.
 */
#include "mkit/display/ListenerRecord.h"

#include <algorithm>

namespace mkit {

void ListenerRecord::add(const std::string& type, const engine::CallbackKey& key,
                         std::any listener) {
    auto& list = entries_[type];
    // A repeated key keeps the first entry, so one remove is enough.
    if (std::none_of(list.begin(), list.end(), [&](const Entry& e) { return e.key == key; }))
        list.push_back({key, std::move(listener)});
}

void ListenerRecord::remove(const std::string& type, const engine::CallbackKey& key) {
    auto it = entries_.find(type);
    if (it == entries_.end())
        return;
    std::erase_if(it->second, [&](const Entry& e) { return e.key == key; });
    // Types without listeners leave no empty list behind.
    if (it->second.empty())
        entries_.erase(it);
}

ListenerRecord::Entries ListenerRecord::take() {
    Entries out = std::move(entries_);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    entries_.clear();
    return out;
}

std::size_t ListenerRecord::size() const {
    std::size_t n = 0;
    for (auto& [type, list] : entries_)
        n += list.size();
    return n;
}

} // namespace mkit
