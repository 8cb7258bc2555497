#include "mygame/vc/charpanel/CharPanelStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void CharPanelStartCommand::execute() {
    mkit::CT::trace("CharPanelStartCommand");
}

} // namespace mygame
