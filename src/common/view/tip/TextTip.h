#pragma once
// The tip for a line of text: a MoTextField on the symbol SysSetting::baseTextTipUIName, centred
// by default, over the tip background. Its data is the text (HTML markup takes effect).
#include "common/view/tip/BaseUITip.h"
#include "mkit/ui/controls/MoTextField.h"

namespace common {

class TextTip : public BaseUITip {
public:
    explicit TextTip(bool center = true);

    std::shared_ptr<mkit::MoTextField> textField() const {
        return std::static_pointer_cast<mkit::MoTextField>(content_);
    }
};

} // namespace common
