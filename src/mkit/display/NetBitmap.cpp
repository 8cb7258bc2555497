/*
 * Fills itself with pixels from the cache or from a loader, then reports through a callback. Later
 * addresses go straight to a fresh loader, and the previous one loses its handlers.
 */
#include "mkit/display/NetBitmap.h"

#include "mkit/display/BitFactory.h"
#include "mkit/utils/debug/CT.h"

namespace mkit {

NetBitmap::NetBitmap(std::string src, bool catchAsBitmapData, OnLoaded onLoaded)
    : engine::Bitmap(nullptr, engine::PixelSnapping::Auto, false), src_(std::move(src)),
      cache_(catchAsBitmapData), onLoaded_(std::move(onLoaded)) {}

NetBitmap::~NetBitmap() {
    if (loader_)
        loader_->removeHandler();
}

void NetBitmap::initialize() {
    if (!src_.empty() && BitFactory::hasBitmapData(src_)) {
        setBitmapData(BitFactory::createBitmapData(src_));
        done();
        return;
    }
    if (!src_.empty())
        startLoad(src_);
}

void NetBitmap::setSrc(const std::string& src) {
    src_ = src;
    startLoad(src);
}

void NetBitmap::startLoad(const std::string& src) {
    // A late result of the earlier request must not overwrite the newer picture.
    if (loader_)
        loader_->removeHandler();
    loader_ = std::make_shared<MoPictureLoader>();
    std::weak_ptr<NetBitmap> weak = std::static_pointer_cast<NetBitmap>(shared_from_this());
    auto loader = loader_;
    loader_->load(
        src,
        [weak, loader] {
            // The weak pointer lets the bitmap be destroyed while the load is still running.
            auto me = weak.lock();
            if (!me)
                return;
            auto pixels = loader->pixels();
            me->setBitmapData(pixels);
            // Without pixels nothing is cached, but the callback still runs.
            if (me->cache_ && pixels)
                BitFactory::mappingBitmapData(loader->src(), pixels);
            me->done();
        },
        nullptr, [](engine::IOErrorEvent&) { CT::trace("NetBitmap加载出错."); });
}

void NetBitmap::done() {
    if (!onLoaded_)
        return;
    // Moved out before the call, so the callback may start another load or release this bitmap; no
    // member is touched after it.
    auto fn = std::move(onLoaded_);
    onLoaded_ = nullptr;
    fn();
}

} // namespace mkit
