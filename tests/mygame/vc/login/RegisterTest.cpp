// The registration panel against the real server and its image site: every check of the form
// and the portrait, with the panel's own words, and nothing sent to the server until they pass.
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesView.h"
#include "tests/mygame/vc/login/LoginScreens.h"

#include <gtest/gtest.h>

using namespace screentest;
using namespace logintest;

namespace {

struct Registration : ::testing::Test {
    // Must stay declared before the game, which is built from it and, as members are destroyed in
    // reverse order, goes first.
    World world;
    Game game{world};
    // The form that submit() types into. The pointer keeps a closed form alive, so a test that
    // opens the form again has to look it up anew.
    std::shared_ptr<mygame::RegisterView> form;

    void SetUp() override {
        game.toLoginPanel();
        form = openRegistration(game);
        ASSERT_TRUE(form);
    }
    // Fills the form, submits it and waits until the panel in front says something final.
    std::string submit(const std::string& name, const std::string& img,
                       const std::string& password = "pw") {
        fillRegistration(game, *form, name, password, img);
        game.clickButton(form->ui->btn_register);
        answered(game);
        return game.topPanelText();
    }
    // Closes the message in front.
    void dismiss() { logintest::dismiss(game); }
    int users() {
        servertest::Client c(world.port);
        return static_cast<int>(c.call("user/getTopRank").size());
    }
};

} // namespace

TEST_F(Registration, EveryCheckOfThePortraitSaysWhatIsWrongAndSendsNothing) {
    EXPECT_EQ(form->ui->text_message->text(), "角色图片尺寸不得大于260*260");
    std::string upper = world.pics;
    // Only the case of the scheme changes; the address is otherwise that of the picture site, yet
    // the form is expected to call it foreign.
    upper.replace(0, 4, "HTTP");
    // Each picture breaks one rule. 261*10 is too wide by one pixel but has 2610 pixels, well over
    // the minimum. 19*21 gives 399, one short of 20*20 = 400, although one side is longer than 20:
    // the pixels are counted, not the sides.
    struct Case {
        std::string img, expect;
    } cases[] = {
        {world.picture("wide.png", png(261, 10)), "图片尺寸261*10超过了限制大小！"},
        {world.picture("small.png", png(19, 21)), "图片有效像素不足20*20！"},
        // Pixels of alpha 0x22 do not count, however many there are.
        {world.picture("faint.png", png(100, 100, 0x22)), "图片有效像素不足20*20！"},
        {world.picture("text.png", "this is no picture"), "图片读取失败,请检查图片地址_(:з」∠)_"},
        {world.pics + "test/missing.png", "图片读取失败,请检查图片地址_(:з」∠)_"},
        {upper + "players/hero01.png",
         "非法的图片来源,请使用 127.0.0.1:" + std::to_string(world.port) + " 论坛下的图片."},
        {"", "请填写完整的信息"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(submit("阿明", c.img), c.expect) << c.img;
        dismiss();
        EXPECT_TRUE(panel<mygame::RegisterView>()) << "the form stays open";
    }
    servertest::Client probe(world.port);
    EXPECT_LT(probe.call("user/login", {{"name", "阿明"}, {"password", "x"}})["s"].get<int>(), 0);
}

TEST_F(Registration, APortraitOfExactlyTheLimitRegistersAndADuplicateNameCanBeChanged) {
    auto img = world.picture("square.png", png(260, 260));
    EXPECT_EQ(submit("阿明", img), "阿明 注册完毕！请使用用户名和密码登陆游戏.");
    // OK closes the check panel and the form behind it.
    game.settle();
    auto check = common::PopCenter::getInstance()->panels().back();
    game.clickButton(std::dynamic_pointer_cast<mygame::YesView>(check)->ui->btn_yes);
    game.settle();
    EXPECT_FALSE(panel<mygame::RegisterView>());

    form = openRegistration(game);
    EXPECT_EQ(submit("阿明", world.picture("ok.png", png(20, 20))),
              "用户名 阿明 有重复,请重新填写.");
    dismiss();
    ASSERT_TRUE(panel<mygame::RegisterView>());
    // A second submit with another name starts a new check and succeeds.
    EXPECT_EQ(submit("阿明2", world.picture("ok.png", png(20, 20))),
              "阿明2 注册完毕！请使用用户名和密码登陆游戏.");
}

TEST_F(Registration, AnEmptyNamePasswordOrPictureIsRefusedAnEmptyDescriptionIsNot) {
    auto img = world.picture("fine.png", png(40, 40));
    // Each row leaves exactly one field empty and fills the others validly, so the refusal is due
    // to that field alone.
    struct Case {
        const char* what;
        std::string name, password, img;
    } empty[] = {
        {"name", "", "pw", img},
        {"password", "阿明", "", img},
        {"picture", "阿明", "pw", ""},
    };
    // Cleared once before the loop: the three refusals and the final success all run with an empty
    // description.
    game.typeInto(form->ui->text_info, "");
    for (const auto& c : empty) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(submit(c.name, c.img, c.password), "请填写完整的信息");
        dismiss();
        EXPECT_TRUE(panel<mygame::RegisterView>());
    }
    servertest::Client probe(world.port);
    // Asks the server directly, past the screens, whether the name can log in with this password;
    // a positive result code means yes.
    auto admitted = [&](const std::string& password) {
        return probe
                   .call("user/login",
                         {{"name", "阿明"}, {"password", engine::md5Hex(password)}})["s"]
                   .get<int>() > 0;
    };
    // These are the two passwords the refused rows used with this name, so neither attempt may
    // have created an account. The same question about "pw" is answered with yes after the real
    // registration below.
    EXPECT_FALSE(admitted("pw"));
    EXPECT_FALSE(admitted(""));
    // The description may stay empty.
    ASSERT_EQ(form->ui->text_info->text(), "");
    EXPECT_EQ(submit("阿明", img), "阿明 注册完毕！请使用用户名和密码登陆游戏.");
    EXPECT_TRUE(admitted("pw"));
}

// Follows the login panel's name field through a refused and then a successful registration, and
// finally logs in without typing the name.
TEST_F(Registration, TheLoginPanelHoldsTheNameJustRegisteredSoOnlyThePasswordIsTyped) {
    auto login = panel<mygame::LoginView>();
    ASSERT_TRUE(login);
    login->ui->text_username->setText("上一位玩家"); // as a remembered name would be
    // A refused registration leaves the login panel's name alone.
    servertest::Client(world.port).signUp("老玩家", world.pics);
    // The name was signed up just before by a separate client, so the server refuses it as a
    // duplicate.
    EXPECT_EQ(submit("老玩家", world.picture("ok.png", png(20, 20))),
              "用户名 老玩家 有重复,请重新填写.");
    dismiss();
    EXPECT_EQ(login->ui->text_username->text(), "上一位玩家");

    EXPECT_EQ(submit("新来的勇者", world.picture("ok.png", png(20, 20)), "pw7"),
              "新来的勇者 注册完毕！请使用用户名和密码登陆游戏.");
    game.settle();
    auto check = common::PopCenter::getInstance()->panels().back();
    game.clickButton(std::dynamic_pointer_cast<mygame::YesView>(check)->ui->btn_yes);
    game.settle();
    // Compares with the pointer taken at the start: it is the same login panel, back in front, not
    // a new one.
    ASSERT_EQ(common::PopCenter::getInstance()->panels().back(), login);
    EXPECT_EQ(login->ui->text_username->text(), "新来的勇者");

    game.typeInto(login->ui->text_password, "pw7");
    game.clickButton(login->ui->btn_login);
    // The user is null until the log-in succeeds, so the name below may be read only after this
    // wait.
    ASSERT_TRUE(game.runUntil([&] { return game.users()->me() != nullptr; }));
    EXPECT_EQ(game.users()->me()->name, "新来的勇者");
}

TEST_F(Registration, TheFormTakesTheKeyboardAtItsFirstFieldAndGivesItBackToTheLoginPanel) {
    auto login = panel<mygame::LoginView>();
    ASSERT_TRUE(login);
    // Typed at once, the name; Tab moves on to the password.
    game.h.typeText("新来的勇者");
    EXPECT_EQ(form->ui->text_username->text(), "新来的勇者");
    game.h.pressKey(9, 9);
    game.h.typeText("pw7");
    EXPECT_EQ(form->ui->text_password->text(), "pw7");
    EXPECT_EQ(login->ui->text_username->text(), "");
    // Cancelled with a name on the login panel, the keyboard is back on its password.
    login->ui->text_username->setText("上一位玩家");
    game.clickButton(form->ui->btn_cancel);
    game.settle();
    ASSERT_EQ(common::PopCenter::getInstance()->panels().back(), login);
    game.h.typeText("secret");
    EXPECT_EQ(login->ui->text_password->text(), "secret");
    EXPECT_EQ(login->ui->text_username->text(), "上一位玩家");
}
