#pragma once
// The client's boot for a bot: the desktop launcher on a stage of the headless backend loads the
// resource folder through AppShell, which starts the network and game modules.
// The bots and the start-up probe share it.
#include "engine/display/Stage.h"

#include <memory>
#include <string>

namespace mygame {
class GameModule;
}

namespace bot {

struct Booted {
    std::shared_ptr<engine::DisplayObject> launcher; // keeps the client alive
    std::shared_ptr<mygame::GameModule> game;        // none when the boot failed
    std::string failure;
};

// Runs the loop (real time) until the module is up or the boot failed, at most `timeoutMs`.
Booted bootClient(const std::shared_ptr<engine::Stage>& stage, const std::string& base,
                  double timeoutMs);

} // namespace bot
