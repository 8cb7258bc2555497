/*
 * Redraws a source picture as up to nine separately scaled bitmap fills whenever the size changes.
 * The setters end in setSize, which filters out unchanged sizes before draw.
 */
#include "mkit/display/Scale9Grid.h"

#include <cmath>

namespace mkit {

Scale9Grid::Scale9Grid(std::shared_ptr<engine::BitmapData> source, engine::Rectangle grid,
                       bool smooth)
    : source_(std::move(source)), grid_(grid), smooth_(smooth) {}

void Scale9Grid::setSize(double w, double h) {
    // NaN never equals itself, so it would pass the unchanged check every time.
    if (std::isnan(w) || std::isnan(h))
        return;
    // drawn_ lets a first size of 0 x 0 through, which equals the initial fields.
    if (drawn_ && w == w_ && h == h_)
        return;
    w_ = w;
    h_ = h;
    draw();
}

void Scale9Grid::setWidth(double w) {
    if (drawn_ && w == w_)
        return;
    setSize(w, h_);
}

void Scale9Grid::setHeight(double h) {
    if (drawn_ && h == h_)
        return;
    setSize(w_, h);
}

void Scale9Grid::draw() {
    auto& g = graphics();
    g.clear();
    drawn_ = true;
    ++draws_;
    if (!source_ || source_->disposed())
        return;
    const double W = source_->width(), H = source_->height();
    const double left = grid_.left(), top = grid_.top(), right = grid_.right(),
                 bottom = grid_.bottom();
    const double sx[4] = {0, left, right, W}, sy[4] = {0, top, bottom, H};
    // For a source 30 wide with lines at 10 and 20, a width of 100 gives 0, 10, 90, 100. A width
    // of 15 gives 0, 10, 5, 15, so the middle is -5 wide and skipped.
    const double tx[4] = {0, left, w_ - (W - right), w_}, ty[4] = {0, top, h_ - (H - bottom), h_};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            double sw = sx[c + 1] - sx[c], sh = sy[r + 1] - sy[r];
            double tw = tx[c + 1] - tx[c], th = ty[r + 1] - ty[r];
            if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
                continue;
            double a = tw / sw, d = th / sh;
            // Maps the source cell onto its target: scale 8 and offset 10 - 80 = -70 send source
            // 10 to 10 and 20 to 90.
            engine::Matrix m{a, 0, 0, d, tx[c] - sx[c] * a, ty[r] - sy[r] * d};
            g.beginBitmapFill(source_, m, false, smooth_);
            g.drawRect(tx[c], ty[r], tw, th);
            g.endFill();
        }
}

void Scale9Grid::dispose() {
    // With no source, a later setSize records the size but draws nothing.
    source_.reset();
    grid_ = {};
    graphics().clear();
    w_ = h_ = 0;
    drawn_ = false;
}

} // namespace mkit
