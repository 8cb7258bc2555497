/*
 * Registers the module's mediator and the command for remote call events.
 */
#include "mynet/NetModuleContext.h"

#include "mkit/utils/debug/CT.h"
#include "mynet/NetModule.h"
#include "mynet/controller/ExcuteRemoteCallCommand.h"
#include "mynet/event/HttpRemoteEvent.h"
#include "mynet/view/NetModuleMediator.h"

namespace mynet {

void NetModuleContext::startup() {
    mkit::CT::trace("netModule startup");
    mediatorMap()->mapView<NetModule, NetModuleMediator>();
    commandMap()->mapEvent<ExcuteRemoteCallCommand, HttpRemoteEvent>(
        HttpRemoteEvent::EXCUTE_REMOTE_CALL);
    // The base startup comes last, so the mappings above are already in place when it runs.
    Context::startup();
}

} // namespace mynet
