#pragma once
// The base of tips: a display object that shows some data next to its anchor, `space` pixels
// away. A tip is only information: it takes no mouse input, so one that ends up under the pointer
// does not take the pointer off the object it explains.
#include "common/view/tip/ITip.h"
#include "mkit/display/MoSprite.h"

namespace common {

class BaseTip : public mkit::MoSprite, public ITip {
public:
    BaseTip();

    const mkit::AnyValue& data() const { return data_; }
    void importData(mkit::AnyValue data) override { data_ = std::move(data); }
    // The data becomes an empty object.
    void resetData() override;
    double tipWidth() const override { return width(); }
    double tipHeight() const override { return height(); }

    int space = 10;

protected:
    mkit::AnyValue data_;
};

} // namespace common
