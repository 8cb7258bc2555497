#include "mkit/utils/core/SingletonPool.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
class Service : public SingletonOf<Service> {};
struct Plain {};
} // namespace

TEST(Singleton, OneInstanceUntilDestoryAndASecondConstructionIsRefused) {
    auto first = Service::getInstance();
    EXPECT_EQ(Service::getInstance(), first);
    EXPECT_EQ(Singleton::getInstance<Service>(), first);
    try {
        auto second = std::make_shared<Service>();
        FAIL() << "a second instance was allowed";
    } catch (const IllegalOperationError& e) {
        EXPECT_NE(std::string(e.what()).find("Service 只允许实例化一次！"), std::string::npos);
    }
    EXPECT_EQ(Service::getInstance(), first); // the registry keeps the first
    first->destory();
    EXPECT_EQ(Singleton::getInstance<Service>(), nullptr);
    auto fresh = Service::getInstance();
    EXPECT_NE(fresh, first);
    fresh->destory();
}

TEST(SingletonPool, GetSharesOneObjectAndMapReplacesIt) {
    auto a = SPP::get<Plain>();
    EXPECT_EQ(SPP::get<Plain>(), a);
    auto other = std::make_shared<Plain>();
    SPP::map(other);
    EXPECT_EQ(SPP::get<Plain>(), other);
}
