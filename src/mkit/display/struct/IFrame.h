#pragma once
// One captured frame: a picture and where its top-left corner lies relative to the clip's origin.
#include "engine/display/BitmapData.h"

#include <memory>

namespace mkit {

class IFrame {
public:
    virtual ~IFrame() = default;
    virtual int floatX() const = 0;
    virtual int floatY() const = 0;
    virtual std::shared_ptr<engine::BitmapData> bitmapData() const = 0;
};

} // namespace mkit
