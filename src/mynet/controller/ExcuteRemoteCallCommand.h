#pragma once
// Hands the call of an "excuteRemoteCall" event to the call centre.
#include "engine/app/Command.h"

namespace mynet {

class ExcuteRemoteCallCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mynet
