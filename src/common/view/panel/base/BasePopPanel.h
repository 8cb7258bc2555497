#pragma once
// The panel type that PopCenter shows. It adds nothing to BasePanel: it marks the panels meant to
// be popped (game windows and message panels) apart from panels placed by their owners.
#include "common/view/panel/base/BasePanel.h"

namespace common {

class BasePopPanel : public BasePanel {};

} // namespace common
