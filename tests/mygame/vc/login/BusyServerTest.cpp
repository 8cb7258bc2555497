// A server too busy to hash one more password: the registration and the login panel say "try
// again" in the panel's own words (not "name taken" or "wrong password"), the form stays as typed,
// and the next try, once the server has room, gets in.
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/model/user/UserModel.h"
#include "tests/mygame/vc/login/LoginScreens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace screentest;
using namespace logintest;

namespace {

// Takes every hashing thread of the server and every place its client's address has in its queue,
// until freed. The jobs
// share their state with it, so they may still wake after it is gone.
struct BusyPool {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
        bool open = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    explicit BusyPool(server::WorkPool& pool) {
        auto hold = [st = state](server::WorkPool::Start) {
            std::unique_lock lock(st->m);
            ++st->started;
            st->cv.notify_all();
            st->cv.wait(lock, [&] { return st->open; });
        };
        // First every thread (the test server has the default number), then the queue.
        const int threads = server::HttpConfig{}.hashThreads;
        for (int i = 0; i < threads; ++i)
            EXPECT_EQ(pool.submit(hold), server::WorkPool::Submitted::Queued);
        {
            std::unique_lock lock(state->m);
            EXPECT_TRUE(state->cv.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return state->started == threads; }));
        }
        // The queue is shared out between client addresses: the game's is 127.0.0.1.
        while (pool.submit("127.0.0.1", hold) == server::WorkPool::Submitted::Queued) {
        }
    }
    ~BusyPool() {
        std::lock_guard lock(state->m);
        state->open = true;
        state->cv.notify_all();
    }
};

} // namespace

TEST(BusyServer, RegistrationAndLoginSayTryAgainAndTheNextTryGetsIn) {
    World world;
    Game game(world);
    game.toLoginPanel();
    auto form = openRegistration(game);
    ASSERT_TRUE(form);
    auto& ui = *form->ui;
    fillRegistration(game, *form, "小忙", "pw", world.picture("ok.png", png(40, 40)));
    {
        BusyPool busy(world.server->http().hashPool());
        game.clickButton(ui.btn_register);
        ASSERT_TRUE(answered(game));
        EXPECT_EQ(game.topPanelText(), mygame::PanelText::SERVER_BUSY);
        EXPECT_EQ(game.topPanelText(), "服务器繁忙，请稍后再试。");
    }
    dismiss(game);
    ASSERT_TRUE(panel<mygame::RegisterView>()) << "the form stays, as typed";
    EXPECT_EQ(ui.text_username->text(), "小忙");
    game.clickButton(ui.btn_register);
    ASSERT_TRUE(answered(game));
    EXPECT_EQ(game.topPanelText(), "小忙 注册完毕！请使用用户名和密码登陆游戏.");
    dismiss(game);
    if (auto f = panel<mygame::RegisterView>())
        f->showOut();
    game.settle();

    auto login = panel<mygame::LoginView>();
    ASSERT_TRUE(login);
    game.typeInto(login->ui->text_username, "小忙");
    game.typeInto(login->ui->text_password, "pw");
    {
        BusyPool busy(world.server->http().hashPool());
        game.clickButton(login->ui->btn_login);
        ASSERT_TRUE(answered(game));
        EXPECT_EQ(game.topPanelText(), "服务器繁忙，请稍后再试。")
            << "not 密码错误或用户名不存在!: the password is right";
    }
    dismiss(game);
    ASSERT_TRUE(panel<mygame::LoginView>()) << "the login panel stays usable";
    game.login("小忙", "pw");
    EXPECT_EQ(game.users()->me()->name, "小忙");
}
