// The waiting panel of the login screen while the group "login" loads: after every file it shows
// the share of the group's bytes loaded so far, counted against the real sizes of the files that
// have arrived and the listed estimates of those still to come.
#include "common/center/PopCenter.h"
#include "common/manager/resource/ConfigManager.h"
#include "mygame/ui/panel/YesView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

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
