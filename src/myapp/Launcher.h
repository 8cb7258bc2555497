#pragma once
// The boot sequence both launchers share: the resource list, the start-up group, the module's
// bytes through decode(), the module's instantiation, and its root under the launcher.
//
// Unlike a launcher that waits forever after a failure, every failure here ends in `onFailure`
// with a message for the person (the launchers print it and exit with a non-zero status); the
// debug traces are written as before.
#include "common/net/resource/ResourceLoader.h"
#include "engine/display/Sprite.h"
#include "myapp/ModuleManifest.h"

#include <cstdint>
#include <functional>
#include <string>

namespace myapp {

class Launcher : public engine::Sprite {
public:
    enum class State {
        WaitingForStage,
        LoadingConfig,
        LoadingStartGroup,
        Instantiating,
        Added,
        Failed
    };

    // The game's own stage size: the desktop window is never made smaller (below it the windows
    // of the control bar, the chat and the site would overlap).
    // A window made smaller all the same (a window manager that ignores the hint) still lays the
    // game out at this size, cut at the right and bottom.
    static constexpr int MIN_WIDTH = 900;
    static constexpr int MIN_HEIGHT = 600;
    // The largest first size --size takes.
    static constexpr int MAX_WIDTH = 8192;
    static constexpr int MAX_HEIGHT = 8192;
    // What the desktop stage shows where nothing is drawn (beyond the edges of a site's picture
    // in a large window or a dragged ground): the skin theme's deepest shade.
    static constexpr std::uint32_t BACKDROP = 0x120d18;

    explicit Launcher(bool web) : web_(web) {}
    void initialize();

    std::function<void(const std::string& message)> onFailure;
    std::function<void()> onModuleAdded;

    State state() const { return state_; }
    std::shared_ptr<engine::DisplayObject> moduleRoot() const { return moduleRoot_; }
    // Returns the bytes unchanged, whatever the key.
    static std::string decode(const std::string& bytes, const std::string& key) {
        (void)key;
        return bytes;
    }

private:
    void onAddedToStage(engine::Event&);
    void configLoaded();
    void configError(engine::IOErrorEvent& e);
    void startGroupLoaded();
    void moduleComplete(std::shared_ptr<engine::DisplayObject> root);
    void moduleError(const std::string& message);
    void fail(const std::string& message);

    bool web_;
    State state_ = State::WaitingForStage;
    std::shared_ptr<common::ResourceLoader> startLoader_;
    ModuleLoader appLoader_;
    std::shared_ptr<engine::DisplayObject> moduleRoot_;
};

} // namespace myapp
