/*
 * Keeps the mouse off tips and resets their data to {}, not null.
 */
#include "common/view/tip/BaseTip.h"

#include <nlohmann/json.hpp>

namespace common {

BaseTip::BaseTip() {
    setMouseEnabled(false);
    setMouseChildren(false);
}

void BaseTip::resetData() {
    data_ = nlohmann::json::object();
}

} // namespace common
