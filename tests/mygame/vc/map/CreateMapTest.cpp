// Map creation against the real server and its picture site: every refused picture, the server's
// refusal, and a good map that then stands in the store with the gold taken.
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::CreateMapView;

namespace {

struct CreateMap : ScreenWorld {
    void SetUp() override {
        ScreenWorld::SetUp();
        servertest::writeFile(srv.pics() / "maps" / "small.png", servertest::makePng(799, 600));
        servertest::writeFile(srv.pics() / "maps" / "big.png", servertest::makePng(800, 600));
        servertest::writeFile(srv.pics() / "maps" / "notes.png", "no picture at all");
    }
    // The player stands on 2,0, whose east neighbour 3,0 is free and whose west one is taken.
    void logInAt20(const std::string& name, int gold) {
        logIn(name);
        srv.setUser(users->me()->user_id, "site_x", 2);
        srv.setUser(users->me()->user_id, "gold", gold);
        users->login(name, "secret");
        settle();
        maps->getDataFromServer();
        settle();
        ASSERT_EQ(maps->curMap()->site(), "2,0");
    }
    void ask(const std::string& site) {
        mygame::MapEvent e(mygame::MapEvent::START_CREATE_MAP, site);
        game->context()->eventDispatcher()->dispatchEvent(e);
        h.advance(400);
    }
    std::shared_ptr<CreateMapView> form() {
        auto v = popped<CreateMapView>();
        return v.empty() ? nullptr : v.back();
    }
    // Presses "创建" and waits for the waiting panel to turn into a result or leave.
    void create() {
        click(form()->ui->btn_create);
        ASSERT_TRUE(h.loop().waitUntil([this] {
            std::string m = topMessage();
            return m != "加载图片中..." && m != "地图创建中...";
        }));
        h.frames(1);
    }
    void dismiss() {
        auto yes = popped<mygame::YesView>();
        ASSERT_FALSE(yes.empty());
        h.advance(400);
        ASSERT_TRUE(yes.back()->closeble());
        click(yes.back()->ui->btn_yes);
        h.advance(400);
    }
};

} // namespace

TEST_F(CreateMap, RefusedPicturesThenTheServersRefusalThenAGoodMap) {
    logInAt20("builder", 10);
    ask("3,0");
    auto view = form();
    ASSERT_TRUE(view);
    auto& ui = *view->ui;
    EXPECT_EQ(ui.text_site->text(), "目标位置(3,0)");
    EXPECT_EQ(ui.btn_create->text_text->text(), "创建");

    click(ui.btn_create);
    EXPECT_EQ(topMessage(), "请填写完整的信息.");
    dismiss();

    ui.text_name->setText("新大陆");
    ui.text_info->setText("风从<海>上来 & 去");
    const std::string foreign =
        "http://localhost:" + std::to_string(srv.port()) + "/pics/maps/big.png";
    struct Case {
        std::string img;
        std::string text;
    } refused[] = {
        {srv.prefix() + "maps/missing.png", "加载出错!请检查图片地址。"},
        {srv.prefix() + "maps/notes.png", "加载出错!请检查图片地址。"},
        {"file:///etc/passwd", "加载出错!请检查图片地址。"},
        {srv.prefix() + "maps/small.png", "图片尺寸799*600没有超过最小尺寸!"},
        // Loaded first, then refused for its source; the waiting panel has left.
        {foreign, "非法的图片来源,请使用 127.0.0.1 论坛下的图片."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.img);
        ui.text_img->setText(c.img);
        create();
        EXPECT_EQ(topMessage(), c.text);
        EXPECT_EQ(popped<mygame::YesView>().size(), 1u);
        dismiss();
        EXPECT_TRUE(form());
        EXPECT_FALSE(maps->hasSite("3,0"));
    }

    // A good picture for a taken site: the server refuses, the client says so and keeps the form.
    ui.text_img->setText(srv.prefix() + "maps/big.png");
    maps->createMapVoCache->setSite("1,0");
    create();
    EXPECT_EQ(popped<mygame::YesView>().size(), 1u);
    EXPECT_EQ(topMessage(), "地图创建失败，目标位置已经有地图了。");
    EXPECT_EQ(popped<mygame::YesView>().back()->ui->text_title->text(), "出错");
    dismiss();
    EXPECT_EQ(users->me()->mapPoint, 10);
    ASSERT_TRUE(form());

    maps->createMapVoCache->setSite("3,0");
    create();
    EXPECT_EQ(topMessage(), "地图创建完毕！");
    ASSERT_TRUE(maps->hasSite("3,0"));
    auto made = maps->getMap("3,0");
    EXPECT_EQ(made->name, "新大陆");
    EXPECT_EQ(made->info, "风从<海>上来 & 去");
    EXPECT_EQ(made->bgm, "0");
    EXPECT_EQ(users->me()->mapPoint, 0);
    EXPECT_EQ(maps->curMap()->site(), "2,0");
    dismiss();
    EXPECT_TRUE(view->gone());
}

TEST_F(CreateMap, APlayerWithoutGoldGetsNoForm) {
    logInAt20("poor", 0);
    ask("3,0");
    EXPECT_FALSE(form());
    EXPECT_EQ(topMessage(), "没有足够的金币。");
}

TEST_F(CreateMap, AnEmptyFieldLoadsNothingAndAnAddressThatOnlyHoldsTheSiteIsForeign) {
    logInAt20("mapper", 10);
    ask("3,0");
    ASSERT_TRUE(form());
    auto& ui = *form()->ui;
    const std::string good = srv.prefix() + "maps/big.png";
    struct Case {
        const char* what;
        std::string name, info, img;
    } empty[] = {
        {"name", "", "海边的小屋", good},
        {"description", "新大陆", "", good},
        {"picture", "新大陆", "海边的小屋", ""},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.what);
        ui.text_name->setText(c.name);
        ui.text_info->setText(c.info);
        ui.text_img->setText(c.img);
        click(ui.btn_create);
        // Refused at once: no waiting panel, nothing loaded or sent.
        EXPECT_EQ(popped<mygame::YesView>().size(), 1u);
        EXPECT_EQ(topMessage(), "请填写完整的信息.");
        dismiss();
        EXPECT_TRUE(form());
        EXPECT_FALSE(maps->hasSite("3,0"));
    }
    EXPECT_EQ(users->me()->mapPoint, 10);

    // The allowed site's address inside another address is still another site: the picture
    // loads (the same server under another name) and is then refused for its source.
    const std::string other = "http://localhost:" + std::to_string(srv.port()) + "/pics/";
    for (const std::string& img :
         {other + "maps/big.png?from=" + srv.prefix(), other + "maps/big.png#" + good}) {
        SCOPED_TRACE(img);
        ASSERT_NE(img.find(srv.prefix()), std::string::npos);
        ui.text_name->setText("新大陆");
        ui.text_info->setText("海边的小屋");
        ui.text_img->setText(img);
        create();
        EXPECT_EQ(popped<mygame::YesView>().size(), 1u);
        EXPECT_EQ(topMessage(), "非法的图片来源,请使用 127.0.0.1 论坛下的图片.");
        dismiss();
        EXPECT_TRUE(form());
        EXPECT_FALSE(maps->hasSite("3,0"));
        EXPECT_EQ(users->me()->mapPoint, 10);
    }
}
