/*
 * From registration on, listens for REMOTE_CALL on the module channel and dispatches the vo of
 * each event in a new HttpRemoteEvent on the module's own bus.
 */
#include "mynet/view/NetModuleMediator.h"

#include "mkit/utils/debug/CT.h"
#include "mynet/event/HttpRemoteEvent.h"

namespace mynet {

void NetModuleMediator::onRegister() {
    mkit::CT::trace("netModule added");
    addModuleListener<common::RemoteEvent>(common::RemoteEvent::REMOTE_CALL,
                                           engine::bind(this, &NetModuleMediator::onRemoteCall));
}

void NetModuleMediator::onRemoteCall(common::RemoteEvent& e) {
    HttpRemoteEvent local(HttpRemoteEvent::EXCUTE_REMOTE_CALL, e.vo());
    dispatch(local);
}

} // namespace mynet
