// The SDL backend on SDL's dummy video driver (set for every test by the build): a real window
// surface in memory, real SDL events.
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace engine;
using engine::sdl::SdlPlatform;

namespace {

// Drives the SDL platform from both sides: events pushed into SDL's queue are checked where they
// arrive on the stage, and what the stage draws is read back from the window surface. The fixture
// opens a 160x120 window and attaches a deliberately different 10x10 stage, and the loop runs on
// virtual time, so frames come only when a test advances it. Pushed events wait until the platform
// is pumped, by the test or by the loop's poller. The last two tests open windows of their own
// because they vary the opening options.
sdl::WindowOptions options(const char* title, int w, int h, const char* icon = "") {
    sdl::WindowOptions o;
    o.title = title;
    o.width = w;
    o.height = h;
    o.iconPath = icon;
    return o;
}

struct SdlFixture : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<SdlPlatform> platform;
    std::shared_ptr<Stage> stage;

    void SetUp() override {
        platform = SdlPlatform::open(options("test", 160, 120));
        stage = make<Stage>(10, 10);
        // The blue background lets the pixel checks tell bare stage from a drawn shape.
        stage->setColor(0x0000ff);
        platform->attach(stage, loop);
    }
    void TearDown() override {
        stage.reset();
        platform->close();
    }

    // SDL returns 1 when an event was queued, 0 when a filter dropped it and a negative number on
    // error. The assertion leaves only this helper, so the test itself goes on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    SDL_Event windowEvent(std::uint8_t what, int a = 0, int b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        // Addressed to this platform's own window. For a size change, data1 and data2 are the new
        // width and height.
        e.window.windowID = SDL_GetWindowID(platform->window());
        e.window.event = what;
        e.window.data1 = a;
        e.window.data2 = b;
        return e;
    }
};

} // namespace

TEST_F(SdlFixture, PresentsOnlyTheChangedRectanglesIntoTheWindowSurface) {
    EXPECT_EQ(&Platform::current(), platform.get());
    // Attaching sized the stage to the window.
    EXPECT_EQ(stage->stageWidth(), 160);
    EXPECT_EQ(stage->stageHeight(), 120);
    auto box = make<Shape>();
    box->graphics().beginFill(0xff0000);
    box->graphics().drawRect(0, 0, 20, 10);
    box->setPosition(30, 40);
    stage->addChild(box);

    // One frame at 30 frames a second, about 33.3 ms of virtual time.
    loop.advance(1000.0 / 30);
    EXPECT_EQ(platform->presentCount(), 1u);
    // The box covers x 30 to 49 and y 40 to 49, so this point is inside it and the next two are
    // bare stage.
    EXPECT_EQ(platform->surfacePixel(35, 45), 0xff0000u);
    EXPECT_EQ(platform->surfacePixel(5, 5), 0x0000ffu);
    EXPECT_EQ(platform->surfacePixel(159, 119), 0x0000ffu);

    // A frame where nothing changed presents nothing.
    loop.advance(1000.0 / 30);
    EXPECT_EQ(platform->presentCount(), 1u);

    // A move dirties two places: the old one must be painted blue again and the new one red.
    box->setPosition(100, 80);
    loop.advance(1000.0 / 30);
    EXPECT_EQ(platform->presentCount(), 2u);
    EXPECT_EQ(platform->surfacePixel(35, 45), 0x0000ffu);
    EXPECT_EQ(platform->surfacePixel(105, 85), 0xff0000u);
    int area = 0;
    for (const auto& r : platform->lastPresented()) {
        area += r.w * r.h;
        // The untouched pixel (5,5) must lie in none of the presented rectangles.
        EXPECT_FALSE(r.x <= 5 && r.x + r.w > 5 && r.y <= 5 && r.y + r.h > 5);
    }
    EXPECT_GT(area, 0);
    // The box covers 200 pixels in each of its two places. Presenting the whole window would give
    // 19200, twice this limit of 9600.
    EXPECT_LT(area, 160 * 120 / 2);
}

TEST_F(SdlFixture, WindowEventsReachTheStageAndTheLoop) {
    // Key events are translated and reach the stage (nothing has the focus).
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    KeyModifiers lastMods;
    stage->addEventListener(KeyboardEvent::KEY_DOWN, Callback<Event&>([&](Event& e) {
                                auto* k = e.as<KeyboardEvent>();
                                keys.emplace_back("down", k->keyCode);
                                lastMods = {k->ctrlKey, k->shiftKey, k->altKey};
                                // Shift is held, so the character is the capital although SDL's
                                // key symbol is the small letter. The key code is 65 either way.
                                EXPECT_EQ(k->charCode, 'A');
                            }));
    stage->addEventListener(KeyboardEvent::KEY_UP, Callback<Event&>([&](Event& e) {
                                keys.emplace_back("up", e.as<KeyboardEvent>()->keyCode);
                            }));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    key.key.keysym.mod = KMOD_LSHIFT | KMOD_LCTRL;
    push(key);
    key.type = SDL_KEYUP;
    push(key);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 42;
    move.motion.y = 17;
    push(move);

    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 200, 150));
    int resizes = 0;
    // Added after the size event was pushed but still in time, because pushing only queues it.
    stage->addEventListener(Event::RESIZE, Callback<Event&>([&](Event&) { ++resizes; }));

    // A single call delivers everything queued so far: both keys, the motion and the resize.
    EXPECT_TRUE(platform->pumpEvents());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], std::make_pair(std::string("down"), 65u));
    EXPECT_EQ(keys[1], std::make_pair(std::string("up"), 65u));
    EXPECT_TRUE(lastMods.shift && lastMods.ctrl && !lastMods.alt);
    EXPECT_EQ(stage->stageMouseX(), 42);
    EXPECT_EQ(stage->stageMouseY(), 17);
    EXPECT_EQ(stage->stageWidth(), 200);
    EXPECT_EQ(stage->stageHeight(), 150);
    EXPECT_EQ(resizes, 1);

    // The loop's poller pumps too, and a quit request ends the loop.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(loop.quitting());
    // The quit request sits in the queue until the loop runs its poller, and one virtual
    // millisecond is enough for that.
    loop.advance(1);
    EXPECT_TRUE(loop.quitting());
}

TEST_F(SdlFixture, MouseButtonsWheelAndLeavingReachTheStageDispatch) {
    auto target = make<Sprite>();
    target->graphics().beginFill(0x00ff00);
    target->graphics().drawRect(0, 0, 40, 40);
    target->setPosition(20, 20);
    stage->addChild(target);
    std::vector<std::string> seen;
    for (const char* type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK,
                             MouseEvent::RIGHT_CLICK, MouseEvent::MOUSE_WHEEL})
        target->addEventListener(type, Callback<Event&>([&seen](Event& e) {
                                     auto* m = e.as<MouseEvent>();
                                     // Written as type@x,y in the target's own coordinates, with
                                     // the delta added only when it is not zero. The target is at
                                     // (20,20), so a press at (30,25) reads "mouseDown@10,5".
                                     seen.push_back(
                                         e.type() + "@" + std::to_string(int(m->localX)) + "," +
                                         std::to_string(int(m->localY)) +
                                         (m->delta ? " " + std::to_string(m->delta) : ""));
                                 }));
    stage->addEventListener(MouseEvent::MOUSE_LEAVE,
                            Callback<Event&>([&seen](Event& e) { seen.push_back(e.type()); }));

    auto button = [](std::uint32_t type, std::uint8_t which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 30;
    move.motion.y = 25;
    push(move);
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 25));
    // Released one pixel from where it was pressed: still a click, because both ends are on the
    // same target, and it is reported at the release point.
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 26));
    // The right button gives a single rightClick and no mouseDown or mouseUp, which stand for the
    // left button.
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 35, 30));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 35, 30));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 35, 30)); // side buttons are not passed on
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // One wheel step counts as three lines, so -1 arrives as -3. The event sets no position, and
    // the last pointer place (35,30) gives the local 15,10.
    wheel.wheel.y = -1;
    push(wheel);
    wheel.wheel.y = 2;
    // Flipped means that SDL reports the opposite sign, so 2 is turned into -2 and arrives as -6.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    push(windowEvent(SDL_WINDOWEVENT_LEAVE));
    platform->pumpEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"mouseDown@10,5", "mouseUp@11,6", "click@11,6",
                                              "rightClick@15,10", "mouseWheel@15,10 -3",
                                              "mouseWheel@15,10 -6", "mouseLeave"}));
}

TEST_F(SdlFixture, ClipboardTextInputAndCursor) {
    platform->setClipboardText("复制 copy");
    EXPECT_EQ(platform->clipboardText(), "复制 copy");

    // Opening a window leaves text input off until somebody asks for it.
    EXPECT_FALSE(SDL_IsTextInputActive());
    platform->startTextInput({12.5, 30, 2, 18});
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_TRUE(platform->textInputActive());
    // The rectangle is kept with its fraction, although SDL's own rectangles hold whole numbers.
    EXPECT_EQ(platform->textInputRect(), (Rectangle{12.5, 30, 2, 18}));
    platform->stopTextInput();
    EXPECT_FALSE(SDL_IsTextInputActive());

    platform->setSystemCursor(SystemCursor::Hand);
    EXPECT_EQ(platform->systemCursor(), SystemCursor::Hand);
    platform->showCursor(false);
    EXPECT_FALSE(platform->cursorVisible());
    // SDL_QUERY reads the cursor's state without changing it, which confirms that SDL itself was
    // told.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    platform->showCursor(true);
}

TEST(SdlPlatform, TheIconIsReadFromAPngAndABadOneIsReportedWhileTheWindowStillOpens) {
    // The process number keeps test processes that run side by side from sharing one file.
    const auto png = (std::filesystem::temp_directory_path() /
                      ("varnok-icon-" + std::to_string(::getpid()) + ".png"))
                         .string();
    BitmapData(16, 16, true, 0xff40a040).savePng(png);
    struct Case {
        std::string path;
        bool reported;
    };
    for (const Case& c : {Case{png, false}, Case{"/nonexistent/icon.png", true}}) {
        // The capture must exist before the window opens, since the message is logged during
        // opening.
        LogCapture log;
        auto p = SdlPlatform::open(options("icon", 32, 32, c.path.c_str()));
        EXPECT_TRUE(p->isOpen());
        EXPECT_EQ(log.contains("window icon " + c.path + " cannot be read"), c.reported)
            << log.text();
        p->close();
        EXPECT_FALSE(p->isOpen());
        // Once closed, the platform is no longer the current one.
        EXPECT_NE(&Platform::current(), p.get());
    }
    std::filesystem::remove(png);
    // A side of zero is refused by an exception, unlike a bad icon, which is merely logged.
    EXPECT_THROW(SdlPlatform::open(options("bad", 0, 10)), std::invalid_argument);
}

TEST(SdlPlatform, AWindowWithAMinimumSizeNeverGetsSmaller) {
    Loop loop{Loop::Time::Virtual};
    // The minimum works on each side by itself: 700x450 opens as 900x600, while 1200x500 keeps its
    // width and only the height is raised to 600.
    struct Case {
        int width, height;    // asked for at opening
        int openedW, openedH; // what opened
    } cases[] = {{1000, 650, 1000, 650}, {700, 450, 900, 600}, {1200, 500, 1200, 600}};
    for (auto& c : cases) {
        auto o = options("minimum", c.width, c.height);
        o.minWidth = 900;
        o.minHeight = 600;
        auto p = SdlPlatform::open(o);
        auto stage = make<Stage>(10, 10);
        p->attach(stage, loop);
        EXPECT_EQ(p->width(), c.openedW);
        EXPECT_EQ(p->height(), c.openedH);
        EXPECT_EQ(stage->stageWidth(), c.openedW);
        EXPECT_EQ(stage->stageHeight(), c.openedH);
        int minW = 0, minH = 0;
        // The minimum is also handed to SDL, which then holds back resizes itself.
        SDL_GetWindowMinimumSize(p->window(), &minW, &minH);
        EXPECT_EQ(minW, 900);
        EXPECT_EQ(minH, 600);
        // Shrunk below it (by the user or the window manager's request), it stops there.
        SDL_SetWindowSize(p->window(), 700, 450);
        p->pumpEvents();
        EXPECT_EQ(p->width(), 900);
        EXPECT_EQ(p->height(), 600);
        EXPECT_EQ(stage->stageWidth(), 900);
        EXPECT_EQ(stage->stageHeight(), 600);
        // A window system that ignores the hint makes it smaller all the same: the stage keeps
        // the smallest size, and the window shows its top-left part.
        SDL_Event smaller{};
        smaller.type = SDL_WINDOWEVENT;
        smaller.window.windowID = SDL_GetWindowID(p->window());
        smaller.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        smaller.window.data1 = 700;
        smaller.window.data2 = 450;
        // Given straight to the handler, so SDL's own limit plays no part and the platform must
        // clamp the 700x450 by itself.
        p->handleEvent(smaller);
        EXPECT_EQ(stage->stageWidth(), 900);
        EXPECT_EQ(stage->stageHeight(), 600);
        // Above the minimum the stage follows the window freely again, even after the clamped
        // event.
        SDL_SetWindowSize(p->window(), 1200, 780);
        p->pumpEvents();
        EXPECT_EQ(stage->stageWidth(), 1200);
        EXPECT_EQ(stage->stageHeight(), 780);
        p->close();
    }
}
