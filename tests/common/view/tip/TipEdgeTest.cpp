// A tip against the pointer at the stage's edges: shown, it is pushed 10 pixels inside every edge;
// following the pointer, it stops exactly at every edge and in every corner, and comes back free
// when the pointer turns back.
#include "tests/common/view/tip/TipWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace common;

namespace {

struct TipEdges : tiptest::TipWorld {
    // The registered object covers the whole stage, so the pointer stays over it everywhere.
    TipEdges() : TipWorld({0, 0, 900, 600}) {}
    // Shows the tip afresh with the pointer at (x, y).
    void showAt(double x, double y) {
        h.mouseMove(-50, -50); // off the stage: the tip hides
        ASSERT_FALSE(shown());
        h.mouseMove(x, y);
        ASSERT_TRUE(shown());
    }
};

} // namespace

TEST_F(TipEdges, ShownNearAnEdgeTheTipStandsTenPixelsInside) {
    // Direction UP against the pointer: x = pointer - 40, y = pointer - 20 - 10.
    TipDriver::getInstance()->regist(obj, tip, std::string("hint"));
    struct Case {
        const char* edge;
        double mx, my, x, y;
    } cases[] = {
        {"free", 450, 300, 410, 270},   {"left", 5, 300, 10, 270},
        {"right", 895, 300, 810, 270},  {"top", 450, 8, 410, 10},
        {"bottom", 450, 599, 410, 569}, // it ends 11 pixels above the bottom: not pushed
        {"top left", 2, 2, 10, 10},     {"bottom right", 899, 599, 810, 569},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        showAt(c.mx, c.my);
        EXPECT_DOUBLE_EQ(tip->x(), c.x);
        EXPECT_DOUBLE_EQ(tip->y(), c.y);
    }
    // Against the bottom: a pointer low enough pushes the tip up to end 10 pixels above it.
    TipDriver::getInstance()->regist(obj, tip, std::string("hint"), TipDirectionType::DOWN);
    showAt(450, 590); // y = 590 + 10 + 10 would end at 630
    EXPECT_DOUBLE_EQ(tip->y(), 600 - 20 - 10);
}

TEST_F(TipEdges, FollowingThePointerTheTipStopsAtEveryEdgeAndCorner) {
    // Shown at (450, 300) it keeps its offset from the pointer: (-40, -30) placed above it,
    // (-40, +20) placed below. Following, it is bounded to x in [0, 900 - 80] and y in
    // [0, 600 - 20]: no margin while it follows.
    struct Step {
        const char* where;
        double mx, my, x, y;
    };
    struct Case {
        int direction;
        double x0, y0;
        std::vector<Step> steps;
    } cases[] = {
        {TipDirectionType::UP,
         410,
         270,
         {
             {"left edge", 1, 300, 0, 270},
             {"back, free", 300, 300, 260, 270},
             {"right edge", 899, 300, 820, 270},
             {"just short of the right edge", 859, 300, 819, 270},
             {"top edge", 450, 1, 410, 0},
             {"just short of the top edge", 450, 31, 410, 1},
             {"top left corner", 0, 0, 0, 0},
             {"top right corner", 899, 0, 820, 0},
             {"free again", 450, 300, 410, 270},
         }},
        {TipDirectionType::DOWN,
         410,
         320,
         {
             {"bottom edge", 450, 599, 410, 580},
             {"just short of the bottom edge", 450, 559, 410, 579},
             {"bottom left corner", 0, 599, 0, 580},
             {"bottom right corner", 899, 599, 820, 580},
             {"free again", 450, 300, 410, 320},
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        TipDriver::getInstance()->regist(obj, tip, std::string("hint"), c.direction);
        showAt(450, 300);
        ASSERT_DOUBLE_EQ(tip->x(), c.x0);
        ASSERT_DOUBLE_EQ(tip->y(), c.y0);
        for (const auto& s : c.steps) {
            SCOPED_TRACE(s.where);
            h.mouseMove(s.mx, s.my);
            ASSERT_TRUE(shown());
            EXPECT_DOUBLE_EQ(tip->x(), s.x);
            EXPECT_DOUBLE_EQ(tip->y(), s.y);
        }
    }
}
