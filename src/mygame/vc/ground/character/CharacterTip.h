#pragma once
// The one tip of every character on the ground (from the shared-instance pool), refilled with
// the record of the character it is shown for.
#include "common/view/tip/BaseUITip.h"
#include "mygame/vc/ground/character/CharacterTipUI.h"

namespace mygame {

class CharacterTip : public common::BaseUITip {
public:
    CharacterTip();
    std::shared_ptr<CharacterTipUI> ui() const {
        return std::static_pointer_cast<CharacterTipUI>(content_);
    }
};

} // namespace mygame
