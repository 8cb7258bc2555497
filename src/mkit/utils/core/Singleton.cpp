/*
 * Keeps a registry with at most one live instance per type. The base constructor enters the raw
 * pointer, but only while a Creating guard names that type; adopt() then adds the owning pointer,
 * which owned() hands out. destory() or the destructor removes the entry, after which the type can
 * be created again.
 */
#include "mkit/utils/core/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace mkit {
namespace {
struct Entry {
    // Set while the object is still being constructed, when no shared pointer to it exists yet;
    // owned stays null until adopt().
    Singleton* raw = nullptr;
    std::shared_ptr<Singleton> owned;
};
struct Registry {
    std::unordered_map<std::type_index, Entry> map;
    bool closing = false;
    // At exit the owned services die while the map is torn down; they must not look it up then.
    ~Registry() { closing = true; }
};
// Held per thread, so a guard on one thread does not permit construction on another.
thread_local const std::type_info* creating = nullptr;
Registry& reg() {
    static Registry r;
    return r;
}
std::unordered_map<std::type_index, Entry>& registry() {
    return reg().map;
}
} // namespace

std::string demangledName(const std::type_info& t) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. When it
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(t.name());
}

Singleton::Singleton(std::type_index type, const std::type_info& info) : type_(type) {
    auto& r = registry();
    auto it = r.find(type);
    if (it != r.end() && it->second.raw)
        throw IllegalOperationError(demangledName(info) + " 只允许实例化一次！");
    // Without a matching guard the object was constructed directly, which is refused.
    if (!creating || *creating != info)
        throw IllegalOperationError(demangledName(info) + " 只允许通过getInstance()实例化！");
    r[type] = Entry{this, nullptr};
}

Singleton::~Singleton() {
    if (reg().closing)
        return;
    auto& r = registry();
    auto it = r.find(type_);
    // The pointer test keeps an instance that outlived its destory() from erasing the entry of its
    // successor.
    if (it != r.end() && it->second.raw == this)
        r.erase(it);
}

void Singleton::destory() {
    auto& r = registry();
    auto it = r.find(type_);
    // A repeated call, or one on an instance that is no longer registered, changes nothing.
    if (it == r.end() || it->second.raw != this)
        return;
    auto keep = std::move(it->second.owned); // may be the last owner: erase first
    r.erase(it);
}

// The previous type is saved so that one singleton's constructor can create another: the inner
// guard restores the outer type when it ends.
Singleton::Creating::Creating(const std::type_info& t) : previous(creating) {
    creating = &t;
}

Singleton::Creating::~Creating() {
    creating = previous;
}

std::shared_ptr<Singleton> Singleton::owned(std::type_index t) {
    // A service dying at exit (the ClockDriver leaving the SecondDriver) finds none.
    if (reg().closing)
        return nullptr;
    auto& r = registry();
    auto it = r.find(t);
    return it == r.end() ? nullptr : it->second.owned;
}

void Singleton::adopt(std::type_index t, std::shared_ptr<Singleton> instance) {
    if (reg().closing)
        return;
    auto& r = registry();
    auto it = r.find(t);
    // Ownership is taken only for the instance that is still registered; one that removed itself
    // in the meantime is not kept.
    if (it != r.end() && it->second.raw == instance.get())
        it->second.owned = std::move(instance);
}

} // namespace mkit
