#include "mygame/vc/login/LoginStartCommand.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void LoginStartCommand::execute() {
    mkit::CT::trace("LoginStartCommand");
}

} // namespace mygame
