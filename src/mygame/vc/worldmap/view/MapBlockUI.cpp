/*
 * Hands the skin picture to the base component and declares no parts of its own.
 */
#include "mygame/vc/worldmap/view/MapBlockUI.h"

#include "common/view/FF.h"

namespace mygame {

void MapBlockUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
}

MapBlockUI::MapBlockUI() : UIComponent(common::FF::getS(SYMBOL)) {}

} // namespace mygame
