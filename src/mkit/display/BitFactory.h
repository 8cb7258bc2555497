#pragma once
// The process-wide caches of the bitmap display layer: captured animations of vector symbols by
// domain + symbol name, and pixels by mapping name (a symbol name or a picture's URL).
#include "engine/display/Bitmap.h"

#include <map>
#include <memory>
#include <string>

namespace engine::skin {
class ClassSpace;
}

namespace mkit {

class FrameCollector;
class BitMovieClip;

class BitFactory {
public:
    // The class space in which symbols are looked up by default.
    static engine::skin::ClassSpace& applicationDomain();

    static std::shared_ptr<FrameCollector>
    createBitFrameCollector(const std::string& className, const std::string& domainName = "",
                            const engine::skin::ClassSpace* domain = nullptr);
    static std::shared_ptr<BitMovieClip>
    createBitMovieClip(const std::string& className, unsigned fps, bool useBitMouse = false,
                       const std::string& domainName = "",
                       const engine::skin::ClassSpace* domain = nullptr);
    static std::shared_ptr<engine::BitmapData> createBitmapData(const std::string& mappingName);
    static std::shared_ptr<engine::Bitmap>
    createBitmap(const std::string& mappingName,
                 engine::PixelSnapping pixelSnapping = engine::PixelSnapping::Auto,
                 bool smoothing = false);
    static bool hasBitmapData(const std::string& mappingName);
    static void mappingBitmapData(const std::string& mappingName,
                                  std::shared_ptr<engine::BitmapData> pixels);
    static void removeBitmapDataMapping(const std::string& mappingName);
    static void removeFrameCollector(const std::string& key);

    static std::map<std::string, std::shared_ptr<FrameCollector>>& collectorData();
    static std::map<std::string, std::shared_ptr<engine::BitmapData>>& bitmapdataData();
};

} // namespace mkit
