// A challenge the server refuses because the target is protected, against the real server: the
// player is told, and the protection end the server names is kept, so the next challenge of the
// same player is refused at once, with the seconds left, and never sent.
#include "mkit/driver/ClockDriver.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;

namespace {

struct FightRefusal : ScreenWorld {
    void challenge(const std::shared_ptr<mygame::UserVo>& target) {
        mygame::FightEvent e(mygame::FightEvent::START_FIGHT, target);
        game->context()->eventDispatcher()->dispatchEvent(e);
        h.frames(1);
    }
    void dismiss() {
        auto yes = popped<mygame::YesView>();
        ASSERT_FALSE(yes.empty());
        h.advance(400);
        click(yes.back()->ui->btn_yes);
        h.advance(400);
    }
};

} // namespace

TEST_F(FightRefusal, AProtectedTargetsProtectionEndIsTakenFromTheRefusal) {
    servertest::Client rivalClient(srv.port());
    std::string rivalId =
        rivalClient.signUp("rival", srv.prefix())["user"]["user_id"].get<std::string>();
    logIn("hero");
    auto rival = users->getUserById(rivalId);
    ASSERT_TRUE(rival);
    ASSERT_EQ(rival->leftSafeCd(), 0); // unprotected as far as this client knows
    // Protected on the server for 300 seconds from now.
    const int now = mkit::ClockDriver::getInstance()->timestamp;
    const int until = now + 300;
    srv.setUser(rivalId, "safe_cd", until);

    const int cd = users->me()->cd;
    challenge(rival);
    settle();
    EXPECT_TRUE(popped<mygame::FightView>().empty());
    EXPECT_EQ(topMessage(), "发起挑战失败，该玩家正处于保护时间中。");
    EXPECT_EQ(rival->safeCd, until);
    EXPECT_EQ(users->me()->cd, cd); // a refused challenge costs no cool-down
    dismiss();

    // The next try is refused here, with the seconds the server gave.
    h.advance(1000);
    const int left = until - mkit::ClockDriver::getInstance()->timestamp;
    ASSERT_GT(left, 290);
    challenge(rival);
    EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
    EXPECT_EQ(topMessage(), "该玩家正处于保护时间中，剩余" + std::to_string(left) + "秒。");
    EXPECT_TRUE(popped<mygame::FightView>().empty());
}
