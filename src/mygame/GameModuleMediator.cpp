/*
 * Calls the injected login show callback on registration, or just traces when it is null or empty.
 */
#include "mygame/GameModuleMediator.h"

#include "mkit/utils/debug/CT.h"

namespace mygame {

void GameModuleMediator::onRegister() {
    mkit::CT::trace("gameModule added");
    if (login_ && login_->show)
        login_->show();
    else
        mkit::CT::trace("gameModule has no login panel");
}

} // namespace mygame
