#pragma once
// Skins and bitmap assets by symbol name.
#include "engine/display/Clip.h"
#include "mkit/display/BitFactory.h"
#include "mkit/display/BitMouseMovieClip.h"
#include "mkit/display/BitMovieClip.h"
#include "mkit/display/struct/FrameCollector.h"
#include "mkit/utils/core/Singleton.h"

namespace common {

class FF : public mkit::SingletonOf<FF> {
public:
    // A new instance of the vector symbol, or none (with a trace) when there is no such symbol.
    static std::shared_ptr<engine::Clip> getMC(const std::string& name, bool catchAsBitmap = false);
    // The loaded graphics library whose resource id is name.
    static std::shared_ptr<engine::DisplayObject> getSWF(const std::string& name);
    static std::shared_ptr<mkit::BitMovieClip> getBMC(const std::string& name, unsigned fps = 0);
    static std::shared_ptr<mkit::BitMouseMovieClip> getBMMC(const std::string& name,
                                                            unsigned fps = 0);
    static std::shared_ptr<engine::Bitmap>
    getBM(const std::string& name, engine::PixelSnapping snapping = engine::PixelSnapping::Auto,
          bool smoothing = false);
    static std::shared_ptr<mkit::BitMouseSprite> getBMS(const std::string& name);
    static std::shared_ptr<mkit::MoSprite> getS(const std::string& name);
    static std::shared_ptr<engine::BitmapData> getBMD(const std::string& name);
    static std::shared_ptr<mkit::FrameCollector> getFC(const std::string& name);
};

} // namespace common
