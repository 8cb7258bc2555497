// Every panel of the game keeps its texts and controls inside its frame in the real window's
// layout: the client is booted by its launcher, so the shell sets the interface scale and the
// shipped skin dresses every window; each panel is reached as a player reaches it (or opened the
// way its button opens it), filled with long texts of the kind the game shows, and measured.
// A text is measured by the pixels it draws, a control by its bounds, both in stage space,
// against the inner edge of the frame drawn by the window's own symbol.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "mkit/MkitSetting.h"
#include "mkit/ui/UIComponent.h"
#include "myapp/AppShell.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/view/CdTimeView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/controlpanel/view/MapInfoView.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/fight/view/hurt/HurtUI.h"
#include "mygame/vc/ground/character/CharacterMediator.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "mygame/vc/toprank/view/TopRankView.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace screentest;

namespace {

// The longest name the server takes (16 characters), and a description of its longest kind.
const char* LONG_NAME = "天南地北云游四方走遍每个角落的人";
const char* LONG_INFO = "走遍每一个角落，看尽每一处风景，只为寻找传说中的宝藏。";

std::string describe(const engine::Rectangle& r) {
    std::ostringstream s;
    s << "(" << r.x << "," << r.y << " to " << r.right() << "," << r.bottom() << ")";
    return s.str();
}

// The name path of an object below the panel's UI, for the report.
std::string pathOf(const engine::DisplayObject& o, const engine::DisplayObject& root) {
    std::string path;
    for (auto* p = &o; p && p != &root; p = p->parent()) {
        // A component stands where its part stood, under the part's name.
        auto* component = dynamic_cast<const mkit::UIComponent*>(p);
        std::string name = p->name().empty() && component && component->skin()
                               ? component->skin()->name()
                               : p->name();
        if (!name.empty() && (path.empty() || path.rfind(name + "/", 0) != 0))
            path = name + (path.empty() ? "" : "/" + path);
    }
    return path.empty() ? "(unnamed)" : path;
}

// What of a panel's UI reaches outside the inner edge of its frame: `trim` pixels (of the
// window symbol) inside the symbol's own drawing. Damage numbers fly where they like and are
// left out, as are hidden parts.
std::vector<std::string> outsideFrame(const mkit::UIComponent& ui, double trim,
                                      const engine::Stage& stage) {
    std::vector<std::string> out;
    auto skin = std::dynamic_pointer_cast<engine::DisplayContainer>(ui.skin());
    if (!skin)
        return {"the panel has no skin"};
    engine::Rectangle drawing = skin->contentBounds();
    engine::Rectangle inner{drawing.x + trim, drawing.y + trim, drawing.width - 2 * trim,
                            drawing.height - 2 * trim};
    engine::Rectangle frame = skin->concatenatedMatrix().transformRect(inner);
    auto inside = [&](const engine::Rectangle& r) {
        const double slack = 0.5;
        return r.x >= frame.x - slack && r.y >= frame.y - slack &&
               r.right() <= frame.right() + slack && r.bottom() <= frame.bottom() + slack;
    };
    auto pixels = engine::BitmapData::create(stage.stageWidth(), stage.stageHeight(), true, 0);
    std::function<void(const engine::DisplayObject&)> visit = [&](const engine::DisplayObject& o) {
        if (!o.visible() || dynamic_cast<const mygame::HurtUI*>(&o))
            return;
        if (auto* field = dynamic_cast<const engine::TextField*>(&o)) {
            if (field->type() == engine::TextFieldType::Input) {
                auto box = o.getBounds(nullptr);
                if (!inside(box))
                    out.push_back(pathOf(o, ui) + ": the input field " + describe(box));
            }
            if (field->text().empty())
                return;
            pixels->fillRect({0, 0, double(pixels->width()), double(pixels->height())}, 0);
            pixels->draw(*field, field->concatenatedMatrix());
            auto ink = pixels->opaqueBounds();
            if (!ink.isEmpty() && !inside(ink))
                out.push_back(pathOf(o, ui) + ": the text \"" + field->text() + "\" " +
                              describe(ink));
            return;
        }
        if (&o != &ui && dynamic_cast<const mkit::UIComponent*>(&o)) {
            auto box = o.getBounds(nullptr);
            if (!inside(box))
                out.push_back(pathOf(o, ui) + ": the control " + describe(box));
        }
        if (auto* box = dynamic_cast<const engine::DisplayContainer*>(&o))
            for (auto& child : box->children())
                visit(*child);
    };
    visit(ui);
    if (!out.empty())
        out.insert(out.begin(), "the frame of " + ui.skinName() + " is " + describe(frame));
    return out;
}

template <class V> std::shared_ptr<V> topPanel() {
    auto& panels = common::PopCenter::getInstance()->panels();
    return panels.empty() ? nullptr : std::dynamic_pointer_cast<V>(panels.back());
}

struct PanelFrames : ::testing::Test {
    World world;
    Game game{world};

    // Windows framed in gold trim 5 px wide; the ground's plain boxes 2 px.
    static constexpr double GOLD = 5, PLAIN = 2;

    void expectInside(const char* what, const std::shared_ptr<mkit::UIComponent>& ui,
                      double trim = GOLD) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(ui);
        game.h.frames(2);
        std::string report;
        for (auto& line : outsideFrame(*ui, trim, *game.h.stage()))
            report += "\n  " + line;
        EXPECT_TRUE(report.empty()) << what << " crosses its frame:" << report;
    }
    void closeTop() {
        game.settle();
        common::PopCenter::getInstance()->panels().back()->showOut();
        game.settle();
    }
};

} // namespace

TEST_F(PanelFrames, TheLoginScreensAndTheirMessages) {
    // The panels are drawn at the shell's scale, as in the real window.
    EXPECT_DOUBLE_EQ(mkit::MkitSetting::UIScale, myapp::AppShell::UI_SCALE);
    game.toLoginPanel();
    auto login = topPanel<mygame::LoginView>();
    ASSERT_TRUE(login);
    game.typeInto(login->ui->text_username, LONG_NAME);
    game.typeInto(login->ui->text_password, "a long secret password");
    expectInside("the login panel", login->ui);

    game.clickButton(login->ui->btn_register);
    game.settle();
    auto form = topPanel<mygame::RegisterView>();
    ASSERT_TRUE(form);
    game.typeInto(form->ui->text_username, LONG_NAME);
    game.typeInto(form->ui->text_password, "secret");
    game.typeInto(form->ui->text_img, world.pics + "players/hero05.png");
    game.typeInto(form->ui->text_info, LONG_INFO);
    expectInside("the registration panel", form->ui);

    game.clickButton(form->ui->btn_register);
    ASSERT_TRUE(game.runUntil([&] {
        auto t = game.topPanelText();
        return !t.empty() && t != "检测中...";
    }));
    auto done = topPanel<mygame::YesView>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->ui->text_content->text(),
              std::string(LONG_NAME) + " 注册完毕！请使用用户名和密码登陆游戏.");
    expectInside("the registration's message", done->ui);
    auto challenge = engine::make<mygame::YesNoView>("挑战", [] {
        mygame::UserVo rival;
        rival.type = mygame::UserVo::TYPE_PLAYER;
        rival.name = LONG_NAME;
        rival.level = 30;
        rival.rank = 1000;
        return mygame::CharacterMediator::challengeText(rival);
    }());
    common::PopCenter::POP(challenge);
    game.settle();
    expectInside("the challenge question", challenge->ui);
}

TEST_F(PanelFrames, TheGroundsViewsAndEveryPanelOpenedFromIt) {
    servertest::Client(world.port).signUp(LONG_NAME, world.pics);
    game.login(LONG_NAME, "password");
    auto& h = game.h;

    auto bar = onMenu<mygame::ControllerView>();
    ASSERT_TRUE(bar);
    expectInside("the control bar", bar->ui);
    auto caption = onMenu<mygame::MapInfoView>();
    ASSERT_TRUE(caption);
    expectInside("the site caption", caption->ui, PLAIN);
    auto chat = onMenu<mygame::ChatTextField>();
    ASSERT_TRUE(chat);
    expectInside("the chat panel", chat->ui, PLAIN);

    game.clickButton(bar->ui->btn_char);
    game.settle();
    auto chars = topPanel<mygame::CharPanelView>();
    ASSERT_TRUE(chars);
    game.typeInto(chars->ui->text_info, LONG_INFO);
    expectInside("the character panel", chars->ui);
    closeTop();

    game.clickButton(bar->ui->btn_rank);
    ASSERT_TRUE(game.runUntil([] { return topPanel<mygame::TopRankView>() != nullptr; }));
    game.settle();
    expectInside("the top rank", topPanel<mygame::TopRankView>()->ui);
    closeTop();

    game.clickButton(bar->ui->btn_map);
    game.settle();
    expectInside("the world map", topPanel<mygame::WorldMapView>()->ui);
    closeTop();

    // The map form, with the last music chosen.
    mygame::MapEvent ask(mygame::MapEvent::START_CREATE_MAP, "-12,-10");
    game.module()->context()->eventDispatcher()->dispatchEvent(ask);
    game.settle();
    auto form = topPanel<mygame::CreateMapView>();
    ASSERT_TRUE(form);
    game.typeInto(form->ui->text_name, LONG_NAME);
    game.typeInto(form->ui->text_info, LONG_INFO);
    game.typeInto(form->ui->text_img, world.pics + "maps/lake.jpg");
    game.clickButton(form->ui->switch_bgm->buttons().back());
    expectInside("the map form", form->ui);
    closeTop();

    // A fight with a monster of the site, played to its end; then the cool-down clock shows.
    std::shared_ptr<mygame::UserVo> monster;
    for (auto& c : shownGround()->charContainer->children())
        if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
            v && v->user->type == mygame::UserVo::TYPE_NPC)
            monster = v->user;
    ASSERT_TRUE(monster);
    mygame::FightEvent start(mygame::FightEvent::START_FIGHT, monster);
    game.module()->context()->eventDispatcher()->dispatchEvent(start);
    std::shared_ptr<mygame::FightView> fight;
    ASSERT_TRUE(game.runUntil(
        [&] { return (fight = topPanel<mygame::FightView>()) && fight->ui->btn_close->visible(); },
        70000));
    h.advance(1000);
    expectInside("the fight", fight->ui);
    game.clickButton(fight->ui->btn_close);
    game.settle();
    auto clock = onMenu<mygame::CdTimeView>();
    ASSERT_TRUE(clock);
    ASSERT_TRUE(game.runUntil([&] { return clock->visible(); }));
    expectInside("the cool-down clock", clock->ui, PLAIN);
}
