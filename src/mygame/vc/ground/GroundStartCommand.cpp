#include "mygame/vc/ground/GroundStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void GroundStartCommand::execute() {
    mkit::CT::trace("GroundStartCommand");
}

} // namespace mygame
