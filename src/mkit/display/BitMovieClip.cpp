/*
 * Steps through a collector's frames by handing their pixels and offset to one child bitmap. Being
 * added to the stage registers the clip with the shared frame driver, whose ticks add up elapsed
 * time until a frame is due; leaving the stage or stopping unregisters it. Every frame change goes
 * through show, which takes frame numbers from 1 while current_ and last_ count from 0.
 */
#include "mkit/display/BitMovieClip.h"

#include "mkit/driver/EnterFrameDriver.h"

#include <algorithm>
#include <cmath>

namespace mkit {

BitMovieClip::BitMovieClip(std::shared_ptr<FrameCollector> collector, unsigned fps)
    : bitFrameCollector(std::move(collector)) {
    bitmap = engine::make<engine::Bitmap>();
    init();
    addChild(bitmap);
    play(); // does nothing yet: not on the stage
    // Must come before show, which clamps to last_. A null or empty collector gives 0, so
    // totalFrames is at least 1 and process does not divide by zero.
    last_ = bitFrameCollector && bitFrameCollector->length() > 0
                ? static_cast<int>(bitFrameCollector->length()) - 1
                : 0;
    show(1);
    setFps(fps);
}

void BitMovieClip::initialize() {
    // These go through MoSprite's listener record, so removeAllEventListener also cuts the clip
    // off from stage changes.
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::bind(this, &BitMovieClip::onAdded));
    addEventListener(engine::Event::REMOVED_FROM_STAGE,
                     engine::bind(this, &BitMovieClip::onRemoved));
}

BitMovieClip::~BitMovieClip() = default;

void BitMovieClip::init() {
    setPosition(0, 0);
    setAlpha(1);
    setRotation(0);
    setVisible(true);
    setScaleX(1);
    setScaleY(1);
    current_ = 0;
}

void BitMovieClip::play() {
    if (!onStage() || totalFrames() <= 1)
        return;
    playing_ = true;
    drive(true);
}

void BitMovieClip::stop() {
    if (!onStage() || totalFrames() <= 1)
        return;
    playing_ = false;
    drive(false);
}

void BitMovieClip::drive(bool on) {
    // Keeps regist and remove paired: repeated calls with the same state do not reach the driver.
    if (on == driven_)
        return;
    driven_ = on;
    auto cb = engine::bind(this, &BitMovieClip::onDriverTick);
    if (on)
        EnterFrameDriver::getInstance()->regist(cb);
    else
        EnterFrameDriver::getInstance()->remove(cb);
}

void BitMovieClip::nextFrame() {
    // The + 2 turns the 0-based index into the next 1-based frame. With 3 frames, current_ 1 shows
    // frame 3, and then current_ 2 wraps to frame 1.
    show(current_ >= last_ ? 1 : current_ + 2);
}

void BitMovieClip::show(int frame) {
    current_ = std::clamp(frame - 1, 0, last_);
    if (!bitmap)
        return;
    std::shared_ptr<IFrame> f =
        bitFrameCollector ? bitFrameCollector->get(static_cast<std::size_t>(current_)) : nullptr;
    // A missing frame blanks the picture, but current_ has already moved, so playback goes on from
    // there.
    if (!f) {
        bitmap->setBitmapData(nullptr);
        return;
    }
    bitmap->setBitmapData(f->bitmapData());
    bitmap->setPosition(f->floatX(), f->floatY());
}

double BitMovieClip::process() const {
    return static_cast<double>(currentFrame()) / totalFrames();
}

void BitMovieClip::setProcess(double v) {
    // Rounds to the nearest frame: with 5 frames, 0.5 gives floor(2.5) + 1, frame 3.
    show(static_cast<int>(std::floor((totalFrames() - 1) * v + 0.5)) + 1);
}

void BitMovieClip::setFps(unsigned v) {
    fps_ = v;
    frameTime_ = v == 0 ? 0 : static_cast<int>(1000 / v);
}

void BitMovieClip::tick(int elapsedMs) {
    if (fps_ == 0) {
        nextFrame();
        return;
    }
    // At 30 fps frameTime_ is 33: a total of 33 still waits, while 70 moves one frame on and keeps
    // 4. The max avoids a remainder by zero when fps is above 1000.
    accumulated_ += elapsedMs;
    if (accumulated_ <= frameTime_)
        return;
    accumulated_ %= std::max(frameTime_, 1);
    nextFrame();
}

// While on the stage the clip is driven, whether or not it was stopped before.
void BitMovieClip::onAdded(engine::Event&) {
    drive(true);
}

void BitMovieClip::onRemoved(engine::Event&) {
    drive(false);
}

void BitMovieClip::onDriverTick() {
    tick(static_cast<int>(EnterFrameDriver::frameSpaceTime));
}

void BitMovieClip::dispose() {
    stop();
    // stop returns early off the stage or with a single frame, so the driver is released here too.
    // MoSprite::dispose drops the stage listeners before leaving the tree, so onRemoved would not
    // do it.
    drive(false);
    bitFrameCollector.reset();
    if (bitmap) {
        removeChild(bitmap);
        bitmap.reset();
    }
    MoSprite::dispose();
}

} // namespace mkit
