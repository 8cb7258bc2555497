/*
 * A static front for creating display assets by name. Vector symbols come from the application's
 * skin class space, loaded SWF files from RM, and bitmaps, bitmap clips and frame collectors from
 * BitFactory. getBMS() and getS() build on getBM() with its default snapping and no smoothing.
 */
#include "common/view/FF.h"

#include "common/manager/resource/RM.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/utils/debug/CT.h"

namespace common {

std::shared_ptr<engine::Clip> FF::getMC(const std::string& name, bool catchAsBitmap) {
    auto clip = engine::skin::ClassSpace::application().createClip(name);
    if (!clip) {
        // A missing symbol is traced and returned as nullptr, so callers must check before use.
        mkit::CT::trace("没有找到名为[" + name + "]的MovieClip");
        return nullptr;
    }
    clip->setCacheAsBitmap(catchAsBitmap);
    return clip;
}

std::shared_ptr<engine::DisplayObject> FF::getSWF(const std::string& name) {
    return RM::SWF()->getSWF(name);
}

std::shared_ptr<mkit::BitMovieClip> FF::getBMC(const std::string& name, unsigned fps) {
    return mkit::BitFactory::createBitMovieClip(name, fps);
}

std::shared_ptr<mkit::BitMouseMovieClip> FF::getBMMC(const std::string& name, unsigned fps) {
    // The third argument asks the factory for the mouse-aware clip; the cast yields nullptr if the
    // result is of another type.
    return std::dynamic_pointer_cast<mkit::BitMouseMovieClip>(
        mkit::BitFactory::createBitMovieClip(name, fps, true));
}

std::shared_ptr<engine::Bitmap> FF::getBM(const std::string& name, engine::PixelSnapping snapping,
                                          bool smoothing) {
    return mkit::BitFactory::createBitmap(name, snapping, smoothing);
}

std::shared_ptr<mkit::BitMouseSprite> FF::getBMS(const std::string& name) {
    return engine::make<mkit::BitMouseSprite>(getBM(name));
}

// Wraps the bitmap in a sprite, which gives the caller a container that can take further children.
std::shared_ptr<mkit::MoSprite> FF::getS(const std::string& name) {
    auto s = engine::make<mkit::MoSprite>();
    s->addChild(getBM(name));
    return s;
}

std::shared_ptr<engine::BitmapData> FF::getBMD(const std::string& name) {
    return mkit::BitFactory::createBitmapData(name);
}

std::shared_ptr<mkit::FrameCollector> FF::getFC(const std::string& name) {
    return mkit::BitFactory::createBitFrameCollector(name);
}

} // namespace common
