/*
 * Puts BitFactory's cache between NetImg's loading and the display. A cached address goes straight
 * to show; otherwise the loader's pixels enter the cache first, and show builds the bitmap from
 * there.
 */
#include "mkit/display/NetBitImg.h"

#include "mkit/display/BitFactory.h"

namespace mkit {

void NetBitImg::startLoad() {
    if (!src_.empty() && BitFactory::hasBitmapData(src_)) {
        // Completion is dispatched inside this call, so listeners added after it miss the event.
        show();
        return;
    }
    NetImg::startLoad();
}

void NetBitImg::onLoaded() {
    // A completion listener may release the last outside reference to this image.
    auto keep = shared_from_this();
    loader_->removeHandler();
    // Another image of the same URL may have finished first: its pixels win, ours go.
    if (!BitFactory::hasBitmapData(src_) && loader_->pixels())
        BitFactory::mappingBitmapData(src_, loader_->pixels());
    loader_->unloadPixels();
    show();
}

void NetBitImg::show() {
    if (bitmap_)
        bitmap_->removeFromParent();
    bitmap_ = BitFactory::createBitmap(src_, engine::PixelSnapping::Auto, false);
    addChild(bitmap_);
    loaded_ = true;
    fit(*bitmap_);
    dispatchComplete();
}

void NetBitImg::reset(double w, double h) {
    w_ = w;
    h_ = h;
    if (loaded_ && bitmap_) {
        fit(*bitmap_);
        dispatchComplete();
    }
}

void NetBitImg::setSrc(const std::string& src) {
    // The bitmap is not inside content_, which is what the base class empties, and a cached
    // address shows its picture during the call below.
    if (bitmap_) {
        bitmap_->removeFromParent();
        bitmap_.reset();
    }
    NetImg::setSrc(src);
}

} // namespace mkit
