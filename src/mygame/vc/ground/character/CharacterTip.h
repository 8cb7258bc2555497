#pragma once
// The one tip of every character on the ground (from the shared-instance pool), refilled with
// the record of the character it is shown for.
#include "common/view/tip/BaseTip.h"
#include "mygame/vc/ground/character/CharacterTipUI.h"

namespace mygame {

class CharacterTip : public common::BaseTip {
public:
    void initialize();
    void importData(mkit::AnyValue data) override;
    void resetData() override;
    double tipWidth() const override;
    double tipHeight() const override;

    std::shared_ptr<CharacterTipUI> ui;

private:
    // The pool makes the tip without the display factory: the content comes at first use.
    void ensureUi();
};

} // namespace mygame
