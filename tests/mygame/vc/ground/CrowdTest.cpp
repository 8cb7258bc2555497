// A crowded site against the real server: a record placed far outside the picture (below -260)
// lands at a random place on it, within [0, picture size - 260), anew at every rebuild, while one
// at -260 keeps its place; and the characters are stacked by their y, so one standing lower is
// drawn in front, also after one of them has walked.
#include "common/view/AppLayer.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "server/storage/sqlite/sqlite_connection.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace screentest;

namespace {

constexpr int kCrowd = 60;

struct Crowd : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    struct Placed {
        std::string id;
        int x, y;
    };
    std::vector<Placed> placed; // the records with places of their own
    std::vector<std::string> lost;

    void SetUp() override {
        servertest::Client c(world.port);
        // Records in the edge cases of the rule, then a crowd without places.
        const std::pair<int, int> places[] = {{-261, 100},    {-260, -260}, {100, -261},
                                              {-5000, -5000}, {300, 50},    {20, 400}};
        int n = 0;
        for (auto [x, y] : places) {
            std::string id = c.signUp("站位" + std::to_string(n++), world.pics)["user"]["user_id"];
            placed.push_back({id, x, y});
        }
        for (int i = 0; i < kCrowd; ++i)
            lost.push_back(c.signUp("路人" + std::to_string(i), world.pics)["user"]["user_id"]);
        server::SqliteConnection db((world.dir.path / "data" / "varnok.db").string());
        auto& st = db.prepare("UPDATE users SET pos_x = ?1, pos_y = ?2 WHERE user_id = ?3");
        auto place = [&](const std::string& id, int x, int y) {
            st.bind(1, std::int64_t(x))
                .bind(2, std::int64_t(y))
                .bind(3, std::int64_t(std::stoll(id)));
            st.run();
            st.reset();
        };
        for (auto& p : placed)
            place(p.id, p.x, p.y);
        for (auto& id : lost)
            place(id, -1000, -1000);
        c.call("user/register", {{"name", "主角"},
                                 {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
                                 {"img", world.pics + "players/hero03.png"},
                                 {"info", ""}});
        game = std::make_unique<Game>(world);
        game->login("主角", "password");
    }
    // The characters' y from back to front.
    std::vector<double> stackedY() const {
        std::vector<double> out;
        for (auto& c : shownGround()->charContainer->children())
            out.push_back(c->y());
        return out;
    }
    void refresh() {
        auto old = shownGround()->charContainer;
        game->maps()->refreshMap();
        ASSERT_TRUE(game->runUntil([&] {
            auto g = shownGround();
            return g->charContainer != old && groundShown();
        }));
        game->h.frames(1);
    }
};

} // namespace

TEST_F(Crowd, ARecordFarOutsideThePictureLandsAtARandomPlaceOnIt) {
    auto& cur = *game->maps()->curMap();
    const double X = cur.width - 260, Y = cur.height - 260; // the landing place's bounds
    ASSERT_GT(X, 100);
    ASSERT_GT(Y, 100);
    std::vector<double> xs, ys;
    for (int build = 0; build < 8; ++build) {
        SCOPED_TRACE(build);
        if (build > 0)
            refresh();
        // Below -260 a coordinate is random on the picture, at -260 and above it is kept.
        for (auto& p : placed) {
            auto v = characterOn(p.id);
            ASSERT_TRUE(v) << p.x << "," << p.y;
            for (auto [record, shown, bound] :
                 {std::tuple{p.x, v->x(), X}, std::tuple{p.y, v->y(), Y}}) {
                if (record < -260) {
                    EXPECT_GE(shown, 0) << record;
                    EXPECT_LT(shown, bound) << record;
                } else {
                    EXPECT_EQ(shown, record);
                }
            }
        }
        for (auto& id : lost) {
            auto v = characterOn(id);
            ASSERT_TRUE(v);
            xs.push_back(v->x());
            ys.push_back(v->y());
            // The place is the view's alone: the record keeps its own.
            EXPECT_EQ(v->user->x, -1000);
            EXPECT_EQ(v->user->y, -1000);
        }
    }
    // Uniform over the whole range: with 480 draws each end is approached within 3 %.
    for (auto [values, bound] : {std::pair{&xs, X}, std::pair{&ys, Y}}) {
        auto [lo, hi] = std::minmax_element(values->begin(), values->end());
        EXPECT_GE(*lo, 0);
        EXPECT_LT(*hi, bound);
        EXPECT_LT(*lo, 0.03 * bound);
        EXPECT_GT(*hi, 0.97 * bound);
    }
    // A new place at every build.
    EXPECT_NE(xs.front(), xs[kCrowd]);
}

TEST_F(Crowd, CharactersStandInFrontOfThoseAboveThem) {
    // The site's list is not in the order of y: the ground stacks them.
    auto& list = *game->maps()->curMap()->userList;
    std::vector<double> listed;
    for (auto& u : list)
        listed.push_back(u->y);
    ASSERT_FALSE(std::is_sorted(listed.begin(), listed.end()));
    auto stacked = stackedY();
    ASSERT_EQ(stacked.size(), list.size());
    EXPECT_TRUE(std::is_sorted(stacked.begin(), stacked.end()));

    // The player walks far up or down the picture: from the next frame on he stands between the
    // same characters as his new y says.
    std::shared_ptr<mygame::ControllerView> bar;
    for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
        if (auto v = std::dynamic_pointer_cast<mygame::ControllerView>(c))
            bar = v;
    ASSERT_TRUE(bar);
    auto me = game->users()->me();
    auto view = characterOn(me->user_id);
    ASSERT_TRUE(view);
    auto g = shownGround();
    auto in = [&](double y) {
        int n = 0;
        for (auto& c : g->charContainer->children())
            n += c != view && c->y() < y;
        return n;
    };
    double oldY = view->y();
    ASSERT_EQ(g->charContainer->getChildIndex(view), in(oldY));
    // A point of the ground itself (not under the control bar, the chat or the caption), near the
    // top of the stage or near its bottom: the one whose walk ends farther from where he stands
    // (a click puts his view's top 260 above the point).
    auto freePoint = [&](bool up) {
        for (double y = up ? 20 : 590; up ? y < 100 : y > 500; y += up ? 10 : -10)
            for (double x = 300; x < 600; x += 10) {
                auto hit = game->h.stage()->objectUnderPoint(x, y);
                for (auto* o = hit.get(); o; o = o->parent())
                    if (o == g.get())
                        return engine::Point{x, y};
            }
        return engine::Point{-1, -1};
    };
    auto walk = [&](engine::Point p) {
        return p.x < 0 ? -1 : std::abs(g->bgContainer->globalToLocal(p).y - 260 - oldY);
    };
    auto top = freePoint(true), bottom = freePoint(false);
    engine::Point at = walk(top) > walk(bottom) ? top : bottom;
    ASSERT_GE(at.x, 0) << "no free point of the ground";
    game->clickButton(bar->ui->btn_move);
    auto local = g->bgContainer->globalToLocal(at);
    game->h.click(at.x, at.y);
    ASSERT_TRUE(game->runUntil([&] { return me->y == int(std::floor(local.y)) - 260; }, 3000));
    game->h.frames(1);
    EXPECT_DOUBLE_EQ(view->y(), me->y);
    ASSERT_GT(std::abs(in(view->y()) - in(oldY)), 3) << "the walk passes others";
    stacked = stackedY();
    EXPECT_TRUE(std::is_sorted(stacked.begin(), stacked.end()));
    EXPECT_EQ(g->charContainer->getChildIndex(view), in(view->y()));
}
