#pragma once
// A NetImg whose pixels live in BitFactory's cache under the URL: each URL is fetched and decoded
// once per run, and every image of it shows the same pixels. An image of a cached URL shows the
// picture at once, inside load (during construction when made with the URL), without a request.
//
// `reset` rescales the shown bitmap and `src` replaces it; neither adds a second bitmap.
#include "engine/display/Bitmap.h"
#include "mkit/display/NetImg.h"

namespace mkit {

class NetBitImg : public NetImg {
public:
    using NetImg::NetImg;

    void setSrc(const std::string& src) override;
    void reset(double w = 0, double h = 0) override;
    const std::shared_ptr<engine::Bitmap>& bitmap() const { return bitmap_; }

protected:
    const char* traceName() const override { return "NetBitImg"; }
    void startLoad() override;
    void onLoaded() override;

private:
    void show();
    std::shared_ptr<engine::Bitmap> bitmap_;
};

} // namespace mkit
