/*
 * Feeds pointer, wheel, key and text input into a stage and checks which objects receive events
 * and in what order. Picking comes first, as the object found under the pointer decides the hover,
 * button and wheel events; key and text input go to the focused object, or keys to the stage if
 * there is none. Small sprites with fixed rectangles make each expected target easy to work out. A
 * journal turns events into short strings for comparison, and the last tests remove objects from
 * inside their own listeners.
 */
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// The rectangle is drawn at x, y in the sprite's own graphics and the sprite itself stays at 0, 0.
// Local and parent coordinates are therefore equal until a test moves it.
std::shared_ptr<Sprite> box(const std::string& name, double x, double y, double w, double h) {
    auto s = make<Sprite>();
    s->setName(name);
    s->graphics().beginFill(0xff0000);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

std::string nameOf(const EventDispatcher* d) {
    auto* o = dynamic_cast<const DisplayObject*>(d);
    if (!o)
        return "?";
    // The stage is a display object as well, so it has to be recognised before the name is used.
    if (dynamic_cast<const Stage*>(o))
        return "stage";
    return o->name();
}
std::string nameOf(const std::weak_ptr<InteractiveObject>& w) {
    auto p = w.lock();
    // A dash stands for no object, whether none was set or it is already gone.
    return p ? nameOf(p.get()) : "-";
}

// Records the at-target phase of the given event types on each object listened to.
struct Journal {
    std::vector<std::string> lines;
    // The listeners keep a pointer to this journal, so it has to outlive every dispatch to the
    // watched objects.
    void watch(const std::shared_ptr<DisplayObject>& o, std::initializer_list<const char*> types) {
        for (auto* t : types)
            o->addEventListener(t, [this](Event& e) {
                // Without this, an event on a child would be recorded again when it bubbles
                // through a watched parent.
                if (e.eventPhase() != Event::Phase::AtTarget)
                    return;
                std::string line = e.type() + "@" + nameOf(e.target());
                // Only over and out events carry a related object worth noting; these lines end
                // with < and its name, as in mouseOut@inner<outer.
                bool related = e.type().find("Over") != std::string::npos ||
                               e.type().find("Out") != std::string::npos;
                if (auto* m = e.as<MouseEvent>(); m && related)
                    line.append("<").append(nameOf(m->relatedObject));
                lines.push_back(line);
            });
    }
    // Hands over the lines and leaves the journal empty, so each check sees only what happened
    // since the last one.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

struct StageFixture : ::testing::Test {
    // Declared before the stage, so it is created first and destroyed last.
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage = make<Stage>(400, 300);
};
} // namespace

using Picking = StageFixture;

TEST_F(Picking, HonoursVisibilityMouseFlagsShapesHitAreaAndScrollRect) {
    // Column 0..100: A below an invisible cover and a mouse-disabled ghost holding a shape; a
    // mouse-disabled container whose interactive child still takes the mouse.
    stage->addChild(box("A", 0, 0, 100, 100));
    auto hidden = stage->addChild(box("hidden", 0, 0, 100, 100));
    hidden->setVisible(false);
    // Lies above A, but neither its own drawing nor the shape inside it may catch the mouse while
    // it is disabled. The point 25,25 must fall through to A.
    auto ghost = std::static_pointer_cast<Sprite>(stage->addChild(box("ghost", 0, 0, 50, 50)));
    ghost->setMouseEnabled(false);
    auto ghostShape = make<Shape>();
    ghostShape->graphics().beginFill(0);
    ghostShape->graphics().drawRect(0, 0, 50, 50);
    ghost->addChild(ghostShape);
    auto passThru = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    passThru->setName("passThru");
    // Turning the mouse off for a container does not turn it off for its children, so kid is still
    // hit at 80,80.
    passThru->setMouseEnabled(false);
    passThru->addChild(box("kid", 60, 60, 40, 40));
    // 100..200: a container that keeps the mouse from its children.
    auto group = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    group->setName("group");
    // The child's area still counts, but the container is reported in its place.
    group->setMouseChildren(false);
    group->addChild(box("inner", 100, 0, 100, 100));
    // 200..300: a circle shape inside a sprite: the sprite is hit inside the circle only.
    auto holder = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    holder->setName("holder");
    auto circle = make<Shape>();
    circle->graphics().beginFill(0);
    // The point 212,12 is inside the circle's bounding box, but 38 away on both axes. That is
    // about 54 from the centre, beyond the radius of 40, so the stage is hit.
    circle->graphics().drawCircle(250, 50, 40);
    holder->addChild(circle);
    // 300..400: a sprite hit only through its hitArea (a 20x20 square in its corner).
    auto ha = std::static_pointer_cast<Sprite>(stage->addChild(box("ha", 300, 0, 100, 100)));
    auto area = make<Shape>();
    area->graphics().beginFill(0);
    area->graphics().drawRect(300, 0, 20, 20);
    // A hit area works even when it is invisible. It also replaces the sprite's own drawing, which
    // is why 380,80 misses ha.
    area->setVisible(false);
    ha->addChild(area);
    ha->setHitArea(area);
    // Row 100..200: a scrollRect window of 50x50 over a 100x100 sprite, and a bitmap in a sprite.
    auto window = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    window->setName("window");
    window->setY(100);
    // The window cuts hits as well as drawing: 75,125 and 25,175 are on big but outside the 50x50
    // window.
    window->setScrollRect(Rectangle{0, 0, 50, 50});
    window->addChild(box("big", 0, 0, 100, 100));
    auto bmpHolder = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    bmpHolder->setName("bmpHolder");
    // Fully transparent pixels still count as a hit. A Bitmap cannot be a mouse target itself, so
    // its parent is reported.
    auto bmp = make<Bitmap>(BitmapData::create(50, 50, true, 0));
    bmp->setPosition(200, 100);
    bmpHolder->addChild(bmp);

    struct Case {
        double x, y;
        const char* expected;
    } cases[] = {
        {25, 25, "A"},      {80, 80, "kid"},    {150, 50, "group"},      {250, 50, "holder"},
        {212, 12, "stage"}, {310, 10, "ha"},    {380, 80, "stage"},      {25, 125, "big"},
        {75, 125, "stage"}, {25, 175, "stage"}, {220, 120, "bmpHolder"}, {390, 290, "stage"},
    };
    for (auto& c : cases)
        EXPECT_EQ(nameOf(stage->objectUnderPoint(c.x, c.y).get()), c.expected)
            << "at " << c.x << "," << c.y;

    group->setMouseEnabled(false); // mouseChildren off and mouse off: nothing in it is hit
    EXPECT_EQ(nameOf(stage->objectUnderPoint(150, 50).get()), "stage");
    ghost->setMouseEnabled(true); // now the ghost's shape stands for the ghost
    EXPECT_EQ(nameOf(stage->objectUnderPoint(25, 25).get()), "ghost");
}

using Hover = StageFixture;

TEST_F(Hover, OverOutAndRollEventsFollowTheAncestorChain) {
    auto outer = stage->addChild(box("outer", 0, 0, 100, 100));
    auto inner = std::static_pointer_cast<Sprite>(outer)->addChild(box("inner", 0, 0, 50, 50));
    auto other = stage->addChild(box("other", 200, 0, 100, 100));
    Journal j;
    std::initializer_list<const char*> types = {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT,
                                                MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT};
    // Watched before any input, so that the first move is recorded as well.
    for (auto& o : {outer, inner, other})
        j.watch(o, types);
    int stageOvers = 0;
    stage->addEventListener(MouseEvent::MOUSE_OVER, [&](Event&) { ++stageOvers; });

    stage->injectMouseMove(25, 25);
    // On entering, roll events run from the outermost object inwards and mouseOver follows for the
    // innermost alone. Nothing lay under the pointer before, hence the dash.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"rollOver@outer<-", "rollOver@inner<-",
                                                  "mouseOver@inner<-"}));
    EXPECT_EQ(stageOvers, 1); // mouseOver bubbles to the stage
    // Still the same target, so no over or out event is sent.
    stage->injectMouseMove(30, 30);
    EXPECT_TRUE(j.take().empty());
    stage->injectMouseMove(75, 75);
    // The pointer moves from child to parent and so never left outer: inner gets a rollOut, but
    // outer gets no rollOver.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseOut@inner<outer", "rollOut@inner<outer",
                                                  "mouseOver@outer<inner"}));
    stage->injectMouseMove(250, 50);
    // Between siblings everything that is left comes before anything that is entered.
    EXPECT_EQ(j.take(),
              (std::vector<std::string>{"mouseOut@outer<other", "rollOut@outer<other",
                                        "rollOver@other<outer", "mouseOver@other<outer"}));
    stage->injectMouseMove(350, 250);
    // Bare stage lies under the pointer now, and it is not reported as the related object.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseOut@other<-", "rollOut@other<-"}));
    stage->injectMouseMove(25, 25);
    j.take();
    stage->injectMouseLeave();
    // On leaving, rollOut runs from the innermost object outwards, the reverse of entering.
    EXPECT_EQ(j.take(),
              (std::vector<std::string>{"mouseOut@inner<-", "rollOut@inner<-", "rollOut@outer<-"}));
}

TEST_F(Hover, TreeChangesUnderAStillPointerUpdateAtTheNextFrameOrMove) {
    auto outer = stage->addChild(box("outer", 0, 0, 100, 100));
    auto inner = std::static_pointer_cast<Sprite>(outer)->addChild(box("inner", 0, 0, 50, 50));
    Journal j;
    std::initializer_list<const char*> types = {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT,
                                                MouseEvent::ROLL_OUT};
    j.watch(outer, types);
    j.watch(inner, types);
    stage->injectMouseMove(25, 25);
    j.take();
    // The test still holds inner, so it can receive its out events after it has left the tree.
    inner->removeFromParent();
    // At 30 frames a second one frame is due after about 33 ms and the next only after 67.
    loop.advance(40); // one frame
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseOut@inner<outer", "rollOut@inner<outer",
                                                  "mouseOver@outer<inner"}));
    // Back again: a move at the same point sees it even before a frame.
    std::static_pointer_cast<Sprite>(outer)->addChild(inner);
    stage->injectMouseMove(25, 25);
    // A rollOver for inner is not listed because that type is not watched in this test.
    EXPECT_EQ(j.take(),
              (std::vector<std::string>{"mouseOut@outer<inner", "mouseOver@inner<outer"}));
}

using Buttons = StageFixture;

TEST_F(Buttons, ClickOnlyWhenDownAndUpHitTheSameObjectAndDoubleClickWhenEnabled) {
    auto a = std::static_pointer_cast<Sprite>(stage->addChild(box("a", 0, 0, 100, 100)));
    auto b = stage->addChild(box("b", 200, 0, 100, 100));
    Journal j;
    std::initializer_list<const char*> types = {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP,
                                                MouseEvent::CLICK, MouseEvent::DOUBLE_CLICK,
                                                MouseEvent::RIGHT_CLICK};
    j.watch(a, types);
    j.watch(b, types);
    // Moves a so that local and stage coordinates differ: a click at stage x 50 is at 40 in the
    // sprite, while y is 40 in both.
    a->setX(10);
    MouseEvent seen("none");
    // Copies the event, as its fields are checked after the dispatch is over.
    a->addEventListener(MouseEvent::CLICK, [&](Event& e) { seen = *e.as<MouseEvent>(); });

    stage->injectMouseDown(50, 50);
    stage->injectMouseUp(250, 50);
    // Pressed on a and released on b: each gets its half, but neither gets a click.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseDown@a", "mouseUp@b"}));

    // The key is never released, and the mouse calls pass no modifiers. The click must take ctrl
    // from the state the key press left behind.
    stage->injectKeyDown(17, 0, {.ctrl = true});
    stage->injectMouseDown(50, 40);
    stage->injectMouseUp(50, 40);
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseDown@a", "mouseUp@a", "click@a"}));
    EXPECT_DOUBLE_EQ(seen.localX, 40);
    EXPECT_DOUBLE_EQ(seen.stageX, 50);
    EXPECT_DOUBLE_EQ(seen.localY, 40);
    EXPECT_TRUE(seen.ctrlKey);

    a->setDoubleClickEnabled(true);
    // Lets enough time pass that the earlier click cannot count as the first half of a double
    // click.
    loop.advance(1000);
    for (int i = 0; i < 2; ++i) {
        stage->injectMouseDown(50, 50);
        stage->injectMouseUp(50, 50);
        loop.advance(100);
    }
    // The second click is replaced by doubleClick; it is not sent in addition.
    EXPECT_EQ(j.take(), (std::vector<std::string>{"mouseDown@a", "mouseUp@a", "click@a",
                                                  "mouseDown@a", "mouseUp@a", "doubleClick@a"}));
    // Button 2 gives rightClick without mouseDown or mouseUp, although both of these are watched.
    stage->injectMouseDown(250, 50, 2);
    stage->injectMouseUp(250, 50, 2);
    EXPECT_EQ(j.take(), (std::vector<std::string>{"rightClick@b"}));
}

TEST_F(Buttons, WheelGoesToTheObjectUnderThePointerAndBubbles) {
    auto outer = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    outer->setName("outer");
    outer->addChild(box("inner", 0, 0, 50, 50));
    std::vector<std::string> got;
    outer->addEventListener(MouseEvent::MOUSE_WHEEL, [&](Event& e) {
        // The listener sits on outer, so a target named inner shows that the event bubbled. The
        // delta arrives with its sign unchanged.
        got.push_back(nameOf(e.target()) + ":" + std::to_string(e.as<MouseEvent>()->delta));
    });
    stage->injectMouseWheel(10, 10, -3);
    stage->injectMouseWheel(300, 10, 2); // the stage: nothing in outer hears it
    EXPECT_EQ(got, (std::vector<std::string>{"inner:-3"}));
}

namespace {
// A sprite that takes the focus when clicked, which the plain boxes in these tests do not.
class Field : public Sprite {
public:
    bool acceptsFocusOnClick() const override { return true; }
};
std::shared_ptr<Field> field(const std::string& name, double x) {
    auto f = make<Field>();
    f->setName(name);
    f->graphics().beginFill(0);
    f->graphics().drawRect(x, 0, 50, 50);
    // Lets Tab reach the field; being focusable by click is a separate setting.
    f->setTabEnabled(true);
    return f;
}
} // namespace

using Focus = StageFixture;

TEST_F(Focus, ClickFocusesKeysAndTextGoToTheFocusAndClickingElsewhereClears) {
    auto f = field("f", 0);
    stage->addChild(f);
    stage->addChild(box("plain", 100, 0, 50, 50));
    std::vector<std::string> got;
    // Listens on the stage to hear keys from wherever they are sent; the target tells which object
    // had the focus.
    stage->addEventListener(KeyboardEvent::KEY_DOWN,
                            [&](Event& e) { got.push_back("key:" + nameOf(e.target())); });
    f->addEventListener(TextEvent::TEXT_INPUT,
                        [&](Event& e) { got.push_back("text:" + e.as<TextEvent>()->text); });
    stage->injectMouseDown(10, 10);
    stage->injectMouseUp(10, 10);
    EXPECT_EQ(stage->focus(), f);
    stage->injectKeyDown(65, 'a');
    stage->injectTextInput("中");
    // The press alone clears the focus, before any release, because plain does not accept it.
    stage->injectMouseDown(110, 10);
    EXPECT_EQ(stage->focus(), nullptr);
    // With no focused object the key event goes to the stage itself.
    stage->injectKeyDown(66, 'b');
    EXPECT_EQ(got, (std::vector<std::string>{"key:f", "text:中", "key:stage"}));
}

TEST_F(Focus, TabFollowsTabIndexThenTreeOrderAndPreventDefaultKeepsTheFocus) {
    auto a = field("a", 0), b = field("b", 60), c = field("c", 120), off = field("off", 180);
    // The tab order is the reverse of the tree order here, so the two rules cannot be confused.
    a->setTabIndex(2);
    b->setTabIndex(1);
    auto holder = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    holder->addChild(a);
    holder->addChild(b);
    stage->addChild(c);
    stage->addChild(off);
    // Last in the tree but skipped, so Tab wraps from c to b.
    off->setTabEnabled(false);
    std::vector<std::string> order;
    auto tab = [&](bool shift) {
        stage->injectKeyDown(9, 9, {.shift = shift});
        // A dash is recorded when nothing has the focus.
        order.push_back(stage->focus() ? stage->focus()->name() : "-");
    };
    for (int i = 0; i < 4; ++i)
        tab(false);
    tab(true);
    tab(true);
    // Forward gives b with index 1, a with index 2, then c, which has no index, and wraps to b.
    // The two steps back with shift give c and a.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c", "b", "c", "a"}));
    // The focus is on a after the last step, so a receives the next Tab and can cancel the move.
    a->addEventListener(KeyboardEvent::KEY_DOWN, [](Event& e) { e.preventDefault(); });
    tab(false);
    EXPECT_EQ(stage->focus(), a);
}

using Safety = StageFixture;

TEST_F(Safety, AListenerRemovingTheTargetDuringMouseDownIsSafe) {
    auto parent = std::static_pointer_cast<Sprite>(stage->addChild(make<Sprite>()));
    std::weak_ptr<DisplayObject> weakTarget;
    std::vector<std::string> got;
    {
        auto target = parent->addChild(box("t", 0, 0, 50, 50));
        weakTarget = target;
        // Kept in a variable because removing a listener needs the same one that was added.
        EventDispatcher::Listener second = [&](Event&) { got.push_back("second"); };
        target->addEventListener(MouseEvent::MOUSE_DOWN, [&, second](Event&) {
            got.push_back("first");
            // Keeps the target alive while this listener works on it; once it returns, only the
            // running dispatch can still need the object.
            auto t = weakTarget.lock();
            t->removeEventListener(MouseEvent::MOUSE_DOWN, second);
            t->removeFromParent(); // the last owner lets go during the dispatch
        });
        target->addEventListener(MouseEvent::MOUSE_DOWN, second);
        // Must never run: the pressed object is gone by the time the button is released.
        target->addEventListener(MouseEvent::CLICK, [&](Event&) { got.push_back("click"); });
    }
    parent->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { got.push_back("parent"); });
    stage->injectMouseMove(10, 10);
    stage->injectMouseDown(10, 10);
    // Neither the hover state nor the remembered press may own the target, or it would still be
    // alive here.
    EXPECT_TRUE(weakTarget.expired());
    stage->injectMouseUp(10, 10);
    stage->injectMouseMove(20, 20);
    loop.advance(100);
    // The second listener was removed before its turn and is skipped. The parent still hears the
    // event, although the target left it during the dispatch.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "parent"}));
}

TEST_F(Safety, AnObjectRemovingItselfDuringEnterFrameStopsTheListenersItRemoved) {
    std::vector<std::string> got;
    auto b = stage->addChild(box("b", 0, 0, 10, 10));
    EventDispatcher::Listener bListener = [&](Event&) { got.push_back("b"); };
    {
        auto a = stage->addChild(box("a", 0, 0, 10, 10));
        // A strong pointer captured by the object's own listener would keep the object alive
        // through itself.
        std::weak_ptr<DisplayObject> weakA = a;
        a->addEventListener(Event::ENTER_FRAME, [&, weakA](Event&) {
            got.push_back("a");
            b->removeEventListener(Event::ENTER_FRAME, bListener);
            if (auto self = weakA.lock())
                self->removeFromParent();
        });
    }
    // Added after a's listener, so a runs first in the frame and can still remove this one.
    b->addEventListener(Event::ENTER_FRAME, bListener);
    // Two frames: the first removes both listeners, the second shows that neither runs again.
    loop.advance(40);
    loop.advance(40);
    EXPECT_EQ(got, (std::vector<std::string>{"a"}));
    // Only a left the tree; b lost its listener but not its place.
    EXPECT_EQ(stage->numChildren(), 1);
}
