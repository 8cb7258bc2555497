/*
 * Drives a complete engine by calling its loop and stage directly. Time passes only when a caller
 * advances the loop, in steps of one frame period where whole frames matter. Input calls go
 * straight to the stage, and the mouse calls made of several events send a move first so the
 * pointer is in place before a button or wheel event. Reading pixels renders first, so results
 * reflect the current display tree.
 */
#include "engine/platform/headless/Headless.h"

#include "engine/display/BitmapData.h"

#include <cmath>

namespace engine::headless {

Headless::Headless(int width, int height, std::uint32_t color)
    : loop_(std::make_unique<Loop>(Loop::Time::Virtual)),
      platform_(std::make_shared<HeadlessPlatform>()) {
    // Installed before the stage is made, so code that asks for the current platform during the
    // stage's construction gets this one.
    Platform::install(platform_);
    stage_ = make<Stage>(width, height);
    stage_->setColor(color);
}

Headless::~Headless() {
    // The stage goes while its platform is still installed. The check after it leaves alone a
    // platform that someone else installed in the meantime.
    stage_.reset();
    if (&Platform::current() == platform_.get())
        Platform::install(nullptr);
}

void Headless::frames(int n) {
    if (n <= 0)
        return;
    // Counts ticks instead of summing time, so a fractional period (33.33 ms at 30 fps) cannot
    // leave the run a frame short.
    const std::uint64_t target = loop_->frameCount() + static_cast<std::uint64_t>(n);
    const double period = 1000.0 / loop_->frameRate();
    while (loop_->frameCount() < target)
        loop_->advance(period);
}

bool Headless::advanceUntil(const std::function<bool()>& done, double maxMs) {
    const double end = loop_->now() + std::max(0.0, maxMs);
    const double period = 1000.0 / loop_->frameRate();
    // The condition is tested before any time passes and again after the last step. At 25 fps with
    // maxMs 100 the steps are 40, 40 and 20 ms.
    while (!done()) {
        const double left = end - loop_->now();
        if (left <= 0)
            return false;
        loop_->advance(std::min(period, left));
    }
    return true;
}

void Headless::mouseMove(double x, double y) {
    stage_->injectMouseMove(x, y);
}

void Headless::mouseDown(double x, double y, int button) {
    stage_->injectMouseMove(x, y);
    stage_->injectMouseDown(x, y, button);
}

void Headless::mouseUp(double x, double y, int button) {
    stage_->injectMouseMove(x, y);
    stage_->injectMouseUp(x, y, button);
}

void Headless::click(double x, double y, int button) {
    mouseDown(x, y, button);
    stage_->injectMouseUp(x, y, button);
}

void Headless::drag(Point from, Point to, int steps) {
    // At least one step, which also avoids dividing by zero. Four steps from x 0 to 100 move to
    // 25, 50, 75 and 100.
    steps = std::max(1, steps);
    mouseDown(from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps;
        stage_->injectMouseMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    stage_->injectMouseUp(to.x, to.y);
}

void Headless::wheel(double x, double y, int delta) {
    stage_->injectMouseMove(x, y);
    stage_->injectMouseWheel(x, y, delta);
}

void Headless::mouseLeave() {
    stage_->injectMouseLeave();
}

void Headless::keyDown(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    stage_->injectKeyDown(keyCode, charCode, mods);
}

void Headless::keyUp(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    stage_->injectKeyUp(keyCode, charCode, mods);
}

void Headless::pressKey(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    keyDown(keyCode, charCode, mods);
    keyUp(keyCode, charCode, mods);
}

void Headless::typeText(const std::string& utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The length of one UTF-8 sequence from its lead byte; a stray byte goes alone.
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t len = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xe  ? 3
                          : (lead >> 3) == 0x1e ? 4
                                                : 1;
        // Text cut off inside a sequence yields just the bytes that remain.
        len = std::min(len, utf8.size() - i);
        stage_->injectTextInput(utf8.substr(i, len));
        i += len;
    }
}

void Headless::compose(const std::string& utf8, int cursor, int selectionLength) {
    stage_->injectTextEditing(utf8, cursor, selectionLength);
}

void Headless::commitComposition(const std::string& utf8) {
    // Empties the composition before the final text arrives, so the two never stand side by side.
    stage_->injectTextEditing("", 0, 0);
    stage_->injectTextInput(utf8);
}

void Headless::screenshot(const std::string& path) {
    stage_->renderFrame();
    stage_->backBuffer()->savePng(path);
}

std::uint32_t Headless::pixel(int x, int y) {
    stage_->renderFrame();
    return stage_->backBuffer()->getPixel32(x, y);
}

} // namespace engine::headless
