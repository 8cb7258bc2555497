/*
 * Checks that an event's payload is optional and read back by its type, and that bubbling must be
 * asked for.
 */
#include "mkit/event/MoEvent.h"

#include <gtest/gtest.h>

using namespace mkit;

TEST(MoEvent, CarriesAnOptionalPayload) {
    MoEvent none("loginComplete");
    EXPECT_FALSE(none.hasData());
    EXPECT_FALSE(none.bubbles());
    MoEvent with("mapUpdate", std::string("0,1"), true);
    EXPECT_EQ(with.dataAs<std::string>(), "0,1");
    EXPECT_EQ(with.dataIf<int>(), nullptr);
    EXPECT_TRUE(with.bubbles());
}
