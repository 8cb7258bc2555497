#include "mkit/utils/core/SingletonPool.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
class Service : public SingletonOf<Service> {};
struct Plain {};
} // namespace

TEST(Singleton, OneOwnedInstanceUntilDestoryAndNoOtherConstruction) {
    auto first = Service::getInstance();
    EXPECT_EQ(Service::getInstance(), first);
    EXPECT_EQ(Singleton::getInstance<Service>(), first);
    EXPECT_EQ(first.use_count(), 2); // ours and the registry's
    try {
        auto second = std::make_shared<Service>();
        FAIL() << "a second instance was allowed";
    } catch (const IllegalOperationError& e) {
        EXPECT_NE(std::string(e.what()).find("Service 只允许实例化一次！"), std::string::npos);
    }
    EXPECT_EQ(Service::getInstance(), first); // the registry keeps the first

    // After destory the registry lets go, but what it handed out still owns the object.
    std::weak_ptr<Service> watch = first;
    first->destory();
    EXPECT_EQ(Singleton::getInstance<Service>(), nullptr);
    EXPECT_FALSE(watch.expired());
    first.reset();
    EXPECT_TRUE(watch.expired());

    // With none registered, an instance made outside the registry is refused: it could not own it.
    EXPECT_THROW(std::make_shared<Service>(), IllegalOperationError);
    EXPECT_EQ(Singleton::getInstance<Service>(), nullptr);
    auto fresh = Service::getInstance();
    EXPECT_TRUE(fresh);
    fresh->destory();
}

TEST(SingletonPool, GetSharesOneObjectAndMapReplacesIt) {
    auto a = SPP::get<Plain>();
    EXPECT_EQ(SPP::get<Plain>(), a);
    auto other = std::make_shared<Plain>();
    SPP::map(other);
    EXPECT_EQ(SPP::get<Plain>(), other);
}
