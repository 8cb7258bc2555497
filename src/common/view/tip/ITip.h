#pragma once
// What TipDriver needs of a tip.
#include "mkit/ui/AnyValue.h"

namespace common {

class ITip {
public:
    virtual ~ITip() = default;
    virtual void importData(mkit::AnyValue data) = 0;
    virtual void resetData() = 0;
    virtual double tipWidth() const = 0;
    virtual double tipHeight() const = 0;
};

} // namespace common
