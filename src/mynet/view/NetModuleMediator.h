#pragma once
// The mediator of the network module's view: takes remote calls off the module channel and puts
// them on the network module's bus.
#include "common/event/RemoteEvent.h"
#include "engine/app/Mediator.h"

namespace mynet {

class NetModuleMediator : public engine::app::Mediator {
public:
    void onRegister() override;

private:
    void onRemoteCall(common::RemoteEvent& e);
};

} // namespace mynet
