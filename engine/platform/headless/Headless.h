#pragma once
// A whole engine without a window: a virtual-time loop, a stage and the in-memory platform, with
// input injected at stage coordinates. Tests and tools drive it; nothing waits for real time.
//
// The loop, the stage and the platform belong to this object; the platform is installed while it
// lives (and the memory-only default comes back afterwards). Input goes through the stage's
// `inject*` door exactly like a window's would.
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/platform/headless/HeadlessPlatform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::headless {

class Headless {
public:
    explicit Headless(int width = 900, int height = 600, std::uint32_t color = 0xffffff);
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    Loop& loop() { return *loop_; }
    const std::shared_ptr<Stage>& stage() const { return stage_; }
    HeadlessPlatform& platform() { return *platform_; }

    // --- time (virtual)
    void advance(double ms) { loop_->advance(ms); }
    // Runs `n` frame ticks of the loop (enter-frame, render, present).
    void frames(int n);
    // Advances virtual time one frame at a time until `done()` holds, at most `maxMs`; returns
    // done(). Loaders and sockets finish on real I/O: use loop().waitUntil for those.
    bool advanceUntil(const std::function<bool()>& done, double maxMs);

    // --- mouse (stage coordinates; button 0 left, 1 middle, 2 right)
    void mouseMove(double x, double y);
    void mouseDown(double x, double y, int button = 0);
    void mouseUp(double x, double y, int button = 0);
    // Move, press and release at one point.
    void click(double x, double y, int button = 0);
    // Press at `from`, move in `steps` even steps, release at `to`.
    void drag(Point from, Point to, int steps = 4);
    void wheel(double x, double y, int delta);
    void mouseLeave();

    // --- keyboard
    void keyDown(std::uint32_t keyCode, std::uint32_t charCode = 0, KeyModifiers mods = {});
    void keyUp(std::uint32_t keyCode, std::uint32_t charCode = 0, KeyModifiers mods = {});
    // Down and up.
    void pressKey(std::uint32_t keyCode, std::uint32_t charCode = 0, KeyModifiers mods = {});
    // Types UTF-8 text: one "textInput" per character, as a keyboard does.
    void typeText(const std::string& utf8);
    // The input method's composition in progress (`cursor` in characters), then its commit.
    void compose(const std::string& utf8, int cursor, int selectionLength = 0);
    void commitComposition(const std::string& utf8);

    // Renders a frame (whatever changed) and writes the stage as a PNG. Throws
    // std::runtime_error when the file cannot be written.
    void screenshot(const std::string& path);
    // The stage's pixel (0xAARRGGBB) after rendering what changed.
    std::uint32_t pixel(int x, int y);

private:
    std::unique_ptr<Loop> loop_; // declared first: outlives the stage
    std::shared_ptr<HeadlessPlatform> platform_;
    std::shared_ptr<Stage> stage_;
};

} // namespace engine::headless
