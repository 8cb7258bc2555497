#include "mygame/vc/controlpanel/ControlPanelStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void ControlPanelStartCommand::execute() {
    mkit::CT::trace("ControlPanelStartCommand");
}

} // namespace mygame
