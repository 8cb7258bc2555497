#pragma once
// Registered functions keyed by the function itself (registering twice keeps one entry), called
// all at once by their owner.
//
// `callAll` calls the functions registered when it starts, in the order they were registered. A
// function registered during the call waits for the next one; a function removed during the call
// is not called any more. Functions bound to an object that is gone (engine::bind) are skipped and
// dropped.
#include "engine/core/Callback.h"

#include <memory>
#include <vector>

namespace mkit {

template <class... A> class CallbackSet {
public:
    using Fn = engine::Callback<A...>;

    // True when the function was not registered yet.
    bool add(Fn fn) {
        if (!fn || contains(fn))
            return false;
        entries_.push_back(std::make_shared<Entry>(Entry{std::move(fn)}));
        return true;
    }
    bool remove(const Fn& fn) { return removeKey(fn.key()); }
    bool removeKey(const engine::CallbackKey& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->fn.key() == key) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    bool contains(const Fn& fn) const {
        for (auto& e : entries_)
            if (e->fn.key() == fn.key())
                return true;
        return false;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        for (auto& e : entries_)
            e->removed = true;
        entries_.clear();
    }

    void callAll(A... args) {
        if (entries_.empty())
            return;
        // The batch vector is reused, so a steady tick does not allocate.
        std::vector<std::shared_ptr<Entry>> batch = std::move(spare_);
        batch.assign(entries_.begin(), entries_.end());
        bool sawExpired = false;
        for (auto& e : batch) {
            if (e->removed)
                continue;
            if (e->fn.expired()) {
                sawExpired = true;
                continue;
            }
            e->fn(args...);
        }
        batch.clear();
        if (spare_.capacity() < batch.capacity())
            spare_ = std::move(batch);
        if (sawExpired)
            std::erase_if(entries_, [](const auto& e) {
                if (!e->fn.expired())
                    return false;
                e->removed = true;
                return true;
            });
    }

private:
    struct Entry {
        Fn fn;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::shared_ptr<Entry>> spare_;
};

} // namespace mkit
