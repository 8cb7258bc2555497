// The ground against the real server: dragging within the picture, walking to a clicked point,
// Esc in position mode, entering a neighbouring site, the creation question's gold check, the
// 300 ms press rule and a portrait that does not load.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "common/view/mouse/CursorDriver.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/util/Md5.h"
#include "mkit/event/MoEvent.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/ground/view/MapButton.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace screentest;

namespace {

struct Ground : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;

    // A player registered and moved over HTTP, then logged in through the client.
    void enter(const std::string& name, const std::string& site = "0,0",
               const std::string& portrait = "") {
        servertest::Client c(world.port);
        ASSERT_GT(c.call("user/register",
                         {{"name", name},
                          {"password", engine::md5Hex("pw")},
                          {"img", portrait.empty() ? world.pics + "players/hero03.png" : portrait},
                          {"info", "<b>不是粗体</b>"}})["s"]
                      .get<int>(),
                  0);
        if (site != "0,0") {
            c.call("user/login", {{"name", name}, {"password", engine::md5Hex("pw")}});
            ASSERT_GT(c.call("user/moveSite", {{"site", site}})["s"].get<int>(), 0);
        }
        game = std::make_unique<Game>(world);
        game->login(name, "pw");
    }
    std::shared_ptr<mygame::GroundView> ground() const { return shownGround(); }
    std::shared_ptr<mygame::CharacterView> character(const std::string& id) const {
        return characterOn(id);
    }
    std::shared_ptr<mygame::ControllerView> controller() const {
        for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
            if (auto v = std::dynamic_pointer_cast<mygame::ControllerView>(c))
                return v;
        return nullptr;
    }
    template <class V> std::shared_ptr<V> top() const {
        auto& panels = common::PopCenter::getInstance()->panels();
        return panels.empty() ? nullptr : std::dynamic_pointer_cast<V>(panels.back());
    }
    // A point of the stage over the picture where nothing stands.
    engine::Point emptySpot() const {
        auto g = ground();
        for (double y = 20; y < 580; y += 15)
            for (double x = 20; x < 880; x += 15) {
                auto hit = game->h.stage()->objectUnderPoint(x, y);
                if (hit && (hit == g->bg || hit == g->bg->loaderContent() || hit == g->bgContainer))
                    return {x, y};
            }
        return {450, 300};
    }
    // A point of an opaque pixel of the character's portrait that no other character, edge button
    // or window covers; none when the whole portrait is hidden or out of view.
    std::optional<engine::Point> visibleSpot(const mygame::CharacterView& v) const {
        auto g = ground();
        auto stage = game->h.stage();
        auto data = v.bitmap ? v.bitmap->bitmapData() : nullptr;
        if (!data)
            return std::nullopt;
        auto& kids = g->charContainer->children();
        auto self = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == &v; });
        auto covered = [&](engine::Point p) {
            for (auto it = std::next(self); it != kids.end(); ++it)
                if ((*it)->hitTestPoint(p.x, p.y, true))
                    return true;
            for (auto& b : g->btnContainer->children())
                if (b->getBounds(stage.get()).contains(p.x, p.y))
                    return true;
            for (auto& w : common::AppLayer::app()->LAYER_MENU->children())
                if (w->visible() && w->getBounds(stage.get()).contains(p.x, p.y))
                    return true;
            return false;
        };
        for (int py = data->height() / 3; py < data->height(); py += 4)
            for (int px = data->width() / 4; px < data->width(); px += 4) {
                if ((data->getPixel32(px, py) >> 24) < 200)
                    continue;
                auto p = v.bitmap->localToGlobal({px + 0.5, py + 0.5});
                if (p.x > 5 && p.y > 5 && p.x < 895 && p.y < 595 && !covered(p))
                    return p;
            }
        return std::nullopt;
    }
    // The characters of the site that show some pixels (only monsters, or every one), each with
    // such a point.
    std::vector<std::pair<std::shared_ptr<mygame::CharacterView>, engine::Point>>
    visibleCharacters(bool monstersOnly) const {
        std::vector<std::pair<std::shared_ptr<mygame::CharacterView>, engine::Point>> out;
        for (auto& c : ground()->charContainer->children())
            if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
                v && (!monstersOnly || v->user->type == mygame::UserVo::TYPE_NPC))
                if (auto at = visibleSpot(*v))
                    out.emplace_back(v, *at);
        return out;
    }
    bool tipShownFor(const mygame::CharacterView& v) const {
        return common::TipDriver::getInstance()->isOnTip(&v);
    }
};

} // namespace

TEST_F(Ground, DraggingKeepsTheStageCentreOnThePicture) {
    enter("拖拽者");
    auto g = ground();
    double W = g->bg->width(), H = g->bg->height();
    ASSERT_GT(W, 0);
    EXPECT_DOUBLE_EQ(g->x(), (900 - W) / 2);
    EXPECT_DOUBLE_EQ(g->y(), (600 - H) / 2);
    auto from = emptySpot();
    game->h.drag(from, {from.x + 3000, from.y + 3000}, 6);
    EXPECT_DOUBLE_EQ(g->x(), 450);
    EXPECT_DOUBLE_EQ(g->y(), 300);
    from = emptySpot();
    game->h.drag(from, {from.x - 5000, from.y - 5000}, 6);
    EXPECT_DOUBLE_EQ(g->x(), 450 - W);
    EXPECT_DOUBLE_EQ(g->y(), 300 - H);
    // After the release the ground no longer follows the mouse.
    game->h.mouseMove(100, 100);
    EXPECT_DOUBLE_EQ(g->x(), 450 - W);
}

TEST_F(Ground, TheMoveButtonWalksToTheClickedPointAndEscLeavesTheModeWithoutSending) {
    enter("行者");
    auto me = game->users()->me();
    auto view = character(me->user_id);
    ASSERT_TRUE(view);
    auto g = ground();
    auto& cursors = *common::CursorDriver::getInstance();

    game->clickButton(controller()->ui->btn_move);
    EXPECT_TRUE(cursors.registered(g.get()));
    EXPECT_FALSE(g->charContainer->mouseChildren());
    game->h.pressKey(27);
    EXPECT_FALSE(cursors.registered(g.get()));
    EXPECT_TRUE(g->charContainer->mouseChildren());
    auto before = me->position();

    game->clickButton(controller()->ui->btn_move);
    auto spot = emptySpot();
    auto local = g->bgContainer->globalToLocal(spot);
    game->h.click(spot.x, spot.y);
    EXPECT_FALSE(cursors.registered(g.get()));
    ASSERT_TRUE(game->runUntil([&] { return me->position() != before; }, 3000));
    EXPECT_EQ(me->x, int(std::floor(local.x)) - 130);
    EXPECT_EQ(me->y, int(std::floor(local.y)) - 260);
    // The view is there at once, its picture glides for a second.
    EXPECT_DOUBLE_EQ(view->x(), me->x);
    EXPECT_DOUBLE_EQ(view->y(), me->y);
    EXPECT_NE(view->bitmap->x(), 0);
    game->h.advance(1100);
    EXPECT_DOUBLE_EQ(view->bitmap->x(), 0);
    EXPECT_DOUBLE_EQ(view->bitmap->y(), 0);
}

TEST_F(Ground, AnEdgeButtonWithAMapEntersTheNeighbouringSite) {
    enter("旅人");
    auto g = ground();
    auto right = std::dynamic_pointer_cast<mygame::MapButton>(g->btnContainer->getChildAt(3));
    ASSERT_TRUE(right && right->mapVo);
    EXPECT_EQ(right->targetSite, "1,0");
    EXPECT_EQ(right->text_mapName->text(), "幽暗森林");
    game->clickButton(right);
    game->settle();
    auto ask = top<mygame::YesNoView>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->ui->text_content->text(), "是否进入地图：1,0");
    game->clickButton(ask->ui->btn_yes);
    ASSERT_TRUE(game->runUntil([&] { return game->maps()->curMap()->site() == "1,0"; }));
    ASSERT_TRUE(game->runUntil([&] {
        return ground()->mapVo->site() == "1,0" && ground()->btnContainer->numChildren() == 4;
    }));
    // The whole view is rebuilt around the new site.
    EXPECT_NE(ground()->btnContainer, nullptr);
    EXPECT_TRUE(character(game->users()->me()->user_id));
}

TEST_F(Ground, TheCreationQuestionAsksWithExactlyEnoughGoldAndNotWithOneLess) {
    enter("建造者", "1,0");
    auto g = ground();
    auto up = std::dynamic_pointer_cast<mygame::MapButton>(g->btnContainer->getChildAt(1));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->targetSite, "1,-1");
    ASSERT_FALSE(up->mapVo);
    int cost = 10; // the server's cost, set at login
    auto me = game->users()->me();
    me->mapPoint = cost - 1;
    game->clickButton(up);
    game->settle();
    auto notice = top<mygame::YesView>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->ui->text_content->text(), "需要消耗 10 金币，金币数量不足。");
    game->clickButton(notice->ui->btn_yes);
    game->settle();

    me->mapPoint = cost;
    game->clickButton(up);
    game->settle();
    auto ask = top<mygame::YesNoView>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->ui->text_content->text(), "需要消耗 10 金币，是否创建地图: 1,-1");
    std::string site;
    engine::EventDispatcher::Listener l(
        [&](engine::Event& e) { site = static_cast<mkit::MoEvent&>(e).dataAs<std::string>(); });
    game->module()->context()->eventDispatcher()->addEventListener("startCreateMap", l);
    game->clickButton(ask->ui->btn_yes);
    EXPECT_EQ(site, "1,-1");
}

TEST_F(Ground, APressLongerThan300MsIsADragNotAClick) {
    enter("挑战者");
    auto g = ground();
    std::shared_ptr<mygame::CharacterView> monster;
    for (auto& c : g->charContainer->children())
        if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c); v && v->user->type == "2")
            monster = v;
    ASSERT_TRUE(monster);
    // A point of the portrait that takes the mouse.
    auto& h = game->h;
    auto at = engine::headless::Harness::centreOf(*monster);
    auto b = monster->getBounds(h.stage().get());
    for (double y = b.y + 2; y < b.bottom(); y += 3)
        for (double x = b.x + 2; x < b.right(); x += 3) {
            h.mouseMove(x, y);
            h.mouseMove(x + 1, y);
            if (h.stage()->objectUnderPoint(x + 1, y) == monster) {
                at = {x, y};
                y = b.bottom();
                break;
            }
        }
    h.mouseMove(0, 0);
    h.mouseMove(at.x, at.y);
    h.mouseMove(at.x + 1, at.y);
    h.mouseDown(at.x + 1, at.y);
    h.advance(350);
    h.mouseUp(at.x + 1, at.y);
    game->settle();
    EXPECT_FALSE(common::TipDriver::getInstance()->isOnTip(monster.get()) &&
                 common::PopCenter::getInstance()->panels().size() > 0);
    EXPECT_TRUE(common::PopCenter::getInstance()->panels().empty());
    EXPECT_TRUE(g->charContainer->mouseChildren()); // the characters listen again

    // A short press is a click: the tip the pointer brought is showing, so it asks at once.
    h.click(at.x + 1, at.y);
    EXPECT_TRUE(common::TipDriver::getInstance()->isOnTip(monster.get()));
    game->settle();
    auto ask = top<mygame::YesNoView>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->ui->text_title->text(), "挑战");
    EXPECT_EQ(ask->ui->text_content->text(), "你确定要挑战 NPC " + monster->user->name + "[LV:" +
                                                 std::to_string(monster->user->level) + "]  吗?");
}

TEST_F(Ground, APortraitThatDoesNotLoadShowsTheErrorMarkAndTheRestWorks) {
    // The server takes any address of its picture site; this one serves no picture.
    world.picture("broken.png", "not a picture");
    enter("破图", "0,0", world.pics + "test/broken.png");
    ASSERT_TRUE(game->runUntil([&] {
        auto v = character(game->users()->me()->user_id);
        return v && v->errorMark;
    }));
    EXPECT_GE(ground()->charContainer->numChildren(), 2);
    EXPECT_EQ(ground()->btnContainer->numChildren(), 4);
}

TEST_F(Ground, APointerThatJumpsOntoACharacterShowsItsTipAndATapAsksAtOnce) {
    enter("点触者");
    auto monsters = visibleCharacters(true);
    ASSERT_FALSE(monsters.empty());
    auto& h = game->h;
    auto sky = emptySpot();
    struct Case {
        const char* how;
        bool moveFirst; // a mouse's flick; a touch tap presses where the pointer was not
    } cases[] = {{"a jump, then a click", true}, {"a tap", false}};
    for (auto& c : cases)
        for (auto& [monster, at] : monsters) {
            SCOPED_TRACE(std::string(c.how) + " on " + monster->user->name);
            for (int i = 0; i < 5; ++i) // the pointer rests on the empty picture
                h.mouseMove(sky.x + i, sky.y);
            ASSERT_FALSE(tipShownFor(*monster));
            if (c.moveFirst) {
                h.mouseMove(at.x, at.y);
                EXPECT_TRUE(tipShownFor(*monster));
                EXPECT_FALSE(monster->filters().empty()); // the red glow
            }
            h.stage()->injectMouseDown(at.x, at.y);
            EXPECT_TRUE(tipShownFor(*monster));
            h.stage()->injectMouseUp(at.x, at.y);
            game->settle();
            auto ask = top<mygame::YesNoView>();
            ASSERT_TRUE(ask);
            EXPECT_EQ(ask->ui->text_title->text(), "挑战");
            common::PopCenter::getInstance()->closeAll(true);
            game->settle();
        }
}

TEST_F(Ground, CharactersComeUnderThePointerOneAfterAnotherEachWithItsTip) {
    // Two more players stand in view of the centred picture, side by side.
    for (auto [name, x] : {std::pair{"甲", 560}, {"乙", 860}}) {
        servertest::Client other(world.port);
        auto id = other.signUp(name, world.pics)["user"]["user_id"].get<std::string>();
        world.setUser(id, "pos_x", x);
        world.setUser(id, "pos_y", 420);
    }
    enter("巡视者");
    auto monsters = visibleCharacters(false);
    ASSERT_GE(monsters.size(), 2u);
    auto& h = game->h;
    auto sky = emptySpot();
    h.mouseMove(sky.x, sky.y);
    // Straight from one to the next, twice round, and back to the sky in between once.
    for (int round = 0; round < 2; ++round) {
        for (auto& [monster, at] : monsters) {
            SCOPED_TRACE(monster->user->name + " in round " + std::to_string(round));
            h.mouseMove(at.x, at.y);
            EXPECT_TRUE(tipShownFor(*monster));
            for (auto& [other, _] : monsters)
                EXPECT_EQ(other->filters().empty(), other != monster) << other->user->name;
        }
        h.mouseMove(sky.x, sky.y);
        for (auto& [monster, _] : monsters) {
            EXPECT_FALSE(tipShownFor(*monster)) << monster->user->name;
            EXPECT_TRUE(monster->filters().empty()) << monster->user->name;
        }
    }
}

TEST_F(Ground, AResizedWindowShowsTheThemesDarkWhereNoPictureLies) {
    enter("观窗者");
    auto g = ground();
    auto stage = game->h.stage();
    // Dragged as far as it goes right and down: the picture's top-left corner at the centre.
    auto from = emptySpot();
    game->h.drag(from, {from.x + 3000, from.y + 3000}, 6);
    ASSERT_EQ(g->x(), 450);
    ASSERT_EQ(g->y(), 300);
    stage->resize(1200, 780);
    game->h.frames(2);
    // The ground keeps its place (it does not follow resizes) and the centre stays on it.
    EXPECT_EQ(g->x(), 450);
    EXPECT_EQ(g->y(), 300);
    EXPECT_TRUE(g->bg->getBounds(stage.get()).contains(600, 390));
    // Left of the picture and above it, between the windows, the backdrop shows.
    for (auto p : {engine::Point{200, 150}, engine::Point{420, 500}, engine::Point{900, 200}})
        EXPECT_EQ(stage->backBuffer()->getPixel32(static_cast<int>(p.x), static_cast<int>(p.y)),
                  0xff120d18u)
            << p.x << "," << p.y;
    // Dragged to the corner again and shrunk: the ground moves only as far as keeps the new
    // centre on the picture's corner.
    from = emptySpot();
    game->h.drag(from, {from.x + 3000, from.y + 3000}, 6);
    ASSERT_EQ(g->x(), 600);
    ASSERT_EQ(g->y(), 390);
    stage->resize(900, 600);
    EXPECT_EQ(g->x(), 450);
    EXPECT_EQ(g->y(), 300);
    stage->resize(1000, 650);
    EXPECT_EQ(g->x(), 450);
    EXPECT_EQ(g->y(), 300);
}
