/*
 * Passes the event's call to the shared centre, which queues it; an event without one is ignored.
 */
#include "mynet/controller/ExcuteRemoteCallCommand.h"

#include "mynet/controller/HttpRemoteCenter.h"
#include "mynet/event/HttpRemoteEvent.h"

namespace mynet {

void ExcuteRemoteCallCommand::execute() {
    if (auto vo = eventAs<HttpRemoteEvent>().vo())
        HttpRemoteCenter::getInstance()->call(vo);
}

} // namespace mynet
