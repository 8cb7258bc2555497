/*
 * Start-up wiring of the control area: it pairs four views with their mediators and ties
 * ControlPanelJoinCommand to a successful log-in. No view is created here; the join command does
 * that later, and the pairs have to be known by then for the views to get their mediators.
 */
#include "mygame/vc/controlpanel/ControlPanelStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/chat/ChatTextFieldMediator.h"
#include "mygame/vc/controlpanel/controller/ControlPanelJoinCommand.h"
#include "mygame/vc/controlpanel/view/CdTimeMediator.h"
#include "mygame/vc/controlpanel/view/CdTimeView.h"
#include "mygame/vc/controlpanel/view/ControllerMediator.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/controlpanel/view/MapInfoMediator.h"
#include "mygame/vc/controlpanel/view/MapInfoView.h"
#include "mygame/vc/events/ControlPanelOpeners.h"
#include "mygame/vc/events/LoginEvent.h"

namespace mygame {

void ControlPanelStartCommand::execute() {
    mkit::CT::trace("ControlPanelStartCommand");
    auto& c = context();
    auto& views = *c.mediatorMap();
    views.mapView<ControllerView, ControllerMediator>();
    views.mapView<MapInfoView, MapInfoMediator>();
    views.mapView<CdTimeView, CdTimeMediator>();
    views.mapView<ChatTextField, ChatTextFieldMediator>();
    c.commandMap()->mapEvent<ControlPanelJoinCommand, LoginEvent>(LoginEvent::LOGIN_SUCCESS);
    // CharPanelStartCommand makes the same test, so the two commands can run in either order and
    // share one object. ControllerMediator fetches it when it is injected.
    if (!c.injector()->has<ControlPanelOpeners>())
        c.injector()->mapValue<ControlPanelOpeners>(std::make_shared<ControlPanelOpeners>());
}

} // namespace mygame
