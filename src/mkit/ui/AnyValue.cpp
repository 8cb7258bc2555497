/*
 * Turns the numbers an AnyValue holds into text through CT::formatNumber.
 */
#include "mkit/ui/AnyValue.h"

#include "mkit/utils/debug/CT.h"

namespace mkit {

std::string AnyValue::numberText(double v) {
    return CT::formatNumber(v);
}

} // namespace mkit
