#pragma once
// The game module's root. Once the launcher has put it on the stage it switches touch mode on,
// adds the app layer with the six screen layers, scales the interface to 1.1 and starts the
// shell context, which starts the services and the two modules.
#include "engine/display/Sprite.h"
#include "mkit/interfaces/IDispose.h"

#include <memory>

namespace common {
class AppLayer;
}

namespace myapp {

class AppShellContext;

class AppShell : public engine::Sprite, public mkit::IDispose {
public:
    // The interface scale of the game: every window is drawn 1.1 times its skin's size.
    static constexpr double UI_SCALE = 1.1;

    AppShell();
    ~AppShell() override;
    void initialize();

    const std::shared_ptr<AppShellContext>& context() const { return context_; }
    void dispose() override;

private:
    void onAddedToStage(engine::Event&);

    std::shared_ptr<common::AppLayer> layer_;
    std::shared_ptr<AppShellContext> context_;
};

} // namespace myapp
