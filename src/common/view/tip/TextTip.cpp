/*
 * Hands the base a MoTextField as its content, the type textField() casts back to.
 */
#include "common/view/tip/TextTip.h"

#include "common/system/SysSetting.h"
#include "common/view/FF.h"

namespace common {

TextTip::TextTip(bool center)
    : BaseUITip(engine::make<mkit::MoTextField>(FF::getMC(SysSetting::baseTextTipUIName), center)) {
}

} // namespace common
