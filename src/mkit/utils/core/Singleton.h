#pragma once
// One instance per service class.
//
// Every service derives from `SingletonOf<Self>`. The registry maps a class to its one instance
// and owns it: `Self::getInstance()` returns a shared_ptr to it (a copy of the registry's), making
// it on first use. `destory()` drops the registry's reference, so the next getInstance makes a new
// one while holders of the old one keep it alive until they let go; nothing dangles.
//
// Instances come only from the registry (getInstance, getInstanceOrCreate, create). Constructing
// a registered class directly throws IllegalOperationError("<full class name> 只允许实例化一次！")
// and leaves the first one registered; constructing one directly while none is registered throws
// too ("<full class name> 只允许通过getInstance()实例化！"), as the registry could not own it.
//
// How code reaches what it needs, one rule for the whole game:
// - the process-wide services the game defines as one-instance (SoundCenter, PopCenter, FF, RM,
//   DM, the drivers, ...) are reached through this registry, `Foo::getInstance()`;
// - models, mediators and commands of a module are reached through its context's injector
//   (engine/app: `Injector`, mapped in the module's start command), never through this registry
//   and never through globals of their own.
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
    // Marks the class being made by create(), for the constructor (nested creates stack).
    struct Creating {
        explicit Creating(const std::type_info& t);
        ~Creating();
        Creating(const Creating&) = delete;
        Creating& operator=(const Creating&) = delete;
        const std::type_info* previous;
    };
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
    return std::static_pointer_cast<T>(owned(std::type_index(typeid(T))));
}

template <class T> std::shared_ptr<T> Singleton::getInstanceOrCreate() {
    if (auto existing = getInstance<T>())
        return existing;
    return create<T>();
}

template <class T> std::shared_ptr<T> Singleton::create() {
    std::shared_ptr<T> instance;
    {
        Creating scope(typeid(T));
        instance = std::make_shared<T>(); // throws if one is registered
    }
    adopt(std::type_index(typeid(T)), instance);
    // A post-construction hook, for set-up that needs the object's own shared_ptr.
    if constexpr (requires { instance->initialize(); })
        instance->initialize();
    return instance;
}

} // namespace mkit
