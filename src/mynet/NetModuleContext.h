#pragma once
// The network module's context: the module view's mediator and the command that runs calls.
#include "engine/app/Context.h"

namespace mynet {

class NetModuleContext : public engine::app::Context {
public:
    using Context::Context;
    void startup() override;
};

} // namespace mynet
