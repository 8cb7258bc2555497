// The drifting, blinking blocks behind the login panel, in virtual time: eight of them, each at a
// random point of the stage with a random scale, invisible for its first 0.74 s, drifting left by
// 4 x its scale a frame; then jumping, fading in over 0.74 s and out over 0.74 s, again and
// again. A successful log-in stops the drift at once.
#include "mygame/vc/login/view/AlphaBlock.h"
#include "tests/mygame/vc/login/LoginScreens.h"

#include <gtest/gtest.h>

using namespace screentest;
using namespace logintest;

namespace {

struct Sample {
    double t, x, y, scale, alpha;
};

} // namespace

TEST(LoginBlocks, EightBlocksDriftLeftAndBlinkBehindTheLoginPanel) {
    World world;
    ASSERT_GT(world.registerPlayer("看风景", "pw"), 0);
    Game game(world);
    // No virtual time has passed since the panel was shown.
    auto view = panel<mygame::LoginView>();
    ASSERT_TRUE(view);
    auto layer = std::dynamic_pointer_cast<engine::DisplayContainer>(view->getChildByName("bgMov"));
    ASSERT_TRUE(layer);
    EXPECT_LT(view->getChildIndex(layer), view->getChildIndex(view->ui)) << "beneath the panel";
    // The layer uses stage coordinates, 28 pixels up like the panel.
    EXPECT_DOUBLE_EQ(view->x(), 450);
    EXPECT_DOUBLE_EQ(view->y(), 300 - 28);
    EXPECT_DOUBLE_EQ(layer->x(), -450);
    EXPECT_DOUBLE_EQ(layer->y(), -300);
    std::vector<std::shared_ptr<mygame::AlphaBlock>> blocks;
    for (auto& child : layer->children())
        if (auto b = std::dynamic_pointer_cast<mygame::AlphaBlock>(child))
            blocks.push_back(b);
    ASSERT_EQ(blocks.size(), 8u);
    for (auto& b : blocks) {
        ASSERT_TRUE(b->bm);
        EXPECT_EQ(b->bm->parent(), b.get());
        EXPECT_DOUBLE_EQ(b->alpha(), 0);
        EXPECT_EQ(b->scaleX(), b->scaleY());
    }

    // Two full rounds, read every frame.
    std::vector<std::vector<Sample>> trace(blocks.size());
    const double frame = 1000.0 / 30;
    for (double t = 0; t <= 3100; t += frame) {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            trace[i].push_back(
                {t, blocks[i]->x(), blocks[i]->y(), blocks[i]->scaleX(), blocks[i]->alpha()});
        game.h.advance(frame);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& s = trace[i];
        std::vector<double> jumps;
        for (std::size_t k = 0; k < s.size(); ++k) {
            bool jumped = k == 0 || s[k].y != s[k - 1].y || s[k].scale != s[k - 1].scale;
            if (jumped) {
                if (k > 0)
                    jumps.push_back(s[k].t);
                // A random point of the stage and a random scale.
                EXPECT_GE(s[k].x, 0);
                EXPECT_LT(s[k].x, 900);
                EXPECT_GE(s[k].y, 0);
                EXPECT_LT(s[k].y, 600);
                EXPECT_GE(s[k].scale, 0);
                EXPECT_LT(s[k].scale, 1);
                // It comes back invisible and fades in from there.
                EXPECT_LT(s[k].alpha, 0.1) << s[k].t;
                continue;
            }
            // Between jumps: left by 4 x its scale each frame.
            EXPECT_NEAR(s[k].x - s[k - 1].x, -4 * s[k].scale, 1e-9) << s[k].t;
        }
        // Invisible until the first jump, at 0.74 s; then in, out and the next jump 1.48 s later
        // (each fade ends on the first frame tick at or after its time).
        ASSERT_EQ(jumps.size(), 2u);
        EXPECT_GE(jumps[0], 740);
        EXPECT_LT(jumps[0], 740 + 45);
        EXPECT_GE(jumps[1] - jumps[0], 1480);
        EXPECT_LT(jumps[1] - jumps[0], 1480 + 90);
        // Visible only from the first jump: rising for 0.74 s to full, then falling to 0.
        for (std::size_t k = 1; k < s.size(); ++k) {
            double in = s[k].t - jumps[0];
            if (in < 0) {
                EXPECT_DOUBLE_EQ(s[k].alpha, 0) << s[k].t;
            } else if (in > 0 && in < 740) {
                EXPECT_GT(s[k].alpha, s[k - 1].alpha) << "fading in at " << s[k].t;
            } else if (in >= 740 + 45 && s[k].t < jumps[1]) {
                EXPECT_LT(s[k].alpha, s[k - 1].alpha) << "fading out at " << s[k].t;
            }
            if (in >= 740 - frame && in <= 740) {
                EXPECT_GT(s[k].alpha, 0.95) << "fully in after 0.74 s, at " << s[k].t;
            }
        }
    }

    // A successful log-in stops the drift at once.
    game.toLoginPanel();
    auto& ui = *panel<mygame::LoginView>()->ui;
    game.typeInto(ui.text_username, "看风景");
    game.typeInto(ui.text_password, "pw");
    game.clickButton(ui.btn_login);
    ASSERT_TRUE(game.waitFor([&] { return !blocks[0]->play(); }));
    std::vector<double> xs;
    for (auto& b : blocks)
        xs.push_back(b->x());
    game.h.frames(5);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i]->x(), xs[i]) << i;
}
