/*
 * Serves captured frames and bitmap pixels from two process-wide maps, filling them from class
 * spaces on a miss. Results are shared: whoever asks for the same name gets the same object, so
 * disposing it through the remove methods affects all its holders. Pixels may also be put in under
 * a name by mappingBitmapData, and then take precedence over a symbol of that name.
 */
#include "mkit/display/BitFactory.h"

#include "engine/skin/SkinLibrary.h"
#include "mkit/display/BitMouseMovieClip.h"
#include "mkit/display/BitMovieClip.h"
#include "mkit/display/struct/FrameCollector.h"
#include "mkit/utils/FrameCatcher.h"
#include "mkit/utils/debug/CT.h"

namespace mkit {

engine::skin::ClassSpace& BitFactory::applicationDomain() {
    return engine::skin::ClassSpace::application();
}

std::map<std::string, std::shared_ptr<FrameCollector>>& BitFactory::collectorData() {
    static std::map<std::string, std::shared_ptr<FrameCollector>> m;
    return m;
}

std::map<std::string, std::shared_ptr<engine::BitmapData>>& BitFactory::bitmapdataData() {
    static std::map<std::string, std::shared_ptr<engine::BitmapData>> m;
    return m;
}

std::shared_ptr<FrameCollector>
BitFactory::createBitFrameCollector(const std::string& className, const std::string& domainName,
                                    const engine::skin::ClassSpace* domain) {
    if (!domain)
        domain = &applicationDomain();
    // The domain pointer is not part of the key, so symbols of one name from different spaces need
    // different domainName values; otherwise the first one captured is returned.
    std::string key = domainName + className;
    auto& cache = collectorData();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::shared_ptr<engine::Clip> clip = domain->createClip(className);
    if (!clip) {
        // A missing symbol becomes a clip with one empty frame, which is captured and cached like
        // any other, so later calls find it without another trace.
        CT::trace("ReferenceError,没有找到相应的类");
        clip = engine::make<engine::Clip>();
        clip->addFrame({});
    }
    auto collector = FrameCatcher::catchFrameCollector(clip);
    cache[key] = collector;
    return collector;
}

std::shared_ptr<BitMovieClip>
BitFactory::createBitMovieClip(const std::string& className, unsigned fps, bool useBitMouse,
                               const std::string& domainName,
                               const engine::skin::ClassSpace* domain) {
    auto collector = createBitFrameCollector(className, domainName, domain);
    if (useBitMouse)
        return engine::make<BitMouseMovieClip>(collector, fps);
    return engine::make<BitMovieClip>(collector, fps);
}

std::shared_ptr<engine::BitmapData> BitFactory::createBitmapData(const std::string& name) {
    auto& cache = bitmapdataData();
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    auto& space = engine::skin::ClassSpace::application();
    // A bitmap symbol is tried first; a clip of that name is the fallback and gives the picture of
    // its first frame.
    std::shared_ptr<engine::BitmapData> pixels = space.createBitmapData(name);
    if (!pixels) {
        if (auto clip = space.createClip(name)) {
            clip->gotoAndStop(1);
            pixels = FrameCatcher::catchFrame(*clip)->bitmapData();
        }
    }
    if (!pixels) {
        CT::trace("工厂和域中均没有名为" + name + "的bitmapData");
        return nullptr;
    }
    // Only pixels that were found are stored here, so a name that failed is looked up again on the
    // next call.
    cache[name] = pixels;
    return pixels;
}

std::shared_ptr<engine::Bitmap>
BitFactory::createBitmap(const std::string& name, engine::PixelSnapping snapping, bool smoothing) {
    // An unknown name gives a Bitmap built on null pixels rather than no Bitmap.
    return engine::make<engine::Bitmap>(createBitmapData(name), snapping, smoothing);
}

bool BitFactory::hasBitmapData(const std::string& name) {
    return bitmapdataData().count(name) != 0;
}

void BitFactory::mappingBitmapData(const std::string& name,
                                   std::shared_ptr<engine::BitmapData> px) {
    bitmapdataData()[name] = std::move(px);
}

void BitFactory::removeBitmapDataMapping(const std::string& name) {
    auto& cache = bitmapdataData();
    auto it = cache.find(name);
    if (it == cache.end())
        return;
    if (it->second)
        it->second->dispose();
    cache.erase(it);
}

void BitFactory::removeFrameCollector(const std::string& key) {
    auto& cache = collectorData();
    // The key is domainName directly followed by className, as createBitFrameCollector builds it.
    auto it = cache.find(key);
    if (it == cache.end())
        return;
    if (it->second)
        it->second->dispose();
    cache.erase(it);
}

} // namespace mkit
