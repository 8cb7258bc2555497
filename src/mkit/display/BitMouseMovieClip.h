#pragma once
// Bitmap clips and sprites whose mouse input is on only over their visible pixels.
#include "engine/display/Stage.h"
#include "mkit/display/BitMovieClip.h"

namespace mkit {

// The pixel test both share: thinned out to one stage mouse move in bitMouseAccuracy + 1.
class BitMouseTester {
public:
    unsigned minAlphaValue = 0;
    int moveBuff = 0;

protected:
    // On a stage mouse move: whether to test now (and counts the move).
    bool shouldTest();
    static bool pixelHit(const engine::DisplayObject& owner, const engine::Bitmap* bitmap,
                         unsigned minAlpha, double x, double y, bool shapeFlag);
};

class BitMouseMovieClip : public BitMovieClip, public BitMouseTester {
public:
    using BitMovieClip::BitMovieClip;
    void initialize();
    bool hitTestPoint(double x, double y, bool shapeFlag = false) const {
        return pixelHit(*this, bitmap.get(), minAlphaValue, x, y, shapeFlag);
    }

protected:
    void onAdded(engine::Event& e) override;
    void onRemoved(engine::Event& e) override;

private:
    void onStageMove(engine::Event&);
    engine::Stage* listening_ = nullptr;
};

class BitMouseSprite : public MoSprite, public BitMouseTester {
public:
    explicit BitMouseSprite(std::shared_ptr<engine::Bitmap> bitmap);
    void initialize();
    std::shared_ptr<engine::Bitmap> bitmap;
    bool hitTestPoint(double x, double y, bool shapeFlag = false) const {
        return pixelHit(*this, bitmap.get(), minAlphaValue, x, y, shapeFlag);
    }

private:
    void onAdded(engine::Event&);
    void onRemoved(engine::Event&);
    void onStageMove(engine::Event&);
    engine::Stage* listening_ = nullptr;
};

} // namespace mkit
