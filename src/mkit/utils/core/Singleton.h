#pragma once
// One instance per service class.
//
// Every service derives from `SingletonOf<Self>`. The registry maps a class to its one instance:
// `Self::getInstance()` returns it, creating it on first use; constructing a second instance of a
// registered class throws IllegalOperationError("<full class name> 只允许实例化一次！") and leaves
// the first one registered. `destory()` forgets the instance, so the next getInstance makes a new
// one.
//
// Instances made by getInstanceOrCreate/create are owned by the registry. An instance constructed
// directly (std::make_shared<Self>()) is registered too, but owned by whoever made it; the
// registry then hands out a non-owning pointer and forgets the entry when the object dies.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace mkit {

class IllegalOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

std::string demangledName(const std::type_info& t);

class Singleton {
public:
    virtual ~Singleton();
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    template <class T> static std::shared_ptr<T> getInstance(); // none when not registered
    template <class T> static std::shared_ptr<T> getInstanceOrCreate();
    template <class T> static std::shared_ptr<T> create();
    // Removes this object's class from the registry.
    void destory();

protected:
    Singleton(std::type_index type, const std::type_info& info);

private:
    static Singleton* registered(std::type_index t);
    static std::shared_ptr<Singleton> owned(std::type_index t);
    static void adopt(std::type_index t, std::shared_ptr<Singleton> instance);
    std::type_index type_;
};

template <class Self> class SingletonOf : public Singleton {
public:
    static std::shared_ptr<Self> getInstance() { return Singleton::getInstanceOrCreate<Self>(); }

protected:
    SingletonOf() : Singleton(std::type_index(typeid(Self)), typeid(Self)) {}
};

template <class T> std::shared_ptr<T> Singleton::getInstance() {
    std::type_index t(typeid(T));
    if (auto o = owned(t))
        return std::static_pointer_cast<T>(o);
    if (Singleton* raw = registered(t))
        return std::shared_ptr<T>(std::shared_ptr<void>(), static_cast<T*>(raw));
    return nullptr;
}

template <class T> std::shared_ptr<T> Singleton::getInstanceOrCreate() {
    if (auto existing = getInstance<T>())
        return existing;
    return create<T>();
}

template <class T> std::shared_ptr<T> Singleton::create() {
    auto instance = std::make_shared<T>(); // throws if one is registered
    adopt(std::type_index(typeid(T)), instance);
    // A post-construction hook, for set-up that needs the object's own shared_ptr.
    if constexpr (requires { instance->initialize(); })
        instance->initialize();
    return instance;
}

} // namespace mkit
