/*
 * Checks a typed search through a display tree that returns the outermost objects of the wanted
 * class in depth-first order. The search passes through objects of other classes but does not look
 * inside a match.
 */
#include "mkit/utils/Searcher.h"
#include "engine/display/Shape.h"
#include "mkit/display/MoSprite.h"

#include <gtest/gtest.h>

using namespace mkit;

TEST(Searcher, FindsOutermostMatchesDepthFirst) {
    auto root = engine::make<engine::Sprite>();
    auto a = engine::make<MoSprite>();
    auto b = engine::make<MoSprite>();
    a->addChild(b); // inside a match: not searched
    auto plain1 = engine::make<engine::Sprite>(), plain2 = engine::make<engine::Sprite>();
    auto c = engine::make<MoSprite>(), d = engine::make<MoSprite>();
    plain2->addChild(c);
    plain1->addChild(plain2);
    plain1->addChild(engine::make<engine::Shape>());
    root->addChild(plain1);
    root->addChild(a);
    root->addChild(d);
    auto found = Searcher::searchChild<MoSprite>(*root);
    // c comes first although it lies two plain sprites deep, because the branch of plain1 is
    // searched before a and d.
    EXPECT_EQ(found, (std::vector<std::shared_ptr<MoSprite>>{c, a, d}));
    // The starting object is not a candidate itself, so b is found once the search begins at its
    // parent.
    EXPECT_EQ(Searcher::searchChild<MoSprite>(*a), (std::vector<std::shared_ptr<MoSprite>>{b}));
    EXPECT_TRUE(Searcher::searchChild<MoSprite>(*b).empty());
}
