/*
 * Checks the lifetime of registered singletons, the sharing of pooled objects, the typed payload
 * of events and the lines the tracer writes. Singletons and pooled objects live in process-wide
 * registries, so the singleton case destroys what it creates. The tracer is observed through a log
 * capture, which has to exist before the traced call.
 */
#include "engine/core/Log.h"
#include "mkit/event/MoEvent.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mkit/utils/debug/CT.h"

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
        // Going round getInstance still fails, because construction itself throws while an
        // instance is registered.
        auto second = std::make_shared<Service>();
        FAIL() << "a second instance was allowed";
    } catch (const IllegalOperationError& e) {
        EXPECT_NE(std::string(e.what()).find("Service 只允许实例化一次！"), std::string::npos);
    }
    EXPECT_EQ(Service::getInstance(), first); // the registry keeps the first
    first->destory();
    EXPECT_EQ(Singleton::getInstance<Service>(), nullptr);
    auto fresh = Service::getInstance();
    // The local pointer still holds the destroyed instance, so the new object cannot reuse its
    // address and the comparison is meaningful.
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

TEST(MoEvent, CarriesAnOptionalPayload) {
    MoEvent none("loginComplete");
    EXPECT_FALSE(none.hasData());
    EXPECT_FALSE(none.bubbles());
    MoEvent with("mapUpdate", std::string("0,1"), true);
    EXPECT_EQ(with.dataAs<std::string>(), "0,1");
    // Asking for the wrong type gives null instead of throwing.
    EXPECT_EQ(with.dataIf<int>(), nullptr);
    EXPECT_TRUE(with.bubbles());
}

namespace {
struct Loader {
    void load() { CT::trace("加载失败", "main", 3, 1.5, true); }
};
} // namespace

TEST(CT, TraceTagsTheCallerAndJoinsValuesWithSpaces) {
    engine::LogCapture log;
    Loader().load();
    EXPECT_TRUE(log.contains("[Loader/load()] 加载失败 main 3 1.5 true")) << log.text();
    log.clear();
    CT::scan("lonely");
    EXPECT_TRUE(log.contains("[scan] lonely\n")) << log.text();
    // The switch is global, so it goes back on before the checks. It silences trace, while
    // scanFunc still writes.
    MkitSetting::traceMode = false;
    CT::trace("hidden");
    CT::scanFunc("flag", "fn");
    MkitSetting::traceMode = true;
    EXPECT_FALSE(log.contains("hidden"));
    EXPECT_TRUE(log.contains("[flag] fn"));
}
