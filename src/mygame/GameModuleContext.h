#pragma once
// The game module's context: the remote interface, the shared models (one of each per context),
// the module view's mediator and the start commands of the screens, in their fixed order.
#include "engine/app/Context.h"

namespace mygame {

class GameModuleContext : public engine::app::Context {
public:
    using Context::Context;
    void startup() override;
};

} // namespace mygame
