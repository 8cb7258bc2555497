#pragma once
// The listeners an object registered on itself through its own API, by type, so that they can
// all be removed at once (MoSprite::removeAllEventListener). Keyed by (type, listener key); the
// capture flag and the priority are not part of the key. A recorded listener is held strongly
// until it is removed or the record is taken.
#include "engine/core/Callback.h"

#include <any>
#include <map>
#include <string>
#include <vector>

namespace mkit {

class ListenerRecord {
public:
    struct Entry {
        engine::CallbackKey key;
        std::any listener; // the callback as given, kept alive while recorded
    };
    using Entries = std::map<std::string, std::vector<Entry>>;

    template <class... A> void add(const std::string& type, const engine::Callback<A...>& l) {
        if (l)
            add(type, l.key(), std::any(l));
    }
    void remove(const std::string& type, const engine::CallbackKey& key);
    // Hands out every entry and leaves the record empty.
    Entries take();
    std::size_t size() const;

private:
    void add(const std::string& type, const engine::CallbackKey& key, std::any listener);
    Entries entries_;
};

} // namespace mkit
