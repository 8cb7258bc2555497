#pragma once
// Dependency injection by type.
//
// A type maps to a shared value (one instance, given or made on first need) or to a class made
// anew for every request. Lookups fall back to the parent injector, so a module sees what its
// shell registered. An object declares what it needs with a member `void inject(Injector&)`,
// which the injector calls after making it (and which `injectInto` calls for objects made
// elsewhere); `initialize()`, when present, runs after that.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace engine::app {

class InjectionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

std::string typeName(const std::type_info& t);

class Injector : public std::enable_shared_from_this<Injector> {
public:
    explicit Injector(std::shared_ptr<Injector> parent = nullptr) : parent_(std::move(parent)) {}

    const std::shared_ptr<Injector>& parent() const { return parent_; }
    std::shared_ptr<Injector> createChild() {
        return std::make_shared<Injector>(shared_from_this());
    }

    // `value` is the one instance of T from now on.
    template <class T> void mapValue(std::shared_ptr<T> value) {
        Rule r;
        r.instance = std::static_pointer_cast<void>(std::shared_ptr<T>(std::move(value)));
        rules_[key<T>()] = std::move(r);
    }
    // One instance of Impl serves T, made on the first request. It is registered before its own
    // needs are filled, so that two shared objects may each receive the other.
    template <class T, class Impl = T> void mapSingleton() {
        Rule r;
        r.make = [](Injector& in) -> std::shared_ptr<void> {
            auto obj = std::make_shared<Impl>();
            auto value = std::static_pointer_cast<void>(std::shared_ptr<T>(obj));
            in.rules_[key<T>()].instance = value;
            in.injectInto(*obj);
            if constexpr (requires { obj->initialize(); })
                obj->initialize();
            return value;
        };
        rules_[key<T>()] = std::move(r);
    }
    // Every request for T gets a new Impl.
    template <class T, class Impl = T> void mapClass() {
        Rule r;
        r.make = [](Injector& in) -> std::shared_ptr<void> {
            return std::static_pointer_cast<void>(std::shared_ptr<T>(in.instantiate<Impl>()));
        };
        rules_[key<T>()] = std::move(r);
    }

    // Whether T is mapped here or in a parent.
    template <class T> bool has() const { return find(key<T>()) != nullptr; }
    // The instance for T; throws InjectionError when nothing serves T.
    template <class T> std::shared_ptr<T> get() {
        auto [rule, owner] = findWithOwner(key<T>());
        if (!rule)
            throw InjectionError("nothing is mapped for " + typeName(typeid(T)));
        if (rule->instance)
            return std::static_pointer_cast<T>(rule->instance);
        // A shared instance is made by the injector that holds the rule. The maker is copied: the
        // injection it runs may add rules and move the map's entries.
        auto make = rule->make;
        return std::static_pointer_cast<T>(make(*owner));
    }
    template <class T> std::shared_ptr<T> getOrNull() { return has<T>() ? get<T>() : nullptr; }

    // Makes a T (not mapped) and fills its needs.
    template <class T> std::shared_ptr<T> instantiate() {
        auto obj = std::make_shared<T>();
        injectInto(*obj);
        if constexpr (requires { obj->initialize(); })
            obj->initialize();
        return obj;
    }
    template <class T> void injectInto(T& obj) {
        if constexpr (requires { obj.inject(*this); })
            obj.inject(*this);
    }

private:
    struct Rule {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>(Injector&)> make;
    };
    template <class T> static std::type_index key() { return std::type_index(typeid(T)); }
    const Rule* find(std::type_index k) const {
        for (const Injector* in = this; in; in = in->parent_.get()) {
            auto it = in->rules_.find(k);
            if (it != in->rules_.end())
                return &it->second;
        }
        return nullptr;
    }
    std::pair<Rule*, Injector*> findWithOwner(std::type_index k) {
        for (Injector* in = this; in; in = in->parent_.get()) {
            auto it = in->rules_.find(k);
            if (it != in->rules_.end())
                return {&it->second, in};
        }
        return {nullptr, nullptr};
    }
    std::shared_ptr<Injector> parent_;
    std::unordered_map<std::type_index, Rule> rules_;
};

} // namespace engine::app
