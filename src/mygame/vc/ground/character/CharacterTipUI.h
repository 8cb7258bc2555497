#pragma once
// The character tip's content ("skin.ground.CharacterTip"): name, level, rank (or "NPC"), the
// protection seconds left (counting down while shown) and the self-description exactly as typed.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoTextField.h"
#include "mygame/model/user/vo/UserVo.h"

namespace mygame {

class CharacterTipUI : public mkit::UIComponent {
    MKIT_COMPONENT(CharacterTipUI)
public:
    static constexpr const char* SKIN = "skin.ground.CharacterTip";
    CharacterTipUI();

    std::shared_ptr<engine::TextField> text_name;
    std::shared_ptr<engine::TextField> text_level;
    std::shared_ptr<engine::TextField> text_rank;
    std::shared_ptr<engine::TextField> text_safeCd;
    std::shared_ptr<mkit::MoTextField> text_info;

    std::shared_ptr<UserVo> user;

protected:
    void onSkinComplete() override;
    void onDataUpdate() override;
    void onAddToStage() override;
    void onRemoveFromStage() override;

private:
    void tick();
};

} // namespace mygame
