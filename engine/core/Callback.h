#pragma once
// Callbacks with an identity, so that "registering twice keeps one entry" and "remove by the
// function" work as the game expects.
//
// * `engine::bind(obj, &Class::method)` keys the callback by (object, method). Given a
//   std::shared_ptr (or a `this` that is already owned by one) it holds the object weakly: once the
//   object is gone the callback reports `expired()` and calling it does nothing, so a dangling
//   `this` is never called. Bound to an object that is not (yet) owned by a shared_ptr - inside a
//   constructor - it cannot track the object; such a registration must be removed by its owner
//   before the object dies (dispose/destructor).
// * Any other callable gets a fresh key of its own, shared by its copies.
//
// Always write `engine::bind(...)`: unqualified, argument-dependent lookup finds std::bind for a
// std::shared_ptr argument.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

struct CallbackKey {
    const void* object = nullptr;
    std::array<unsigned char, 16> method{};
    std::uint64_t id = 0;
    bool operator==(const CallbackKey&) const = default;
    explicit operator bool() const { return object != nullptr || id != 0; }
};

struct CallbackKeyHash {
    std::size_t operator()(const CallbackKey& k) const noexcept {
        std::size_t h =
            std::hash<const void*>()(k.object) ^ (std::hash<std::uint64_t>()(k.id) << 1);
        for (unsigned char c : k.method)
            h = h * 131 + c;
        return h;
    }
};

namespace detail {
inline std::uint64_t nextCallbackId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
template <class M> std::array<unsigned char, 16> methodBytes(M m) {
    std::array<unsigned char, 16> out{};
    static_assert(sizeof(M) <= 16, "member pointer too large");
    std::memcpy(out.data(), &m, sizeof(M));
    return out;
}
} // namespace detail

template <class... A> class Callback {
public:
    using Function = std::function<void(A...)>;

    Callback() = default;
    Callback(std::nullptr_t) {}

    // Any callable: a fresh key of its own.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                                std::is_invocable_v<F&, A...>>>
    Callback(F f) : fn_(std::move(f)) {
        key_.id = detail::nextCallbackId();
    }

    // A callable with an explicit key; `owner`, when given, is tracked weakly.
    static Callback withKey(CallbackKey key, Function fn, std::weak_ptr<const void> owner = {},
                            bool tracked = false) {
        Callback c;
        c.fn_ = std::move(fn);
        c.key_ = key;
        c.owner_ = std::move(owner);
        c.tracked_ = tracked;
        return c;
    }

    void operator()(A... args) const {
        if (fn_ && !expired())
            fn_(std::forward<A>(args)...);
    }
    bool expired() const { return tracked_ && owner_.expired(); }
    const CallbackKey& key() const { return key_; }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    bool sameAs(const Callback& o) const { return key_ == o.key_; }

private:
    Function fn_;
    CallbackKey key_;
    std::weak_ptr<const void> owner_;
    bool tracked_ = false;
};

// bind(shared_ptr, &T::method): weakly held, keyed by (object, method).
template <class T, class U, class R, class... A>
Callback<A...> bind(const std::shared_ptr<T>& obj, R (U::*method)(A...)) {
    static_assert(std::is_base_of_v<U, T>);
    std::weak_ptr<T> weak = obj;
    CallbackKey key{static_cast<const void*>(obj.get()), detail::methodBytes(method), 0};
    return Callback<A...>::withKey(
        key,
        [weak, method](A... args) {
            if (auto o = weak.lock())
                ((*o).*method)(std::forward<A>(args)...);
        },
        std::weak_ptr<const void>(obj), true);
}

// bind(this, &T::method): weak when the object is already owned by a shared_ptr, otherwise
// untracked (see the header comment).
template <class T, class U, class R, class... A> Callback<A...> bind(T* obj, R (U::*method)(A...)) {
    static_assert(std::is_base_of_v<U, T>);
    if constexpr (requires { obj->weak_from_this(); }) {
        auto w = obj->weak_from_this();
        if (auto owned = w.lock()) {
            // Keep the object pointer of T (the shared_ptr may point to a base subobject).
            std::shared_ptr<T> self(owned, obj);
            return engine::bind(self, method);
        }
    }
    CallbackKey key{static_cast<const void*>(obj), detail::methodBytes(method), 0};
    return Callback<A...>::withKey(
        key, [obj, method](A... args) { (obj->*method)(std::forward<A>(args)...); });
}

using VoidCallback = Callback<>;

} // namespace engine
