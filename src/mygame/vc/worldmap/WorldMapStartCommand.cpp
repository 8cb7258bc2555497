#include "mygame/vc/worldmap/WorldMapStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void WorldMapStartCommand::execute() {
    mkit::CT::trace("WorldMapStartCommand");
}

} // namespace mygame
