// Pictures of the five pop-up screens at 900 x 600, drawn by the headless backend over the town's
// map at the game's interface scale, against the real server with the shipped pictures. Runs only
// when VARNOK_SCREENS_DIR names the folder to write them to (the committed docs/screens/ are taken
// in the real window by tools/tour/shoot.sh).
#include "mkit/MkitSetting.h"
#include "mkit/display/NetBitImg.h"
#include "myapp/AppShell.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "mygame/vc/toprank/view/TopRankView.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;

namespace {

// The base class builds the world, and this fixture adds its own steps around that. The interface
// scale and the shipped pictures have to be in place before ScreenWorld::SetUp creates the game,
// while the town's map goes on afterwards, beneath the layers that the base has added.
struct ScreenShots : ScreenWorld {
    std::string dir;
    std::shared_ptr<mkit::NetBitImg> ground;

    void SetUp() override {
        const char* d = std::getenv("VARNOK_SCREENS_DIR");
        // Skipping here leaves ScreenWorld::SetUp uncalled. TearDown still runs after a skip, and
        // the base version returns early because game is null.
        if (!d)
            GTEST_SKIP() << "VARNOK_SCREENS_DIR is not set";
        dir = d;
        // Sized as the shell sizes every window.
        mkit::MkitSetting::UIScale = myapp::AppShell::UI_SCALE;
        // ScreenServer's constructor has already written players/hero01.png into this folder.
        // Without overwrite_existing, the copy would fail on a shipped picture of the same name.
        std::filesystem::copy(servertest::sourceDir() / "server" / "pics", srv.pics(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        ScreenWorld::SetUp();
        ground = engine::make<mkit::NetBitImg>(srv.prefix() + "maps/town.jpg");
        // Index 0 puts the map under the modules, the panel layer and the tip layer, so the
        // pop-ups are drawn over it.
        layer->addChildAt(ground, 0);
        ASSERT_TRUE(h.loop().waitUntil([this] { return ground->loaded(); }));
    }
    void TearDown() override {
        ScreenWorld::TearDown();
        mkit::MkitSetting::UIScale = 1;
    }
    // Waits for the pictures in flight, then writes the stage.
    void shot(
        const std::string& name, const std::function<bool()>& ready = [] { return true; }) {
        // A failed assertion returns from shot() only: the picture is not written, but the test
        // body carries on with the next screen.
        ASSERT_TRUE(h.loop().waitUntil(ready));
        h.frames(2);
        h.screenshot(dir + "/" + name + ".png");
    }
    // popped() lists panels lowest first, so the last one is the topmost. The result is null when
    // no such panel is open, hence the assertions after the calls.
    template <class V> std::shared_ptr<V> top() {
        auto v = popped<V>();
        return v.empty() ? nullptr : v.back();
    }
};

// False for a missing box, for a box with no network picture yet and for a picture still loading,
// so it can be polled from the moment a panel opens.
bool loadedImg(const std::shared_ptr<mkit::MoImgContainer>& box) {
    auto img = box ? std::dynamic_pointer_cast<mkit::NetImg>(box->img()) : nullptr;
    return img && img->loaded();
}

} // namespace

// The screens are taken one after another in a single session. Each panel is closed and given 400
// ms to fade before the next one opens, so that no picture shows two of them.
TEST_F(ScreenShots, EveryScreen) {
    servertest::Client rivalClient(srv.port());
    rivalClient.call("user/register", {{"name", "暗影刺客"},
                                       {"password", "5f933566e6a228758725650790720349"},
                                       {"img", srv.prefix() + "players/hero07.png"},
                                       {"info", "来去无踪"}});
    // These are the steps of logIn(), written out because that helper fixes the portrait and the
    // introduction.
    users->regist("晨星", "secret", srv.prefix() + "players/hero03.png", "晨风小镇的守护者。");
    settle();
    users->login("晨星", "secret");
    settle();
    maps->getDataFromServer();
    settle();
    ASSERT_TRUE(users->me());

    // Fight: two turns in, the numbers in the air; then the end.
    std::shared_ptr<mygame::UserVo> foe;
    // The loop has no break, so the last NPC in the dictionary's order becomes the foe.
    for (const auto& [id, u] : users->userDic())
        if (u->type == mygame::UserVo::TYPE_NPC)
            foe = u;
    ASSERT_TRUE(foe);
    mygame::FightEvent challenge(mygame::FightEvent::START_FIGHT, foe);
    // The fight starts through the module's own event, not by making the view here. settle() lets
    // the server answer before the panel is looked up.
    game->context()->eventDispatcher()->dispatchEvent(challenge);
    settle();
    auto fight = top<mygame::FightView>();
    ASSERT_TRUE(fight);
    // This wait does real I/O while virtual time stands still, so slow portraits do not use up any
    // of the fight before the 2150 ms below are counted.
    ASSERT_TRUE(h.loop().waitUntil([&] {
        return loadedImg(fight->ui->card_a->container_img) &&
               loadedImg(fight->ui->card_b->container_img);
    }));
    h.advance(2150);
    shot("fight-playing");
    // One virtual second for each entry of the fight's record, on top of the time already run: 8
    // entries advance another 8000 ms.
    h.advance(1000.0 * fight->fightVo->record.size());
    shot("fight-end");
    h.clickObject(fight->ui->btn_close);
    h.advance(400);

    auto chars = engine::make<mygame::CharPanelView>();
    common::PopCenter::POP(chars);
    h.advance(400);
    for (int i = 0; i < 3; ++i) {
        h.clickObject(chars->ui->stepper_ad->btn_add);
        h.frames(1);
    }
    shot("charpanel", [&] { return loadedImg(chars->ui->container_img); });
    chars->showOut();
    h.advance(400);

    mygame::MapEvent ask(mygame::MapEvent::START_CREATE_MAP, "1,-1");
    game->context()->eventDispatcher()->dispatchEvent(ask);
    h.advance(400);
    auto form = top<mygame::CreateMapView>();
    ASSERT_TRUE(form);
    form->ui->text_name->setText("星落湖畔");
    form->ui->text_info->setText("夜里湖面会落满星光。");
    form->ui->text_img->setText(srv.prefix() + "maps/lake.jpg");
    h.clickObject(form->ui->switch_bgm->buttons()[1]);
    shot("createmap");
    // The form is filled in but never submitted, so the world map pictured next does not contain
    // this new site.
    form->showOut();
    h.advance(400);

    auto world = engine::make<mygame::WorldMapView>();
    common::PopCenter::POP(world);
    h.advance(400);
    auto drawing = std::dynamic_pointer_cast<engine::DisplayContainer>(
        world->ui->container_map->getChildByName("drawing"));
    // Blocks are found by a name built from their coordinates, here the one at -1,-1.
    h.hoverObject(drawing->getChildByName("block_-1,-1"));
    h.advance(300);
    shot("worldmap");
    world->showOut();
    h.advance(400);

    // The extra players, numbered 1 to 6, sign up before the panel opens, so they are already on
    // the server when it asks for the ranking.
    for (int i = 0; i < 6; ++i)
        servertest::Client(srv.port()).signUp("冒险者" + std::to_string(i + 1), srv.prefix());
    auto rank = engine::make<mygame::TopRankView>();
    common::PopCenter::POP(rank);
    settle();
    h.advance(600);
    shot("toprank");
}
