/*
 * Puts a launcher on the stage, runs the current loop until it is added, fails or runs out of
 * time, then searches its module tree for the game module. The caller gets either the game or a
 * failure text.
 */
#include "BotBoot.h"

#include "engine/core/Loop.h"
#include "engine/loader/Fetcher.h"
#include "myapp/Launcher.h"
#include "mygame/GameModule.h"

namespace bot {
namespace {

class BotLauncher : public myapp::Launcher {
public:
    BotLauncher() : Launcher(false) {}
};

// The game module somewhere under the launcher's module root.
std::shared_ptr<mygame::GameModule> findGame(const std::shared_ptr<engine::DisplayObject>& o) {
    if (auto g = std::dynamic_pointer_cast<mygame::GameModule>(o))
        return g;
    // Searches depth first and returns the first match.
    if (auto c = std::dynamic_pointer_cast<engine::DisplayContainer>(o))
        for (auto& child : c->children())
            if (auto g = findGame(child))
                return g;
    return nullptr;
}

} // namespace

Booted bootClient(const std::shared_ptr<engine::Stage>& stage, const std::string& base,
                  double timeoutMs) {
    Booted b;
    engine::Fetcher::setBase(base);
    auto launcher = engine::make<BotLauncher>();
    // The handler writes to the local result, so it is detached below before that result is
    // returned.
    launcher->onFailure = [&b](const std::string& m) { b.failure = m; };
    stage->addChild(launcher);
    b.launcher = launcher;
    engine::Loop::current().waitUntil(
        [&] { return !b.failure.empty() || launcher->state() == myapp::Launcher::State::Added; },
        timeoutMs);
    launcher->onFailure = nullptr;
    if (b.failure.empty()) {
        b.game = findGame(launcher->moduleRoot());
        // The state tells a finished boot without a game module from one that timed out.
        if (!b.game)
            b.failure = launcher->state() == myapp::Launcher::State::Added
                            ? "the module has no game module"
                            : "the boot did not finish in time";
    }
    return b;
}

} // namespace bot
