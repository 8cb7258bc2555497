#pragma once
// A callback that holds its object weakly: once the object is gone, calling it does nothing.
//
//   loop.setTimeout(500, engine::weakCall(this, &Panel::onTimer));
//   fetch(url, engine::weakCall(this, [](Panel& p, const Reply& r) { p.show(r); }));
//
// The first argument is the object: a std::shared_ptr, a std::weak_ptr, or `this` of an object
// already owned by a std::shared_ptr (std::bad_weak_ptr otherwise: a `this` that nothing owns
// could never be tracked). The second is a member function or any callable; it is called with
// the live object (a reference) first, then the callback's own arguments. Unlike engine::bind the
// result has no identity of its own: it is for one-shot completions and timers, not for
// listeners that are removed by the function.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <class T, class F> auto weakCall(std::weak_ptr<T> weak, F f) {
    return [weak = std::move(weak), f = std::move(f)](auto&&... args) {
        if (auto self = weak.lock())
            std::invoke(f, *self, std::forward<decltype(args)>(args)...);
    };
}

template <class T, class F> auto weakCall(const std::shared_ptr<T>& obj, F f) {
    return weakCall(std::weak_ptr<T>(obj), std::move(f));
}

template <class T, class F> auto weakCall(T* obj, F f) {
    // Keep the pointer of T: the owner may point to a base subobject.
    return weakCall(std::weak_ptr<T>(std::shared_ptr<T>(obj->shared_from_this(), obj)),
                    std::move(f));
}

} // namespace engine
