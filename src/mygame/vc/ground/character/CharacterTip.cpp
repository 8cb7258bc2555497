/*
 * Hands the base tip a CharacterTipUI as content, which ui() casts back.
 */
#include "mygame/vc/ground/character/CharacterTip.h"

namespace mygame {

CharacterTip::CharacterTip() : BaseUITip(engine::make<CharacterTipUI>()) {}

} // namespace mygame
