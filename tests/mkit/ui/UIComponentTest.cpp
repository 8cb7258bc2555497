/*
 * Tests how a component takes over a skin: it binds named children to typed fields, takes the
 * skin's place, traces parts that do not fit, and has its size measured or fixed. Others cover
 * rendering, data updates and the part tables that can be read without an instance. The small
 * components declared here list their parts in describeParts and log their hooks. Skins come from
 * uitest::clip, and the harness supplies the stage and the frames that drive render passes.
 */
#include "mkit/ui/UIComponent.h"
#include "UiFixtures.h"
#include "engine/core/Log.h"
#include "engine/display/Shape.h"
#include "engine/platform/headless/Harness.h"
#include "engine/text/TextField.h"
#include "mkit/MkitSetting.h"
#include "mkit/ui/controls/MoButton.h"
#include "mkit/ui/controls/MoSwitch.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by the hooks of both classes below in call order, so one comparison shows how they
// interleave. The list outlives each test and building a skinned window adds to it, so clear it
// just before the calls to be compared.
std::vector<std::string> events;

// Logs when its own skin is complete, after the base class has done its part, to show that a
// nested component finishes before the window around it.
class RecordingButton : public mkit::MoButton {
    MKIT_COMPONENT(RecordingButton)
protected:
    void onSkinComplete() override {
        MoButton::onSkinComplete();
        events.push_back("button skin");
    }
};
// Adds no parts of its own; the call to the base is what gives this class the button's three
// parts.
void RecordingButton::describeParts(mkit::PartTable& t) {
    MoButton::describeParts(t);
}

// Its parts cover the different outcomes of binding: a nested component, a plain text, an input
// text, and a required clip that the skin lacks.
class TestWindow : public mkit::UIComponent {
    MKIT_COMPONENT(TestWindow)
public:
    using UIComponent::UIComponent;
    std::shared_ptr<RecordingButton> btn_yes;
    std::shared_ptr<engine::TextField> text_title, text_input;
    std::shared_ptr<engine::Clip> mc_missing;
    int renders = 0;
    void reset() override { events.push_back("reset"); }

protected:
    void onSkinComplete() override { events.push_back("window skin"); }
    void onRender() override { ++renders; }
    void onDataUpdate() override { events.push_back("update " + data().toText()); }
};
// The field's name is also the name looked up in the skin, so renaming a field breaks its binding.
// The trailing true marks a part as required; without it a part is optional.
void TestWindow::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({"skin.test.Window"});
    MKIT_PART(t, TestWindow, btn_yes, true);
    MKIT_PART(t, TestWindow, text_title);
    MKIT_PART(t, TestWindow, text_input);
    MKIT_PART(t, TestWindow, mc_missing, true);
}

// Asks for a clip where the skin has a text field.
class Odd : public mkit::UIComponent {
    MKIT_COMPONENT(Odd)
public:
    using UIComponent::UIComponent;
    std::shared_ptr<engine::Clip> text_title;
};
void Odd::describeParts(mkit::PartTable& t) {
    MKIT_PART(t, Odd, text_title);
}

// Changes the global UI scale for one scope. The destructor puts it back even when an ASSERT
// leaves the test early, but always to 1 and not to the former value, so these scopes must not be
// nested.
struct UIScaleOf {
    explicit UIScaleOf(double s) { mkit::MkitSetting::UIScale = s; }
    ~UIScaleOf() { mkit::MkitSetting::UIScale = 1; }
};

} // namespace

TEST(UIComponent, BindsPartsNestedFirstInTheirPlaceWithTheirTransform) {
    engine::headless::Harness h(300, 200);
    UIScaleOf scale(1.1);
    fixtures::TraceCapture log;
    events.clear();
    auto skin = uitest::clip("skin.test.Window");
    auto child = skin->getChildByName("btn_yes");
    // Taken before the window is made, because binding puts the button at this index in place of
    // the child.
    int childIndex = skin->getChildIndex(child);
    auto window = engine::make<TestWindow>(skin);

    EXPECT_EQ(events, (std::vector<std::string>{"button skin", "window skin"}));
    ASSERT_TRUE(window->btn_yes);
    EXPECT_EQ(window->btn_yes->parent(), skin.get());
    EXPECT_EQ(skin->getChildIndex(window->btn_yes), childIndex);
    // The child is now the button's skin and sits inside it, so the chain runs from the window's
    // skin to the button to the child.
    EXPECT_EQ(window->btn_yes->skin(), child);
    EXPECT_EQ(child->parent(), window->btn_yes.get());
    // The transform moves from the child to the button and the child is reset to identity; kept on
    // both, it would apply twice. The UI scale goes to the window alone, or the button would show
    // it twice as well.
    EXPECT_EQ(window->btn_yes->matrix(), (engine::Matrix{2, 0, 0, 1, 20, 60})); // not the 1.1
    EXPECT_EQ(child->matrix(), engine::Matrix{});
    EXPECT_DOUBLE_EQ(window->scaleX(), 1.1);
    EXPECT_EQ(window->skin(), skin);
    EXPECT_EQ(window->getChildAt(window->numChildren() - 1), skin);

    ASSERT_TRUE(window->text_title && window->text_input);
    // Binding turns the mouse off for a plain text, while an input text has to keep it.
    EXPECT_FALSE(window->text_title->mouseEnabled());
    EXPECT_FALSE(window->text_title->mouseWheelEnabled());
    EXPECT_TRUE(window->text_input->mouseEnabled());
    EXPECT_TRUE(window->text_input->mouseWheelEnabled());

    // A required part the skin lacks: empty, one trace naming the symbol and the part.
    EXPECT_FALSE(window->mc_missing);
    EXPECT_EQ(uitest::count(log.text(), "皮肤缺少部件 skin.test.Window mc_missing"), 1);

    // The window stands on the stage at 1.1: the button's bounds show both transforms.
    h.stage()->addChild(window);
    auto b = window->btn_yes->getBounds(nullptr);
    // The button's x of 20 times 1.1 gives 22; its width is the skin's 80, times 2 from its own
    // matrix, times 1.1 from the window, 176 in all.
    EXPECT_NEAR(b.x, 22, 1e-9);
    EXPECT_NEAR(b.width, 80 * 2 * 1.1, 1e-9);
}

TEST(UIComponent, APartOfTheWrongKindIsTracedAndLeftEmpty) {
    engine::headless::Harness h;
    fixtures::TraceCapture log;
    auto odd = engine::make<Odd>(uitest::clip("skin.test.Window"));
    // A mismatch does not throw: the component is still built, with the field left null.
    EXPECT_FALSE(odd->text_title);
    EXPECT_TRUE(log.contains("皮肤部件类型不符 skin.test.Window text_title"));
}

TEST(UIComponent, ASkinInsideAContainerGivesTheComponentItsPlace) {
    engine::headless::Harness h;
    auto box = engine::make<engine::Sprite>();
    auto a = box->addChild(engine::make<engine::Shape>());
    auto skin = box->addChild(uitest::clip("skin.test.Button"));
    auto c = box->addChild(engine::make<engine::Shape>());
    auto button = engine::make<mkit::MoButton>(skin);
    // The count stays at 3 because the button replaces the skin in the box; the two shapes show
    // that it takes the same index and not the end.
    ASSERT_EQ(box->numChildren(), 3);
    EXPECT_EQ(box->getChildAt(0), a);
    EXPECT_EQ(box->getChildAt(1), button);
    EXPECT_EQ(box->getChildAt(2), c);
    EXPECT_EQ(skin->parent(), button.get());
}

TEST(UIComponent, NoSkinIsTracedAndBindsNothing) {
    engine::headless::Harness h;
    fixtures::TraceCapture log;
    auto w = engine::make<TestWindow>();
    EXPECT_FALSE(log.contains("皮肤设置不能为空!")); // none given at construction: no skin
    events.clear();
    w->setSkin(uitest::clip("skin.test.Window"));
    // Setting null drops the skin set before, leaving no children, and is traced, unlike building
    // the component without a skin.
    w->setSkin(nullptr);
    EXPECT_TRUE(log.contains("皮肤设置不能为空!"));
    EXPECT_FALSE(w->skin());
    EXPECT_EQ(w->numChildren(), 0);
}

TEST(UIComponent, OneRenderPerPassAndOnlyOnTheStage) {
    engine::headless::Harness h;
    auto w = engine::make<TestWindow>(uitest::clip("skin.test.Window"));
    h.frames(2);
    EXPECT_EQ(w->renders, 0); // off the stage: no pass for it
    h.stage()->addChild(w);
    h.frames(1);
    EXPECT_EQ(w->renders, 1); // the request made by skinning, run once it is on the stage
    // Three requests before a pass merge into one render, and the second frame adds none, so the
    // count goes from 1 to 2.
    w->sendRender();
    w->sendRender();
    w->sendRender();
    h.frames(2);
    EXPECT_EQ(w->renders, 2);

    // Children mark it but ask for no pass; a later request brings it.
    w->addChild(engine::make<engine::Shape>());
    EXPECT_TRUE(w->changed());
    h.frames(1);
    EXPECT_EQ(w->renders, 2);
    auto other = engine::make<TestWindow>();
    h.stage()->addChild(other); // asks for a pass of its own
    h.frames(1);
    EXPECT_EQ(w->renders, 3);

    // Off the stage again: no passes; the flag waits for the next time on it.
    h.stage()->removeChild(w);
    w->sendRender();
    h.frames(2);
    EXPECT_EQ(w->renders, 3);
    EXPECT_TRUE(w->changed());
    h.stage()->addChild(w);
    h.frames(1);
    EXPECT_EQ(w->renders, 4);
}

TEST(UIComponent, SizeIsMeasuredOrFixed) {
    engine::headless::Harness h;
    // With false as the second argument the size is a stored number that starts at 50 x 50,
    // whatever the skin measures. Setting the width changes that number and leaves the scale at 1.
    auto fixed = engine::make<mkit::MoButton>(uitest::clip("skin.test.Button"), false);
    EXPECT_DOUBLE_EQ(fixed->width(), 50);
    EXPECT_DOUBLE_EQ(fixed->height(), 50);
    fixed->setWidth(80);
    EXPECT_DOUBLE_EQ(fixed->width(), 80);
    EXPECT_DOUBLE_EQ(fixed->scaleX(), 1);

    auto measured = engine::make<mkit::MoButton>(uitest::clip("skin.test.Button"));
    EXPECT_DOUBLE_EQ(measured->width(), 80);
    EXPECT_DOUBLE_EQ(measured->height(), 24);
    // A measured component reaches a new width by scaling: 160 over the skin's 80 gives a scaleX
    // of 2.
    measured->setWidth(160);
    EXPECT_DOUBLE_EQ(measured->scaleX(), 2);
    EXPECT_DOUBLE_EQ(measured->width(), 160);
}

TEST(UIComponent, DataResetsThenUpdatesEveryTime) {
    engine::headless::Harness h;
    auto w = engine::make<TestWindow>();
    events.clear();
    w->setData(7);
    // Equal data is not skipped: the second 7 runs reset and update again, in that order.
    w->setData(7);
    EXPECT_EQ(events, (std::vector<std::string>{"reset", "update 7", "reset", "update 7"}));
    EXPECT_EQ(*w->data().as<int>(), 7);
}

TEST(UIComponent, RemovingAnObjectThatIsNoChildChangesNothing) {
    engine::headless::Harness h;
    auto w = engine::make<TestWindow>();
    auto stranger = engine::make<engine::Shape>();
    // Both overloads, by shared pointer and by raw pointer, hand the object back and do not throw.
    EXPECT_EQ(w->removeChild(stranger), stranger);
    EXPECT_EQ(w->removeChild(stranger.get()), stranger);
    EXPECT_EQ(w->numChildren(), 0);
}

TEST(UIComponent, PartTablesAreReadableFromOutside) {
    using mkit::PartKind;
    auto* button = mkit::ComponentRegistry::find("MoButton");
    ASSERT_TRUE(button);
    ASSERT_EQ(button->parts.size(), 3u);
    EXPECT_EQ(button->parts[0].name, "mc_bg");
    EXPECT_EQ(button->parts[0].kind, PartKind::Clip);
    EXPECT_TRUE(button->parts[0].required);
    EXPECT_EQ(button->part("text_text")->kind, PartKind::Text);
    EXPECT_FALSE(button->part("text_text")->required);
    EXPECT_EQ(button->part("img_selected")->kind, PartKind::Display);

    auto* window = mkit::ComponentRegistry::find("TestWindow");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->symbols, (std::vector<std::string>{"skin.test.Window"}));
    auto* yes = window->part("btn_yes");
    ASSERT_TRUE(yes && yes->component);
    EXPECT_EQ(yes->kind, PartKind::Component);
    // The component member is a function that returns the nested class's own table, so a reader
    // can walk down the nesting without building anything.
    EXPECT_EQ(yes->component().className, "RecordingButton");
    EXPECT_EQ(yes->component().parts.size(), 3u); // the button's own, through its base
    // The check the binding makes, for a skin checker to reuse.
    auto skin = uitest::clip("skin.test.Window");
    EXPECT_TRUE(window->part("text_title")->accepts(*skin->getChildByName("text_title")));
    // The same text field that fits a text part is refused by a part that wants a clip.
    EXPECT_FALSE(button->part("mc_bg")->accepts(*skin->getChildByName("text_title")));

    auto* sw = mkit::ComponentRegistry::find("MoSwitch");
    ASSERT_TRUE(sw);
    // A numbered entry holds a name prefix and a component table instead of one full part name.
    ASSERT_EQ(sw->numbered.size(), 1u);
    EXPECT_EQ(sw->numbered[0].prefix, "btn_");
    EXPECT_EQ(sw->numbered[0].component().className, "MoButton");
    bool sawBase = false;
    for (auto* c : mkit::ComponentRegistry::all())
        sawBase = sawBase || c->className == "UIComponent";
    EXPECT_TRUE(sawBase);
}
