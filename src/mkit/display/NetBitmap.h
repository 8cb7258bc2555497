#pragma once
// A bare bitmap over pixels from BitFactory's cache or from a URL, with a completion callback
// (called once) instead of events. With the cache flag its loaded pixels are cached under the URL
// for later NetBitmaps and NetBitImgs. A failed load leaves it empty, with the trace
// "NetBitmap加载出错." after the loader's own, and no callback.
#include "engine/display/Bitmap.h"
#include "mkit/net/MoPictureLoader.h"

#include <functional>
#include <memory>
#include <string>

namespace mkit {

class NetBitmap : public engine::Bitmap {
public:
    using OnLoaded = std::function<void()>;

    explicit NetBitmap(std::string src = "", bool catchAsBitmapData = false,
                       OnLoaded onLoaded = nullptr);
    ~NetBitmap() override;
    // Looks into the cache, else starts the load (made by engine::make).
    void initialize();

    // Loads another URL, without looking into the cache first.
    void setSrc(const std::string& src);
    const std::shared_ptr<MoPictureLoader>& loader() const { return loader_; }

private:
    void startLoad(const std::string& src);
    void done();
    std::string src_;
    bool cache_;
    OnLoaded onLoaded_;
    std::shared_ptr<MoPictureLoader> loader_;
};

} // namespace mkit
