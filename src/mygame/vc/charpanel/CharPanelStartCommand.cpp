#include "mygame/vc/charpanel/CharPanelStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/charpanel/CharPanelMediator.h"
#include "mygame/vc/charpanel/CharPanelView.h"

namespace mygame {

void CharPanelStartCommand::execute() {
    mkit::CT::trace("CharPanelStartCommand");
    context().mediatorMap()->mapView<CharPanelView, CharPanelMediator>();
}

} // namespace mygame
