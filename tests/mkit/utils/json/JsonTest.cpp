/*
 * Checks the lenient reading of server records, where numbers may come as text and ids as numbers.
 */
#include "mkit/utils/json/Json.h"

#include <gtest/gtest.h>

TEST(Json, ServerRecordsReadNumbersFromTextsIdsFromNumbersAndSkipNulls) {
    using mkit::Json;
    nlohmann::json rec =
        Json::decode(R"({"level":"12","hp":"x","ad":7.0,"user_id":7,"info":null})");
    EXPECT_EQ(Json::toNumber(rec["level"]), 12);
    EXPECT_EQ(Json::toNumber(rec["hp"]), 0);
    // Hex text is not converted; like "x" it gives 0.
    EXPECT_EQ(Json::toNumber(nlohmann::json("0x1A")), 0);
    EXPECT_EQ(Json::toText(rec["user_id"]), "7");
    EXPECT_EQ(Json::toText(rec["ad"]), "7");
    // A null value and an absent key look the same to the caller.
    EXPECT_EQ(Json::member(rec, "info"), nullptr);
    EXPECT_EQ(Json::member(rec, "unknown"), nullptr);
    EXPECT_THROW(Json::decode("{bad"), mkit::JsonError);
}
