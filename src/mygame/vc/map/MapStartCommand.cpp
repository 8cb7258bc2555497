#include "mygame/vc/map/MapStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void MapStartCommand::execute() {
    mkit::CT::trace("MapStartCommand");
}

} // namespace mygame
