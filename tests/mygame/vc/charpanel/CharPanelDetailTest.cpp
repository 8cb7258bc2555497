// The character panel's finer points against the real server: the level-up from exactly the
// needed experience on (its glow, the call, the sound), the cap, where the hints stand, and the
// portrait's margin in its box.
#include "common/view/tip/TextTip.h"
#include "engine/display/Filters.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::CharPanelView;

namespace {

struct CharPanelDetail : ScreenWorld {
    std::shared_ptr<CharPanelView> view;
    mygame::CharPanelUI& ui() { return *view->ui; }

    void openPanel() {
        view = open<CharPanelView>();
        h.frames(1);
    }
    void closePanel() {
        click(ui().btn_close);
        h.advance(400);
    }
    // Dismisses the topmost message panel with its OK button.
    void dismiss() {
        auto yes = popped<mygame::YesView>();
        ASSERT_FALSE(yes.empty());
        h.advance(400); // its fade-in
        click(yes.back()->ui->btn_yes);
        h.advance(400);
    }
    // Logs in again, to see what was written on the server.
    void logInAgain(const std::string& name) {
        users->login(name, "secret");
        settle();
    }
    // The glows on the level-up button.
    std::vector<std::shared_ptr<engine::GlowFilter>> glows() {
        std::vector<std::shared_ptr<engine::GlowFilter>> out;
        for (const auto& f : ui().btn_levelUp->filters())
            if (auto g = std::dynamic_pointer_cast<engine::GlowFilter>(f))
                out.push_back(g);
        return out;
    }
    void expectYellowGlow() {
        ASSERT_EQ(ui().btn_levelUp->filters().size(), 1u);
        auto g = glows();
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0]->color, 0xFFFF00u);
        EXPECT_EQ(g[0]->alpha, 1);
        EXPECT_EQ(g[0]->blurX, 6);
        EXPECT_EQ(g[0]->blurY, 6);
        EXPECT_EQ(g[0]->strength, 2);
        EXPECT_EQ(g[0]->quality, 1);
        EXPECT_FALSE(g[0]->inner);
        EXPECT_FALSE(g[0]->knockout);
    }
    std::shared_ptr<mkit::NetImg> portrait() {
        return std::dynamic_pointer_cast<mkit::NetImg>(ui().container_img->img());
    }
};

} // namespace

TEST_F(CharPanelDetail, LevelUpOpensAtExactlyTheNeededExperienceWithItsGlowAndSound) {
    logIn("hero");
    const std::string id = users->me()->user_id;
    ASSERT_EQ(users->me()->expLevelUp(), 50); // level 1 of the shipped table
    struct Case {
        int exp;
        bool open;
    } cases[] = {{49, false}, {50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("experience " + std::to_string(c.exp));
        played.clear();
        srv.setUser(id, "level", 1);
        srv.setUser(id, "exp", c.exp);
        logInAgain("hero");
        ASSERT_EQ(users->me()->exp, c.exp);
        openPanel();
        if (c.open)
            expectYellowGlow();
        else
            EXPECT_TRUE(ui().btn_levelUp->filters().empty());
        click(ui().btn_levelUp);
        if (c.open) {
            settle();
            h.frames(1);
            EXPECT_EQ(users->me()->level, 2);
            EXPECT_EQ(users->me()->exp, 0);
            EXPECT_EQ(ui().text_level->text(), "2");
            EXPECT_EQ(played["sound_levelUp"], 1);
            EXPECT_TRUE(ui().btn_levelUp->filters().empty()); // 0 of 120
            logInAgain("hero");
            EXPECT_EQ(users->me()->level, 2);
        } else {
            EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
            EXPECT_EQ(topMessage(), "经验值不足。");
            EXPECT_EQ(users->me()->level, 1);
            EXPECT_EQ(played["sound_levelUp"], 0);
            dismiss();
        }
        closePanel();
    }

    // At the top level nothing more is needed: the glow is on, and the button says so.
    played.clear();
    srv.setUser(id, "level", 30);
    srv.setUser(id, "exp", 0);
    logInAgain("hero");
    ASSERT_EQ(users->me()->expLevelUp(), 0);
    openPanel();
    expectYellowGlow();
    click(ui().btn_levelUp);
    EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
    EXPECT_EQ(topMessage(), "已达等级上限了...");
    EXPECT_EQ(users->me()->level, 30);
    EXPECT_EQ(played["sound_levelUp"], 0);
}

TEST_F(CharPanelDetail, AttributeHintsStandLeftOfThePointerAndFollowItTheSaveHintBesideItsButton) {
    logIn("hero");
    openPanel();
    auto tip = mkit::SPP::get<common::TextTip>();
    struct Hint {
        std::shared_ptr<engine::DisplayObject> target;
        const char* text;
    } icons[] = {
        {ui().img_ad, "影响物理伤害"},
        {ui().img_ap, "影响法术伤害"},
        {ui().img_def, "影响防御和生命值"},
        {ui().img_dex, "影响物理暴击率和法术浮动率"},
        {ui().img_hp, "生命值,受防御和少量敏捷影响"},
    };
    for (const auto& hint : icons) {
        SCOPED_TRACE(hint.text);
        ASSERT_TRUE(hint.target);
        auto at = engine::headless::Harness::centreOf(*hint.target);
        h.mouseMove(at.x, at.y);
        h.frames(1);
        ASSERT_TRUE(tip->stage());
        EXPECT_EQ(tip->textField()->text(), hint.text);
        const double w = tip->tipWidth(), th = tip->tipHeight();
        // Its right edge 10 pixels left of the pointer, its middle at the pointer's height.
        EXPECT_DOUBLE_EQ(tip->x(), at.x - w - 10);
        EXPECT_DOUBLE_EQ(tip->y(), at.y - th / 2);
        // It follows the pointer across the icon.
        for (auto [dx, dy] : {std::pair{3.0, 2.0}, std::pair{-4.0, -3.0}}) {
            h.mouseMove(at.x + dx, at.y + dy);
            h.frames(1);
            EXPECT_DOUBLE_EQ(tip->x(), at.x + dx - w - 10);
            EXPECT_DOUBLE_EQ(tip->y(), at.y + dy - th / 2);
        }
        h.mouseMove(1, 1);
        h.frames(1);
        EXPECT_FALSE(tip->stage());
    }

    // The save hint: 10 pixels right of the button, their middles level, and it stays there
    // while the pointer moves over the button.
    auto button = ui().btn_addPoint;
    auto box = button->getBounds(h.stage().get());
    auto at = engine::headless::Harness::centreOf(*button);
    h.mouseMove(at.x, at.y);
    h.frames(1);
    ASSERT_TRUE(tip->stage());
    EXPECT_EQ(tip->textField()->text(), "保存当前的加点");
    auto origin = button->localToGlobal({0, 0});
    const double wantX = origin.x + button->width() + 10;
    const double wantY = origin.y + (button->height() - tip->tipHeight()) / 2;
    EXPECT_DOUBLE_EQ(tip->x(), wantX);
    EXPECT_DOUBLE_EQ(tip->y(), wantY);
    EXPECT_GT(tip->x(), box.x + box.width);
    h.mouseMove(at.x + 5, at.y + 2);
    h.frames(1);
    EXPECT_TRUE(tip->stage());
    EXPECT_DOUBLE_EQ(tip->x(), wantX);
    EXPECT_DOUBLE_EQ(tip->y(), wantY);
}

TEST_F(CharPanelDetail, ThePortraitIsFittedAndCentredThreePixelsInsideItsBox) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"small", 20, 10}, {"wide", 600, 60}, {"tall", 60, 600}};
    for (const auto& c : cases)
        servertest::writeFile(srv.pics() / "players" / (std::string(c.name) + ".png"),
                              servertest::makePng(c.w, c.h));
    double boxW = 0, boxH = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string("p_") + c.name;
        users->regist(name, "secret", srv.prefix() + "players/" + c.name + ".png", "");
        settle();
        users->login(name, "secret");
        settle();
        ASSERT_TRUE(users->me());
        ASSERT_EQ(users->me()->name, name);
        openPanel();
        ASSERT_TRUE(h.loop().waitUntil([&] { return portrait() && portrait()->loaded(); }));
        h.frames(1);
        auto img = portrait();
        if (boxW == 0) { // the small picture leaves the box as the skin made it
            boxW = ui().container_img->width();
            boxH = ui().container_img->height();
            ASSERT_GT(boxW, 40);
            ASSERT_GT(boxH, 40);
        }
        // Scaled down, never up, to fit 3 pixels inside every side, keeping its shape; centred.
        double k = std::min({1.0, (boxW - 6) / c.w, (boxH - 6) / c.h});
        EXPECT_NEAR(img->width(), c.w * k, 1e-6);
        EXPECT_NEAR(img->height(), c.h * k, 1e-6);
        EXPECT_NEAR(img->x(), boxW / 2 - c.w * k / 2, 1e-6);
        EXPECT_NEAR(img->y(), boxH / 2 - c.h * k / 2, 1e-6);
        EXPECT_GE(img->x(), 3 - 1e-6);
        EXPECT_GE(img->y(), 3 - 1e-6);
        closePanel();
    }
}
