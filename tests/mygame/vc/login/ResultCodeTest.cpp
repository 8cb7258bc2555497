// The login and registration screens read the server's result code by the models' rule: `s` given
// as the number 1 or as the text "1" is a success on the screen as it is in the model. The client
// talks to the real server through a loopback relay that can write the result code of the login
// and registration replies as a text.
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesView.h"
#include "tests/mygame/vc/login/LoginScreens.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace screentest;
using namespace logintest;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

// Passes the game calls on to the server, cookies both ways; with `asText` the `s` of the login
// and registration replies goes back as the text of its number.
struct Relay {
    explicit Relay(int port) {
        front.route("POST", "/index.php?/", [this, port](const HttpTestRequest& r) {
            httplib::Client back("127.0.0.1", port);
            httplib::Headers headers;
            if (auto cookie = r.header("cookie"); !cookie.empty())
                headers.emplace("Cookie", cookie);
            auto res = back.Post(r.target, headers, r.body, r.header("content-type"));
            if (!res)
                return HttpTestResponse::text("", 502);
            std::string body = res->body;
            bool userCall = r.target.ends_with("user/login") || r.target.ends_with("user/register");
            if (asText && userCall) {
                auto reply = nlohmann::json::parse(body);
                reply["s"] = std::to_string(reply["s"].get<int>());
                body = reply.dump();
                ++rewritten;
            }
            auto out = HttpTestResponse::text(body, res->status);
            auto [from, to] = res->headers.equal_range("Set-Cookie");
            for (auto it = from; it != to; ++it)
                out.headers.push_back({"Set-Cookie", it->second});
            return out;
        });
    }
    testsupport::HttpTestServer front;
    std::atomic<bool> asText{false};
    std::atomic<int> rewritten{0};
};

} // namespace

TEST(ResultCode, ANumberOrATextOfOneRegistersAndLogsInOnTheScreensAsInTheModel) {
    for (bool asText : {false, true}) {
        SCOPED_TRACE(asText ? R"("s":"1")" : R"("s":1)");
        World world;
        Relay relay(world.port);
        relay.asText = asText;
        world.header = relay.front.url("/index.php?/");
        Game game(world);
        game.toLoginPanel();

        auto form = openRegistration(game);
        ASSERT_TRUE(form);
        fillRegistration(game, *form, "阿明", "pw", world.picture("me.png", png(40, 40)));
        game.clickButton(form->ui->btn_register);
        ASSERT_TRUE(answered(game));
        EXPECT_EQ(game.topPanelText(), "阿明 注册完毕！请使用用户名和密码登陆游戏.");
        game.settle();
        auto check = std::dynamic_pointer_cast<mygame::YesView>(
            common::PopCenter::getInstance()->panels().back());
        ASSERT_TRUE(check);
        game.clickButton(check->ui->btn_yes);
        game.settle();
        EXPECT_FALSE(panel<mygame::RegisterView>());

        // The model holds the session and the screen goes on to the ground with it.
        game.login("阿明", "pw");
        ASSERT_TRUE(game.users()->me());
        EXPECT_EQ(game.users()->me()->name, "阿明");
        game.h.advance(2000);
        EXPECT_FALSE(panel<mygame::LoginView>());
        EXPECT_EQ(game.panelCount(), 0u) << game.topPanelText();
        EXPECT_EQ(relay.rewritten, asText ? 2 : 0);
    }
}
