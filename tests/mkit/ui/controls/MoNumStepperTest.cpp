/*
 * Drives a number stepper with clicks, typed text and setter calls, and checks its value, its
 * shown text, the state of its two buttons and the number of change events. The Stepper fixture
 * puts the control on a headless stage, so that input reaches it through the display tree, and
 * counts the events in one shared counter. A test that first brings the control into a known state
 * sets that counter back to 0 before the calls it measures. The last test builds the control from
 * a skin that lacks the parts, so it needs no stage.
 */
#include "mkit/ui/controls/MoNumStepper.h"
#include "UiFixtures.h"
#include "engine/platform/headless/Harness.h"

#include <gtest/gtest.h>

using mkit::MoNumStepper;

namespace {
// The harness is declared before the stepper, so it exists when the clip is made and is destroyed
// after it. The listener captures this, so a Stepper must not be copied or moved.
struct Stepper {
    engine::headless::Harness h{200, 100};
    std::shared_ptr<MoNumStepper> s = engine::make<MoNumStepper>(uitest::clip("skin.test.Stepper"));
    int changes = 0;
    Stepper() {
        h.stage()->addChild(s);
        s->addEventListener(engine::Event::CHANGE, [this](engine::Event& e) {
            // An event that reaches the stepper from another target is not counted, so the counter
            // holds just the control's own changes.
            if (e.target() == s.get())
                ++changes;
        });
    }
};
} // namespace

TEST(MoNumStepper, ButtonsClampAndTellChanges) {
    Stepper t;
    auto& s = t.s;
    ASSERT_TRUE(s->btn_add && s->btn_sub && s->text_num);
    // A new stepper: range 0 to 0; a press changes nothing and shows both limits.
    EXPECT_TRUE(s->btn_add->enabled());
    t.h.clickObject(s->btn_add);
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(t.changes, 0);
    EXPECT_FALSE(s->btn_add->enabled());
    EXPECT_FALSE(s->btn_sub->enabled());

    s->set(0, 3);
    // The silent setter raises no event, but it still updates the buttons: at the maximum of 3,
    // adding is disabled.
    s->setValueSilently(3);
    EXPECT_EQ(t.changes, 0);
    EXPECT_FALSE(s->btn_add->enabled());
    t.h.clickObject(s->btn_sub);
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(t.changes, 1);
    EXPECT_TRUE(s->btn_add->enabled());
    EXPECT_EQ(s->text_num->text(), "2");

    // 9 is clamped to 3, which is a change from 2 and sends one event. Setting 3 again changes
    // nothing and sends none.
    s->setValue(9);
    EXPECT_EQ(s->value(), 3);
    EXPECT_EQ(t.changes, 2);
    s->setValue(3);
    EXPECT_EQ(t.changes, 2);

    s->set(0, 5);
    s->setValueSilently(4);
    // Lowering the maximum below the value pulls the value from 4 down to 2, and this counts as a
    // change.
    s->setMaxNum(2);
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(t.changes, 3);
    s->set(4, 1); // the minimum wins over the maximum: lowered to it
    EXPECT_EQ(s->minNum(), 1);
    s->setMinNum(6);
    EXPECT_EQ(s->value(), 6); // crossed: the minimum wins

    s->set(0, 5);
    s->setValueSilently(3);
    t.changes = 0;
    s->reset();
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(t.changes, 1);
    s->reset();
    EXPECT_EQ(t.changes, 1);
}

TEST(MoNumStepper, TypingIsReadAsANumberAndClamped) {
    Stepper t;
    auto& s = t.s;
    s->set(0, 5);
    t.h.clickObject(s->text_num);
    // Selecting the whole text makes the commit replace the old digits. 12 is then clamped to 5,
    // and the field is rewritten to show the clamped value.
    s->text_num->setSelection(0, s->text_num->length());
    t.h.commitComposition("12");
    EXPECT_EQ(s->value(), 5);
    EXPECT_EQ(t.changes, 1);
    EXPECT_EQ(s->text_num->text(), "5");
    t.h.typeText("x"); // refused by the field
    EXPECT_EQ(s->text_num->text(), "5");
    s->text_num->setSelection(0, 1);
    t.h.pressKey(8); // Backspace: the empty text reads 0
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(s->text_num->text(), "0");
    s->text_num->setSelection(0, 1);
    // Twenty digits do not fit in a 64-bit integer, so the reading must end at the maximum instead
    // of wrapping round.
    t.h.commitComposition("99999999999999999999");
    EXPECT_EQ(s->value(), 5);
}

TEST(MoNumStepper, DisabledKeepsItsValue) {
    Stepper t;
    auto& s = t.s;
    s->set(0, 5);
    s->setValue(2);
    t.changes = 0;
    s->setEnabled(false);
    EXPECT_FALSE(s->btn_add->enabled());
    EXPECT_FALSE(s->btn_sub->enabled());
    EXPECT_EQ(s->text_num->type(), engine::TextFieldType::Dynamic);
    // While the control is disabled, both setters and reset are ignored, so the 2 set earlier must
    // survive all three calls.
    s->setValue(4);
    s->setValueSilently(4);
    s->reset();
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(t.changes, 0);
    EXPECT_EQ(s->text_num->text(), "2");
    s->setEnabled(true);
    EXPECT_EQ(s->text_num->type(), engine::TextFieldType::Input);
    EXPECT_TRUE(s->btn_add->enabled());
}

TEST(MoNumStepper, ASkinWithoutItsPartsIsSafe) {
    engine::headless::Harness h;
    auto s = engine::make<MoNumStepper>(uitest::clip("skin.test.Text"));
    EXPECT_FALSE(s->btn_add || s->btn_sub || s->text_num);
    // The range and the value work without any part to show them, and each call has to cope with
    // the null parts.
    s->set(0, 4);
    s->setValue(3);
    s->setEnabled(false);
    s->setEnabled(true);
    s->reset();
    EXPECT_EQ(s->value(), 0);
}
