// The world map against the real server's world: a block per known site around site 0,0, the
// here-mark on the current site (also after moving), the count, the tips, and the fit of a wide
// world.
#include "engine/display/Sprite.h"
#include "mygame/vc/events/ControlPanelOpeners.h"
#include "mygame/vc/worldmap/view/MapBlock.h"
#include "mygame/vc/worldmap/view/MapTip.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::MapBlock;
using mygame::WorldMapView;

namespace {

struct WorldMap : ScreenWorld {
    std::shared_ptr<WorldMapView> view;
    std::shared_ptr<engine::DisplayContainer> drawing() {
        return std::dynamic_pointer_cast<engine::DisplayContainer>(
            view->ui->container_map->getChildByName("drawing"));
    }
    std::shared_ptr<MapBlock> block(const std::string& site) {
        return std::dynamic_pointer_cast<MapBlock>(drawing()->getChildByName("block_" + site));
    }
    // The block's centre in the drawing.
    engine::Point centre(const std::string& site) {
        auto b = block(site);
        // Measured on its look: the here-mark reaches beyond it.
        return {b->x() + b->ui->width() / 2, b->y() + b->ui->height() / 2};
    }
    std::vector<std::string> marked() {
        std::vector<std::string> out;
        for (int i = 0; i < drawing()->numChildren(); ++i) {
            auto b = std::dynamic_pointer_cast<MapBlock>(drawing()->getChildAt(i));
            if (b && b->getChildByName("here"))
                out.push_back(b->vo->site());
        }
        return out;
    }
    void reopen() {
        if (view) {
            click(view->ui->btn_yes);
            h.advance(400);
            ASSERT_TRUE(view->gone());
        }
        // The way the control bar opens it.
        game->context()->injector()->get<mygame::ControlPanelOpeners>()->worldMap();
        h.advance(400);
        auto shown = popped<WorldMapView>();
        ASSERT_EQ(shown.size(), 1u);
        view = shown.back();
    }
};

} // namespace

TEST_F(WorldMap, BlocksAroundTheCentreWithTheMarkOnTheCurrentSiteAndTips) {
    logIn("walker");
    ASSERT_EQ(maps->getMapNum(), 8u);
    reopen();
    EXPECT_EQ(view->ui->text_total->text(), "共 8 张地图");
    EXPECT_EQ(drawing()->numChildren(), 8);
    // Site 0,0 at the area's centre, 33 pixels per site, y downwards; the world fits unscaled.
    double w = view->ui->container_map->width(), h0 = view->ui->container_map->height();
    EXPECT_DOUBLE_EQ(drawing()->x(), w / 2);
    EXPECT_DOUBLE_EQ(drawing()->y(), h0 / 2);
    EXPECT_DOUBLE_EQ(drawing()->scaleX(), 1);
    EXPECT_NEAR(centre("0,0").x, 0, 1e-9);
    EXPECT_NEAR(centre("0,0").y, 0, 1e-9);
    EXPECT_NEAR(centre("2,0").x, 66, 1e-9);
    EXPECT_NEAR(centre("-1,-1").x, -33, 1e-9);
    EXPECT_NEAR(centre("-1,-1").y, -33, 1e-9);
    EXPECT_NEAR(centre("0,1").y, 33, 1e-9);
    EXPECT_EQ(marked(), std::vector<std::string>{"0,0"});
    // The mark's origin on the block's centre, half a pixel left and one pixel up.
    auto look = block("0,0")->ui;
    auto here = block("0,0")->getChildByName("here");
    EXPECT_DOUBLE_EQ(here->x(), look->width() / 2 - 0.5);
    EXPECT_DOUBLE_EQ(here->y(), look->height() / 2 - 1);

    // The tip of a block: its site as stored, its name, its description as typed.
    h.hoverObject(block("-1,-1"));
    h.frames(1);
    auto tip = mkit::SPP::get<mygame::MapTip>();
    ASSERT_TRUE(tip->ui());
    EXPECT_TRUE(tip->stage());
    EXPECT_EQ(tip->ui()->text_site->text(), "SITE:-1,-1");
    EXPECT_EQ(tip->ui()->text_name->text(), "霜雪峰");
    EXPECT_EQ(tip->ui()->text_info->text(), maps->getMap("-1,-1")->info);
    h.mouseMove(1, 1);
    h.frames(1);
    EXPECT_FALSE(tip->stage());

    // After a move the mark is on the new site; a far site narrows the world to the area.
    users->moveSite("1,0");
    settle();
    ASSERT_EQ(maps->curMap()->site(), "1,0");
    auto far = std::make_shared<mygame::MapVo>();
    far->setSite("-40,2");
    far->name = "边境";
    far->info = "<远方> & 更远";
    maps->addMap(far);
    reopen();
    EXPECT_EQ(view->ui->text_total->text(), "共 9 张地图");
    EXPECT_EQ(marked(), std::vector<std::string>{"1,0"});
    EXPECT_LT(drawing()->scaleX(), 1);
    EXPECT_NEAR(drawing()->width(), w, 1e-6);
    EXPECT_DOUBLE_EQ(drawing()->x(), w / 2);
    h.hoverObject(block("-40,2"));
    h.frames(1);
    EXPECT_EQ(tip->ui()->text_info->text(), "<远方> & 更远");
}

TEST_F(WorldMap, ABlockThatLeavesUnderThePointerTakesItsTipAlong) {
    logIn("walker");
    reopen();
    h.hoverObject(block("0,1"));
    h.frames(1);
    auto tip = mkit::SPP::get<mygame::MapTip>();
    ASSERT_TRUE(tip->stage());
    // The panel goes while the pointer rests on the block: no roll-out comes first.
    common::PopCenter::getInstance()->closeAll(true);
    view.reset();
    h.frames(1);
    EXPECT_FALSE(tip->stage());
    double x = tip->x(), y = tip->y();
    h.mouseMove(600, 500);
    EXPECT_EQ(tip->x(), x);
    EXPECT_EQ(tip->y(), y);
}

TEST_F(WorldMap, TheTipShowsADescriptionWithRealMarkupAsTyped) {
    // Another player made a map whose description holds a bold tag and character references.
    const std::string markup = "<b>粗体</b> &amp; &lt;i&gt; 1<2 & 3>0";
    servertest::Client maker(srv.port());
    auto r = maker.signUp("maker", srv.prefix());
    srv.setUser(r["user"]["user_id"].get<std::string>(), "site_x", 2);
    ASSERT_GT(maker
                  .call("map/add", {{"name", "<b>名</b>"},
                                    {"site", "3,0"},
                                    {"info", markup},
                                    {"img", srv.prefix() + "players/hero01.png"},
                                    {"bgm", "0"}})["s"]
                  .get<int>(),
              0);
    logIn("reader");
    reopen();
    ASSERT_TRUE(block("3,0"));
    h.hoverObject(block("3,0"));
    h.frames(1);
    auto tip = mkit::SPP::get<mygame::MapTip>();
    ASSERT_TRUE(tip->stage());
    EXPECT_EQ(tip->ui()->text_site->text(), "SITE:3,0");
    EXPECT_EQ(tip->ui()->text_name->text(), "<b>名</b>");
    EXPECT_EQ(tip->ui()->text_info->text(), markup);
    h.mouseMove(1, 1);
    h.frames(1);
}
