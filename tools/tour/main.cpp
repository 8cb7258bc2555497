// varnok-tour: boots the game from --base in a real 900 x 600 window and walks through its screens
// as a player would (clicks and keys go in through the stage's input door, like the window's):
// the shell sets the interface scale as in the game, so the pictures show what a player sees; at
// the end it resizes the window, larger and then below the game's smallest size.
// At each screen it prints "shot NAME" and waits for a line on its standard input, so that the
// caller can photograph the window; end of input ends the tour.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/loader/Fetcher.h"
#include "engine/media/Sound.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/text/TextField.h"
#include "myapp/Launcher.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/fight/view/FightView.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "mygame/vc/toprank/view/TopRankView.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// In a file of its own: the chat socket's and the loaders' headers cannot meet in one file.
void pointChatAt(mygame::GameModule& module, int port);

namespace {

struct Tour {
    engine::Loop& loop;
    std::shared_ptr<engine::Stage> stage;
    SDL_Window* window;
    std::string user, password;
    int status = 0;
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps{};
    std::size_t at = 0;
    double since = -1;

    template <class V> static std::shared_ptr<V> panel() {
        for (auto& p : common::PopCenter::getInstance()->panels())
            if (auto v = std::dynamic_pointer_cast<V>(p))
                return v;
        return nullptr;
    }
    template <class V> static std::shared_ptr<V> menu() {
        for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
            if (auto v = std::dynamic_pointer_cast<V>(c))
                return v;
        return nullptr;
    }
    static std::shared_ptr<mygame::GroundView> ground() {
        auto main = common::AppLayer::app()->LAYER_MAIN;
        return main->numChildren()
                   ? std::dynamic_pointer_cast<mygame::GroundView>(main->getChildAt(0))
                   : nullptr;
    }
    // A few small moves, as a hand makes them.
    void move(const engine::DisplayObject& o) {
        auto b = o.getBounds(nullptr);
        for (int i = 0; i < 4; ++i)
            stage->injectMouseMove(b.x + b.width / 2 + i, b.y + b.height / 2);
    }
    void click(const engine::DisplayObject& o) {
        auto b = o.getBounds(nullptr);
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        stage->injectMouseMove(x, y);
        stage->injectMouseDown(x, y);
        stage->injectMouseUp(x, y);
    }
    void type(const std::shared_ptr<engine::TextField>& field, const std::string& text) {
        click(*field);
        field->setSelection(0, field->length());
        stage->injectTextInput(text);
    }
    // Prints the shot's name and the window's size and waits for the photographer.
    bool shoot(const std::string& name) {
        std::printf("shot %s %dx%d\n", name.c_str(), stage->stageWidth(), stage->stageHeight());
        std::fflush(stdout);
        std::string line;
        return static_cast<bool>(std::getline(std::cin, line));
    }
    void add(std::function<bool()> ready, std::function<void()> act) {
        steps.push_back({std::move(ready), std::move(act)});
    }
    // Every 100 ms: once a step's screen is ready and has stood for 0.8 s, its action runs.
    void tick() {
        if (at >= steps.size()) {
            loop.quit();
            return;
        }
        if (!steps[at].ready()) {
            since = -1;
            return;
        }
        if (since < 0)
            since = loop.now();
        if (loop.now() - since < 800)
            return;
        since = -1;
        std::fprintf(stderr, "varnok-tour: step %zu\n", at + 1);
        steps[at++].act();
    }
    // A shot; the end of the photographer's input ends the tour.
    void shot(const std::string& name) {
        if (!shoot(name))
            loop.quit();
    }
    static bool noPanel() { return common::PopCenter::getInstance()->panels().empty(); }
    static bool always() { return true; }

    void addSteps() {
        addLoginSteps();
        addGroundSteps();
        addFightSteps();
        addPanelSteps();
        addResizeSteps();
    }

    // The login panel, the registration form filled in and cancelled, then the log-in.
    void addLoginSteps() {
        using mygame::LoginView;
        using mygame::RegisterView;
        auto onlyLogin = [] {
            auto& p = common::PopCenter::getInstance()->panels();
            return p.size() == 1 && std::dynamic_pointer_cast<LoginView>(p[0]);
        };
        auto registering = [] { return panel<RegisterView>() != nullptr; };
        add(onlyLogin, [this] {
            shot("login");
            click(*panel<LoginView>()->ui->btn_register);
        });
        add(registering, [this] {
            auto ui = panel<RegisterView>()->ui;
            type(ui->text_username, "新来的勇者");
            type(ui->text_password, "secret");
            type(ui->text_img, mygame::Setting::imgSecurity + "players/hero07.png");
            type(ui->text_info, "我从远方来，想看看这个世界。");
            stage->injectMouseMove(10, 10);
        });
        add(registering, [this] {
            shot("register");
            click(*panel<RegisterView>()->ui->btn_cancel);
        });
        add(onlyLogin, [this] {
            auto ui = panel<LoginView>()->ui;
            type(ui->text_username, user);
            type(ui->text_password, password);
            click(*ui->btn_login);
        });
    }

    // The ground dragged, a monster's tip, a chat line, the position mode and an edge's question.
    void addGroundSteps() {
        add(
            [] {
                auto g = ground();
                return g && g->btnContainer && g->btnContainer->numChildren() == 4 && noPanel();
            },
            [this] {
                shot("ground");
                // Dragged to its left edge: the monsters there and the edge button to the west.
                stage->injectMouseMove(450, 420);
                stage->injectMouseDown(450, 420);
                for (int i = 1; i <= 10; ++i)
                    stage->injectMouseMove(450 + 35 * i, 420);
                stage->injectMouseUp(800, 420);
            });
        add(always, [this] {
            // The tip of a monster that stands in view.
            std::shared_ptr<mygame::CharacterView> best;
            for (auto& c : ground()->charContainer->children())
                if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
                    v && v->user->type == "2") {
                    auto b = v->getBounds(nullptr);
                    if (b.x > 0 && b.y > 0 && b.right() < 900 && b.bottom() < 480)
                        best = v;
                }
            if (best)
                move(*best);
        });
        add(always, [this] {
            shot("character-tip");
            auto chat = menu<mygame::ChatTextField>();
            type(chat->ui->text_input, "大家好！<b>这不是粗体</b>");
            stage->injectKeyDown(13, 13);
            stage->injectKeyUp(13, 13);
            stage->injectMouseMove(450, 120);
        });
        add(always, [this] {
            shot("chat");
            click(*menu<mygame::ControllerView>()->ui->btn_move);
            stage->injectMouseMove(470, 260);
        });
        add(always, [this] {
            shot("position-mode");
            stage->injectKeyDown(27, 27);
            stage->injectKeyUp(27, 27);
            click(*ground()->btnContainer->getChildAt(2)); // the western edge, now in view
        });
        add([] { return !noPanel(); },
            [this] {
                // Another panel than the question (a failed move's message) ends the tour with a
                // word instead of a click into nothing.
                auto question = panel<mygame::YesNoView>();
                if (!question) {
                    std::fprintf(stderr, "varnok-tour: the edge asked no question\n");
                    loop.quit();
                    return;
                }
                shot("enter-question");
                click(*question->ui->btn_no);
            });
    }

    // The weakest monster in view (the nearest the middle of those), or none.
    static std::shared_ptr<mygame::CharacterView> weakestMonsterInView() {
        std::shared_ptr<mygame::CharacterView> foe;
        double best = 1e9;
        for (auto& c : ground()->charContainer->children())
            if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
                v && v->user->type == "2") {
                auto b = v->getBounds(nullptr);
                double d = 10000.0 * v->user->level + std::abs(b.x + b.width / 2 - 450) +
                           std::abs(b.y + b.height / 2 - 300);
                if (b.x > 0 && b.right() < 900 && b.bottom() < 480 && d < best)
                    best = d, foe = v;
            }
        return foe;
    }

    // A point on the portrait's own pixels, reached in small moves, then a tap: in touch mode the
    // first shows the tip, the second asks the question. (The portrait tests its pixels as the
    // pointer moves over it.) The point tapped, or none.
    std::optional<engine::Point> tapOn(const mygame::CharacterView& foe) {
        auto b = foe.getBounds(nullptr);
        for (double y = b.y + b.height / 2; y < b.bottom(); y += 4)
            for (double x = b.x + 4; x < b.right(); x += 4) {
                stage->injectMouseMove(x - 1, y);
                stage->injectMouseMove(x, y);
                if (auto hit = stage->objectUnderPoint(x, y); !hit || !foe.contains(hit.get()))
                    continue;
                for (int i = 4; i >= 0; --i)
                    stage->injectMouseMove(x - i, y);
                stage->injectMouseDown(x, y);
                stage->injectMouseUp(x, y);
                return engine::Point{x, y};
            }
        return std::nullopt;
    }

    // Ready once a panel of this kind has stood for this long.
    template <class V> std::function<bool()> shownFor(double ms, bool (*also)(const V&) = nullptr) {
        return [this, ms, also, seen = -1.0]() mutable {
            auto v = panel<V>();
            if (!v || (also && !also(*v)))
                return false;
            if (seen < 0)
                seen = loop.now();
            return loop.now() - seen >= ms;
        };
    }

    // A monster challenged through its question, the fight in the air and at its end.
    void addFightSteps() {
        add(noPanel, [this] {
            auto foe = weakestMonsterInView();
            if (!foe) {
                std::fprintf(stderr, "varnok-tour: no monster in view\n");
                status = 1;
                loop.quit();
                return;
            }
            tap = tapOn(*foe).value_or(tap);
        });
        add(always, [this] {
            stage->injectMouseDown(tap.x, tap.y);
            stage->injectMouseUp(tap.x, tap.y);
        });
        add([] { return panel<mygame::YesNoView>() != nullptr; },
            [this] {
                click(*panel<mygame::YesNoView>()->ui->btn_yes);
                stage->injectMouseMove(10, 590);
            });
        // Two turns in, with the numbers in the air (the step's 0.8 s come on top of the wait).
        add(shownFor<mygame::FightView>(1350), [this] { shot("fight-playing"); });
        add(shownFor<mygame::FightView>(
                300, [](const mygame::FightView& f) { return f.ui->btn_close->visible(); }),
            [this] {
                shot("fight-end"); // the experience has faded in
                click(*panel<mygame::FightView>()->ui->btn_close);
            });
    }

    // The character panel, the map form, the world map and the ranking.
    void addPanelSteps() {
        add(noPanel, [this] { click(*menu<mygame::ControllerView>()->ui->btn_char); });
        add([] { return panel<mygame::CharPanelView>() != nullptr; },
            [this] {
                auto ui = panel<mygame::CharPanelView>()->ui;
                for (int i = 0; i < 3; ++i)
                    click(*ui->stepper_ad->btn_add);
                stage->injectMouseMove(10, 590);
            });
        add(always, [this] {
            shot("charpanel");
            click(*panel<mygame::CharPanelView>()->ui->btn_close);
        });
        // The map form as a free site's edge button opens it.
        add(noPanel, [] {
            for (auto& c : common::AppLayer::app()->children())
                if (auto m = std::dynamic_pointer_cast<mygame::GameModule>(c)) {
                    mygame::MapEvent ask(mygame::MapEvent::START_CREATE_MAP, "1,-1");
                    m->context()->eventDispatcher()->dispatchEvent(ask);
                }
        });
        add([] { return panel<mygame::CreateMapView>() != nullptr; },
            [this] {
                auto ui = panel<mygame::CreateMapView>()->ui;
                type(ui->text_name, "星落湖畔");
                type(ui->text_info, "夜里湖面会落满星光。");
                type(ui->text_img, mygame::Setting::imgSecurity + "maps/lake.jpg");
                click(*ui->switch_bgm->buttons().back());
                stage->injectMouseMove(10, 590);
            });
        add(always, [this] {
            shot("createmap");
            click(*panel<mygame::CreateMapView>()->ui->btn_cancel);
        });
        add(noPanel, [this] { click(*menu<mygame::ControllerView>()->ui->btn_map); });
        add([] { return panel<mygame::WorldMapView>() != nullptr; },
            [this] {
                auto drawing = std::dynamic_pointer_cast<engine::DisplayContainer>(
                    panel<mygame::WorldMapView>()->ui->container_map->getChildByName("drawing"));
                if (auto block = drawing ? drawing->getChildByName("block_-1,-1") : nullptr)
                    move(*block);
            });
        add(always, [this] {
            shot("worldmap");
            click(*panel<mygame::WorldMapView>()->ui->btn_yes);
        });
        add(noPanel, [this] { click(*menu<mygame::ControllerView>()->ui->btn_rank); });
        add(
            [] {
                auto& p = common::PopCenter::getInstance()->panels();
                return p.size() == 1 && std::dynamic_pointer_cast<mygame::TopRankView>(p[0]);
            },
            [this] {
                stage->injectMouseMove(10, 590);
                shot("toprank");
                common::PopCenter::getInstance()->closeAll(true);
            });
    }

    // The window resized: the ground keeps its place, the bars their edges, and what no picture
    // covers is the theme's dark; shrinking stops at the game's 900 x 600.
    void addResizeSteps() {
        auto sized = [this](int w, int h) {
            return [this, w, h] {
                return stage->stageWidth() == w && stage->stageHeight() == h && noPanel();
            };
        };
        add(sized(900, 600), [this] {
            shot("resize-900x600");
            SDL_SetWindowSize(window, 1200, 780);
        });
        add(sized(1200, 780), [this] {
            shot("resize-1200x780");
            // Dragged as far as it goes: the picture's corner at the window's centre.
            stage->injectMouseMove(700, 300);
            stage->injectMouseDown(700, 300);
            for (int i = 1; i <= 10; ++i)
                stage->injectMouseMove(700 + 300 * i, 300 + 300 * i);
            stage->injectMouseUp(3700, 3300);
            stage->injectMouseMove(640, 200);
        });
        add(sized(1200, 780), [this] {
            shot("resize-1200x780-edge");
            SDL_SetWindowSize(window, 700, 450);
        });
        add(sized(900, 600), [this] { shot("resize-700x450-held"); });
    }

    engine::Point tap{}; // where the fight's monster was tapped
};

struct Options {
    std::string base = "assets", user = "tourist", password = "tourist";
    int chatPort = 8081;
    bool help = false;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--base")
            o.base = argv[i + 1];
        else if (a == "--user")
            o.user = argv[i + 1];
        else if (a == "--password")
            o.password = argv[i + 1];
        else if (a == "--chat-port")
            o.chatPort = std::atoi(argv[i + 1]);
    }
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help")
            o.help = true;
    return o;
}

// Like the game's window; at the screen's corner, where the photographer crops it.
std::shared_ptr<engine::sdl::SdlPlatform> openWindow() {
    engine::sdl::WindowOptions wo;
    wo.title = "Varnok";
    wo.width = 900;
    wo.height = 600;
    wo.resizable = true;
    wo.minWidth = myapp::Launcher::MIN_WIDTH;
    wo.minHeight = myapp::Launcher::MIN_HEIGHT;
    wo.x = wo.y = 0;
    return engine::sdl::SdlPlatform::open(wo);
}

} // namespace

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    if (o.help) {
        std::printf("varnok-tour [--base DIR] [--user NAME] [--password PW] [--chat-port N]\n"
                    "  walks the screens in a window; prints \"shot NAME\" at each and waits\n"
                    "  for a line on its input (see tools/tour/shoot.sh)\n");
        return 0;
    }
    engine::Fetcher::setBase(o.base);
    engine::Mixer::instance().setMuted(true);
    auto platform = openWindow();
    int status = 0;
    {
        engine::Loop loop;
        auto stage = engine::make<engine::Stage>(900, 600);
        auto launcher = engine::make<myapp::Launcher>(false);
        launcher->onFailure = [&](const std::string& m) {
            std::fprintf(stderr, "varnok-tour: %s\n", m.c_str());
            status = 1;
            loop.quit();
        };
        platform->attach(stage, loop);
        stage->addChild(launcher);

        Tour t{loop, stage, platform->window(), o.user, o.password};
        t.addSteps();
        // The relay of this run may listen elsewhere than the deployment's port.
        bool pointed = false;
        loop.setInterval(
            100,
            [&] {
                if (!pointed && launcher->state() == myapp::Launcher::State::Added) {
                    for (auto& c : common::AppLayer::app()->children())
                        if (auto m = std::dynamic_pointer_cast<mygame::GameModule>(c))
                            pointChatAt(*m, o.chatPort);
                    pointed = true;
                }
                t.tick();
            },
            "tour");
        loop.run();
        platform->detach();
        status = std::max(status, t.status);
    }
    platform->close();
    return status;
}
