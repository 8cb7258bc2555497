#pragma once
// Recursive search of a display tree by type.
#include "engine/display/DisplayContainer.h"

#include <memory>
#include <vector>

namespace mkit {

struct Searcher {
    // The objects of type T in the container's subtree, depth first in child order. A match is
    // not searched further, so only the outermost match of each branch is found; the container
    // itself is never in the list.
    template <class T>
    static std::vector<std::shared_ptr<T>> searchChild(const engine::DisplayContainer& container) {
        std::vector<std::shared_ptr<T>> out;
        collect<T>(container, out);
        return out;
    }

private:
    template <class T>
    static void collect(const engine::DisplayContainer& c, std::vector<std::shared_ptr<T>>& out) {
        for (auto& child : c.children()) {
            if (auto match = std::dynamic_pointer_cast<T>(child))
                out.push_back(std::move(match));
            else if (auto* sub = dynamic_cast<const engine::DisplayContainer*>(child.get()))
                collect<T>(*sub, out);
        }
    }
};

} // namespace mkit
