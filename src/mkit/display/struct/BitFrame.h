/*
 * Holds one frame's pixels, shared with whoever else has the pointer, and their whole-number
 * offset, which is given at construction and has no setter.
 */
#pragma once
#include "mkit/display/struct/IFrame.h"
#include "mkit/interfaces/IDispose.h"

namespace mkit {

class BitFrame : public IFrame, public IDispose {
public:
    explicit BitFrame(std::shared_ptr<engine::BitmapData> pixels = nullptr, int floatX = 0,
                      int floatY = 0)
        : bitmapData_(std::move(pixels)), floatX_(floatX), floatY_(floatY) {}
    int floatX() const override { return floatX_; }
    int floatY() const override { return floatY_; }
    std::shared_ptr<engine::BitmapData> bitmapData() const override { return bitmapData_; }
    // Swaps the pointer only; the former pixels are not disposed here.
    void setBitmapData(std::shared_ptr<engine::BitmapData> b) { bitmapData_ = std::move(b); }
    // Releases the pixels (every bitmap showing them shows nothing from then on).
    void dispose() override {
        if (bitmapData_)
            bitmapData_->dispose();
        // With the pointer gone a second dispose does nothing, and bitmapData() returns null until
        // new pixels are set.
        bitmapData_.reset();
    }

private:
    std::shared_ptr<engine::BitmapData> bitmapData_;
    int floatX_, floatY_;
};

} // namespace mkit
