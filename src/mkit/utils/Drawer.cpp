/*
 * Computes proportional sizes, for shrinking live objects in place and for drawing scaled copies
 * of bitmaps.
 */
#include "mkit/utils/Drawer.h"

#include "engine/display/Bitmap.h"

namespace mkit {

void Drawer::scaleInBox(engine::DisplayObject& target, double width, double height) {
    if (target.width() > width) {
        double k = width / target.width();
        double h = target.height() * k;
        target.setWidth(width);
        target.setHeight(h);
    }
    // Tests the height left by the first step: 400 x 300 into 200 x 100 becomes 200 x 150, then
    // about 133 x 100.
    if (target.height() > height) {
        double k = height / target.height();
        double w = target.width() * k;
        target.setHeight(height);
        target.setWidth(w);
    }
}

std::shared_ptr<engine::BitmapData>
Drawer::createTinyImg(const std::shared_ptr<engine::BitmapData>& source, int w, int h) {
    auto out = engine::BitmapData::create(w, h, false, 0xFFFFFFFF);
    if (!source || source->disposed())
        return out;
    engine::Bitmap bmp(source, engine::PixelSnapping::Auto, true);
    double W = source->width(), H = source->height();
    double bw = W, bh = H;
    // Scales only when both sides exceed the box. Then 400 x 200 into 100 x 100 uses 0.5, giving
    // 200 x 100 with an offset of -50, so 50 are cut from each side.
    if (W > w && H > h) {
        double scale = H / W > double(w) / h ? w / W : h / H;
        bw = W * scale;
        bh = H * scale;
    }
    double sx = bw / W, sy = bh / H;
    engine::Matrix m{sx, 0, 0, sy, -(bw - w) / 2, -(bh - h) / 2};
    out->draw(bmp, m, {}, {}, true);
    return out;
}

} // namespace mkit
