// The ground's map button changes its look from "skin.ground.CreateMap" to "skin.ground.MoveMap"
// when a map appears at its site; the parts it held keep working.
#include "UiFixtures.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/ui/controls/MoButton.h"

#include <gtest/gtest.h>

namespace {

// The map button's parts: a button with the map name of the move look.
class MapLookButton : public mkit::MoButton {
    MKIT_COMPONENT(MapLookButton)
public:
    using MoButton::MoButton;
    std::shared_ptr<engine::TextField> text_mapName;
};
void MapLookButton::describeParts(mkit::PartTable& t) {
    MoButton::describeParts(t);
    t.symbols({"skin.ground.CreateMap", "skin.ground.MoveMap"});
    MKIT_PART(t, MapLookButton, text_mapName);
}

} // namespace

TEST(MoButton, TheMapButtonGoesFromTheCreateLookToTheMoveLook) {
    engine::headless::Harness h(200, 100);
    auto b = engine::make<MapLookButton>(uitest::clip("skin.ground.CreateMap"));
    b->setPosition(10, 10);
    h.stage()->addChild(b);
    auto bg = b->mc_bg;
    auto caption = b->text_text;
    ASSERT_TRUE(bg && caption);
    EXPECT_FALSE(b->text_mapName);
    EXPECT_EQ(h.pixel(12, 12), 0xff00aa00u); // the create look's normal frame

    auto move = uitest::clip("skin.ground.MoveMap");
    auto ownBg = move->getChildByName("mc_bg");
    auto ownCaption = move->getChildByName("text_text");
    b->setSkin(move);

    // The held parts stand in the new look where its own parts stood; those are hidden.
    EXPECT_EQ(b->mc_bg, bg);
    EXPECT_EQ(b->text_text, caption);
    EXPECT_EQ(bg->parent(), move.get());
    EXPECT_EQ(move->getChildIndex(bg) + 1, move->getChildIndex(ownBg));
    EXPECT_EQ(bg->matrix(), ownBg->matrix());
    EXPECT_FALSE(ownBg->visible());
    EXPECT_FALSE(ownCaption->visible());
    EXPECT_EQ(caption->parent(), move.get());
    EXPECT_EQ(b->originTextX, 8);
    EXPECT_EQ(b->originTextY, 2);
    ASSERT_TRUE(b->text_mapName);
    EXPECT_EQ(b->text_mapName->parent(), move.get());
    EXPECT_EQ(b->skin(), move);
    EXPECT_EQ(b->numChildren(), 1); // the old look is gone

    // Caption and background keep working: text, the five-state machine, the caption float.
    b->setText("进入");
    b->text_mapName->setText("桃园");
    EXPECT_EQ(caption->text(), "进入");
    EXPECT_EQ(h.pixel(11, 11), 0xffffffffu); // the new place of the background: 2, 3 in
    EXPECT_EQ(h.pixel(13, 14), 0xff00aa00u);
    b->textFloat = 1;
    h.mouseMove(50, 30);
    EXPECT_EQ(bg->currentFrame(), 2);
    h.mouseDown(50, 30);
    EXPECT_EQ(bg->currentFrame(), 3);
    EXPECT_DOUBLE_EQ(caption->x(), 9);
    EXPECT_EQ(h.pixel(13, 14), 0xff00ee00u);
    h.mouseUp(50, 30);
    EXPECT_EQ(bg->currentFrame(), 2);
    EXPECT_DOUBLE_EQ(caption->x(), 8);
}
