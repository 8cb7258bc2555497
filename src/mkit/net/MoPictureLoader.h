#pragma once
// Loads a picture (PNG, JPEG, GIF) from an address that comes from the game's records: only
// http(s) is fetched, and the bytes must be a picture. Unlike MoDisplayLoader it never takes a
// skin library, so a remote address cannot add symbols to the application's class space.
#include "engine/display/BitmapData.h"
#include "mkit/net/base/MoLoader.h"

namespace mkit {

class MoPictureLoader : public MoLoader {
public:
    MoPictureLoader() { setRemoteOnly(true); }
    void doLoad() override;
    // The decoded pixels, as std::shared_ptr<engine::BitmapData>.
    std::any getData() const override { return pixels_; }
    const std::shared_ptr<engine::BitmapData>& pixels() const { return pixels_; }
    void stopLoad() override { stopFetch(); }
    void removeHandler() override {
        stopFetch();
        MoLoader::removeHandler();
    }
    // Forgets the loaded pixels.
    void unloadPixels() { pixels_.reset(); }

private:
    std::shared_ptr<engine::BitmapData> pixels_;
};

} // namespace mkit
