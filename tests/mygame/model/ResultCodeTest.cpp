// The client names the game server's result codes as the server does, with the same values.
#include "mygame/model/ResultCode.h"
#include "server/game/game_service.h"

#include <gtest/gtest.h>

// Client and server each declare their own constants, so a value changed on one side still
// compiles. This test is what ties the two sets together, and a new code is covered once it has a
// row here.
TEST(ResultCodes, TheClientsNamesHoldTheServersValues) {
    namespace c = mygame::code;
    namespace s = server::code;
    // The name serves only the failure message. Client comes before server in every row, in the
    // order of the two int members.
    struct Row {
        const char* name;
        int client, server;
    } rows[] = {{"ok", c::ok, s::ok},
                {"badRequest", c::badRequest, s::badRequest},
                {"monsterBeaten", c::monsterBeaten, s::monsterBeaten},
                {"targetLeft", c::targetLeft, s::targetLeft},
                {"targetProtected", c::targetProtected, s::targetProtected},
                {"nameTaken", c::nameTaken, s::nameTaken},
                {"wrongLogin", c::wrongLogin, s::wrongLogin},
                {"selfChallenge", c::selfChallenge, s::selfChallenge},
                {"notEnoughPoints", c::notEnoughPoints, s::notEnoughPoints},
                {"cannotLevelUp", c::cannotLevelUp, s::cannotLevelUp},
                {"notLoggedIn", c::notLoggedIn, s::notLoggedIn},
                {"badSite", c::badSite, s::badSite},
                {"siteTaken", c::siteTaken, s::siteTaken},
                {"notEnoughGold", c::notEnoughGold, s::notEnoughGold},
                {"coolingDown", c::coolingDown, s::coolingDown},
                {"unknownEndpoint", c::unknownEndpoint, s::unknownEndpoint},
                {"internal", c::internal, s::internal},
                {"busy", c::busy, s::busy}};
    // EXPECT lets the loop go on after a mismatch, so one run names every code that differs.
    for (const Row& r : rows)
        EXPECT_EQ(r.client, r.server) << r.name;
}
