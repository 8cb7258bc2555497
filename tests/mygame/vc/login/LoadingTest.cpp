// The waiting panel of the login screen while the group "login" loads: after every file it shows
// the share of the group's bytes loaded so far, counted against the real sizes of the files that
// have arrived and the listed estimates of those still to come; and the login panel's fields fade
// in as the waiting panel goes, so their texts never show through each other.
#include "common/center/PopCenter.h"
#include "common/manager/resource/ConfigManager.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/login/view/LoginView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

using namespace screentest;

namespace {

struct File {
    std::string src;
    double estimate = 0;
    double real = 0;
};

// The group's files in list order, as the shipped resource list names them.
std::vector<File> loginGroup() {
    auto assets = servertest::sourceDir() / "assets";
    std::ifstream in(assets / "config.xml");
    std::stringstream xml;
    xml << in.rdbuf();
    std::string text = xml.str();
    std::vector<File> out;
    std::regex resource("<resource [^>]*>");
    std::regex src("src=\"([^\"]*)\""), size("size=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), resource);
         it != std::sregex_iterator(); ++it) {
        std::string tag = it->str();
        if (tag.find("team=\"login\"") == std::string::npos)
            continue;
        std::smatch s, n;
        std::regex_search(tag, s, src);
        std::regex_search(tag, n, size);
        File f;
        f.src = s[1];
        f.estimate = std::stod(n[1]);
        f.real = double(std::filesystem::file_size(assets / f.src));
        out.push_back(f);
    }
    return out;
}

} // namespace

TEST(Loading, TheWaitingPanelShowsTheShareOfTheGroupLoadedAfterEveryFile) {
    auto files = loginGroup();
    ASSERT_EQ(files.size(), 9u);
    // Each file arrives whole and reports its real size: from then on it counts with that size.
    std::vector<std::string> expected{"游戏资源加载中..."};
    for (std::size_t k = 0; k < files.size(); ++k) {
        double loaded = 0, total = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            total += i <= k ? files[i].real : files[i].estimate;
            loaded += i <= k ? files[i].real : 0;
        }
        auto text = "游戏资源加载中..." + std::to_string(int(100 * loaded / total)) + "%";
        if (text != expected.back())
            expected.push_back(text);
    }
    // The estimates are too small: the share falls back when a big file tells its real size.
    ASSERT_EQ(expected.back(), "游戏资源加载中...100%");

    World world;
    Game game(world);
    auto& panels = common::PopCenter::getInstance()->panels();
    ASSERT_FALSE(panels.empty());
    auto waiting = std::dynamic_pointer_cast<mygame::YesView>(panels.back());
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(waiting->closeble());
    auto team = common::ConfigManager::getInstance()->getResourceTeam("login");
    std::vector<std::string> shown;
    auto record = [&] {
        auto text = waiting->ui->text_content->text();
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
    };
    // One file arrives per turn of the loop; the panel is read after each.
    record();
    ASSERT_TRUE(game.waitFor([&] {
        record();
        for (auto& r : team)
            if (!r->loaded())
                return false;
        return true;
    }));
    EXPECT_EQ(shown, expected);
    // Loaded: the waiting panel leaves and the login panel is in front.
    game.settle();
    EXPECT_TRUE(waiting->gone());
    EXPECT_EQ(game.panelCount(), 1u);
}

namespace {

// How opaque an object is drawn: its opacity times its ancestors', 0 when it or one of them is
// hidden or when it is not on the stage.
double drawnAlpha(const engine::DisplayObject& obj) {
    if (!obj.stage())
        return 0;
    double alpha = 1;
    for (const engine::DisplayObject* o = &obj; o; o = o->parent()) {
        if (!o->visible())
            return 0;
        alpha *= o->alpha();
    }
    return alpha;
}

} // namespace

TEST(Loading, TheWaitingPanelAndTheLoginPanelAreNeverDrawnOverEachOther) {
    World world;
    Game game(world);
    auto& panels = common::PopCenter::getInstance()->panels();
    ASSERT_EQ(panels.size(), 2u);
    auto login = std::dynamic_pointer_cast<mygame::LoginView>(panels.front());
    auto waiting = std::dynamic_pointer_cast<mygame::YesView>(panels.back());
    ASSERT_TRUE(login && waiting);
    // Frame by frame from the start, while the group loads and the panels fade: at most one of
    // the two is drawn at any time.
    double waitingSeen = 0;
    std::vector<std::string> both;
    for (int frame = 0; frame < 300; ++frame) {
        game.h.loop().waitUntil([] { return false; }, 2); // the files arrive meanwhile
        game.h.advance(1000.0 / 30);
        const double w = drawnAlpha(*waiting->ui), l = drawnAlpha(*login->ui);
        waitingSeen = std::max(waitingSeen, w);
        if (w > 0 && l > 0)
            both.push_back("frame " + std::to_string(frame) + ": waiting " + std::to_string(w) +
                           ", login " + std::to_string(l));
        if (waiting->gone() && l == 1)
            break;
    }
    EXPECT_TRUE(both.empty()) << both.front() << " and " << both.size() - 1 << " more";
    // The waiting panel was drawn (how far it faded in depends on how fast the files arrive).
    EXPECT_GT(waitingSeen, 0);
    EXPECT_TRUE(waiting->gone());
    EXPECT_EQ(drawnAlpha(*login->ui), 1);
}
