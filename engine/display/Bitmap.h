#pragma once
// Shows a BitmapData. Several bitmaps may share one.
#include "engine/display/BitmapData.h"
#include "engine/display/DisplayObject.h"

namespace engine {

enum class PixelSnapping { Never, Auto, Always };

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr,
                    PixelSnapping snapping = PixelSnapping::Auto, bool smoothing = false);
    ~Bitmap() override;

    const std::shared_ptr<BitmapData>& bitmapData() const { return data_; }
    void setBitmapData(std::shared_ptr<BitmapData> data);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool v);
    PixelSnapping pixelSnapping() const { return snapping_; }
    void setPixelSnapping(PixelSnapping v);

    Rectangle contentBounds() const override;
    void drawContent(cairo_t* cr) const override;
    void drawContentWithAlpha(cairo_t* cr, double alpha) const override;
    // Only translated (not scaled or rotated): a copy of whole pixels, the same under any clip.
    bool paintsDirectly(const Matrix& m) const override { return m.isTranslation(); }
    // A bitmap is hit anywhere in its rectangle.
    bool hitTestContent(Point local, bool shapeFlag) const override;

private:
    friend class BitmapData;
    void paint(cairo_t* cr, double alpha) const;
    void pixelsChanged() {
        willChange();
        touchRevision();
    }
    std::shared_ptr<BitmapData> data_;
    PixelSnapping snapping_;
    bool smoothing_;
};

} // namespace engine
