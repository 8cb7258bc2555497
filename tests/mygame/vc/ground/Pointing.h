#pragma once
// Pointing at a character on the ground as a player does: the ground dragged by a free spot of
// its picture until the character stands in the middle of the stage, then a stage point over one
// of the portrait's visible pixels.
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

namespace screentest {

// A stage point over the ground's picture where nothing stands, or (-1, -1).
inline engine::Point freeSpot(Game& game) {
    auto g = shownGround();
    for (double y = 20; y < 580; y += 15)
        for (double x = 20; x < 880; x += 15) {
            auto hit = game.h.stage()->objectUnderPoint(x, y);
            if (hit && (hit == g->bg || hit == g->bg->loaderContent() || hit == g->bgContainer))
                return {x, y};
        }
    return {-1, -1};
}

// Moves the pointer off every character: onto a free spot of the ground's picture. (A fixed corner
// will not do: characters land at random places, and one may stand under the site's caption.)
// With no free spot the picture is covered (a panel's mask lies over the whole ground), so no
// character can take the pointer anywhere and a corner does.
inline void pointAway(Game& game) {
    auto away = freeSpot(game);
    if (away.x < 0)
        away = {5, 5};
    game.h.mouseMove(away.x, away.y);
}

// Drags the ground so that the view's centre comes to the middle of the stage.
inline void bringIntoView(Game& game, const mygame::CharacterView& view) {
    auto from = freeSpot(game);
    ASSERT_GE(from.x, 0) << "no free spot on the ground";
    auto c = engine::headless::Harness::centreOf(view);
    game.h.drag(from, {from.x + 450 - c.x, from.y + 300 - c.y}, 6);
}

// A stage point over the view's own visible pixels; the pointer is left away from it.
inline engine::Point pointOn(Game& game, const mygame::CharacterView& view) {
    auto& h = game.h;
    auto b = view.getBounds(h.stage().get());
    for (double y = b.y + 2; y < b.bottom(); y += 4)
        for (double x = b.x + 2; x < b.right(); x += 4) {
            if (x <= 1 || y <= 0 || x >= 899 || y >= 600)
                continue;
            h.mouseMove(x - 1, y);
            h.mouseMove(x, y);
            if (h.stage()->objectUnderPoint(x, y).get() == &view) {
                pointAway(game);
                return {x, y};
            }
        }
    ADD_FAILURE() << "no visible pixel of " << view.user->name;
    return {0, 0};
}

// Brings the view into the middle and rests the pointer on it; returns where.
inline engine::Point hoverOn(Game& game, const mygame::CharacterView& view) {
    bringIntoView(game, view);
    auto at = pointOn(game, view);
    game.h.mouseMove(at.x - 1, at.y);
    game.h.mouseMove(at.x, at.y);
    return at;
}

} // namespace screentest
