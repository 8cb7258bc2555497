/*
 * Checks how a MoSwitch turns the numbered children of its skin into buttons and keeps one of them
 * selected. Numbers start at 1 while the button list starts at 0, and the flag is 0 until
 * something is selected. Both a click and selectFlag() move the flag, but they raise different
 * events; value() then gives the entry for the current flag.
 */
#include "mkit/ui/controls/MoSwitch.h"
#include "UiFixtures.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/event/UIEvent.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mkit::MoSwitch;
using mkit::UIEvent;

TEST(MoSwitch, FindsButtonsByNumberUpToTheFirstGap) {
    engine::headless::Harness h;
    auto skin = uitest::clip("skin.test.Switch");
    // Taken before the switch is made, because the switch then puts a button in the child's place:
    // the button's parent is the skin, and the child becomes the button's own skin.
    auto child2 = skin->getChildByName("btn_2");
    auto sw = engine::make<MoSwitch>(skin);
    ASSERT_EQ(sw->buttons().size(), 2u);
    EXPECT_EQ(sw->buttons()[1]->skin(), child2);
    EXPECT_EQ(sw->buttons()[1]->parent(), skin.get());
    EXPECT_DOUBLE_EQ(child2->x(), 90); // the child keeps its placement inside the button
    EXPECT_EQ(sw->flag, 0);
    EXPECT_TRUE(sw->value().is_null());
}

TEST(MoSwitch, ClicksSelectWithEventsInOrder) {
    engine::headless::Harness h(400, 100);
    auto sw = engine::make<MoSwitch>(uitest::clip("skin.test.Switch4"));
    h.stage()->addChild(sw);
    std::vector<std::string> seen;
    for (auto type : {UIEvent::CHANGE, UIEvent::SELECT})
        sw->addEventListener(type, [&seen](engine::Event& e) { seen.push_back(e.type()); });
    sw->selectFlag(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"mochange"})); // by code: no "moselect"
    seen.clear();

    auto& b = sw->buttons();
    h.clickObject(b[1]);
    EXPECT_FALSE(b[0]->selected());
    EXPECT_TRUE(b[1]->selected());
    EXPECT_EQ(sw->flag, 2);
    EXPECT_EQ(sw->selectedButton(), b[1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"mochange", "moselect"}));
    seen.clear();
    // Clicking the selected button raises nothing and does not deselect it, unlike the repeated
    // selectFlag() below.
    h.clickObject(b[1]);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(b[1]->selected());

    sw->selectFlag(2); // the selected one again: still a change
    EXPECT_EQ(seen, (std::vector<std::string>{"mochange"}));
    EXPECT_TRUE(b[1]->selected());

    // With one argument setEnabled() disables; number 3 is the button at index 2.
    sw->setEnabled(3);
    EXPECT_FALSE(b[2]->enabled());
    sw->setEnabled(3, true);
    EXPECT_TRUE(b[2]->enabled());
}

TEST(MoSwitch, ValuesByNumber) {
    engine::headless::Harness h;
    fixtures::TraceCapture log;
    auto sw = engine::make<MoSwitch>(uitest::clip("skin.test.Switch4"));
    sw->setValues({0, 1, 2, 3});
    // A list is numbered from 1, so flag 4 picks the fourth entry, 3.
    sw->selectFlag(4);
    EXPECT_EQ(sw->value(), 3);
    EXPECT_TRUE(log.contains(R"({"1":0,"2":1,"3":2,"4":3})"));
    sw->setValue("4", "bgm");
    EXPECT_EQ(sw->value(), "bgm");
    sw->setValues({"a"}); // the rest stay
    EXPECT_EQ(sw->values.at(1), "a");
    EXPECT_EQ(sw->values.at(2), 1);

    // Numbers out of range and texts that are no number change nothing.
    sw->selectFlag(5);
    sw->selectFlag(0);
    sw->setEnabled(9);
    sw->setValue("x", 1);
    EXPECT_EQ(sw->flag, 4);
    EXPECT_EQ(sw->values.size(), 4u);
    EXPECT_TRUE(log.contains("按钮编号超出范围"));
}
