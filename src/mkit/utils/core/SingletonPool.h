#pragma once
// One shared instance per ordinary class: a class that anybody may also create freely, but whose
// users agree to share one (one text tip, one mouse cursor). `SPP` is the class-level front.
#include "mkit/utils/core/Singleton.h"

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace mkit {

class SingletonPool : public SingletonOf<SingletonPool> {
public:
    // The pooled instance of T, created without arguments on the first request (and, as
    // engine::make does for display objects, given its initialize() once it is owned).
    template <class T> std::shared_ptr<T> get() {
        auto& slot = pool_[std::type_index(typeid(T))];
        if (!slot) {
            auto made = std::make_shared<T>();
            if constexpr (requires { made->initialize(); })
                made->initialize();
            slot = made;
        }
        return std::static_pointer_cast<T>(slot);
    }
    // Makes `instance` the pooled instance of T, replacing any earlier one.
    template <class T> void map(std::shared_ptr<T> instance) {
        pool_[std::type_index(typeid(T))] = std::move(instance);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> pool_;
};

struct SPP {
    template <class T> static std::shared_ptr<T> get() {
        return SingletonPool::getInstance()->get<T>();
    }
    template <class T> static void map(std::shared_ptr<T> instance) {
        SingletonPool::getInstance()->map<T>(std::move(instance));
    }
};

} // namespace mkit
