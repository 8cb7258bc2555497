/*
 * Holds the one shared platform object, creating the default on first use; installing another
 * releases this holder's previous reference.
 */
#include "engine/platform/Platform.h"

namespace engine {
namespace {
std::shared_ptr<Platform>& slot() {
    static std::shared_ptr<Platform> p;
    return p;
}
} // namespace

Platform& Platform::current() {
    auto& p = slot();
    if (!p)
        p = std::make_shared<Platform>();
    return *p;
}

void Platform::install(std::shared_ptr<Platform> p) {
    slot() = std::move(p);
}

} // namespace engine
