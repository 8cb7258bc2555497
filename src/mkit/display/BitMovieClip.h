#pragma once
// Plays a captured animation (a FrameCollector shared with BitFactory's cache) by swapping the
// picture of one bitmap, at its own frame rate, while it is on the stage.
#include "engine/display/Bitmap.h"
#include "mkit/display/MoSprite.h"
#include "mkit/display/struct/FrameCollector.h"

namespace mkit {

class BitMovieClip : public MoSprite {
public:
    explicit BitMovieClip(std::shared_ptr<FrameCollector> collector, unsigned fps = 0);
    ~BitMovieClip() override;
    void initialize();

    std::shared_ptr<FrameCollector> bitFrameCollector;
    std::shared_ptr<engine::Bitmap> bitmap;

    void init();
    void play();
    void stop();
    void nextFrame();
    void gotoAndStop(int frame) {
        show(frame);
        stop();
    }
    void gotoAndPlay(int frame) {
        show(frame);
        play();
    }
    int currentFrame() const { return current_ + 1; }
    int totalFrames() const { return last_ + 1; }
    bool smoothing() const { return bitmap && bitmap->smoothing(); }
    void setSmoothing(bool v) {
        if (bitmap)
            bitmap->setSmoothing(v);
    }
    bool isPlaying() const { return playing_; }
    // Whether the frame ticks move the clip (on the stage and not stopped).
    bool driven() const { return driven_; }
    double process() const;
    void setProcess(double v);
    unsigned fps() const { return fps_; }
    void setFps(unsigned v);
    int frameTime() const { return frameTime_; }

    // One frame tick of the frame driver, `elapsedMs` after the previous one.
    void tick(int elapsedMs);
    void dispose() override;

protected:
    virtual void onAdded(engine::Event&);
    virtual void onRemoved(engine::Event&);

private:
    void show(int frame);
    void drive(bool on);
    void onDriverTick();

    int current_ = 0, last_ = 0;
    bool playing_ = false;
    unsigned fps_ = 0;
    int frameTime_ = 0;
    int accumulated_ = 0;
    bool driven_ = false;
};

} // namespace mkit
