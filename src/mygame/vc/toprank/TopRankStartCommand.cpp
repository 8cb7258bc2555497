#include "mygame/vc/toprank/TopRankStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void TopRankStartCommand::execute() {
    mkit::CT::trace("TopRankStartCommand");
}

} // namespace mygame
