/*
 * Boots the game as a chain of callbacks that starts when the launcher reaches the stage. The
 * resource list leads to the start-up group, that to the module bytes, and the finished module
 * root becomes a child of the launcher. initialize() has to run before the launcher is added to
 * the stage, because it installs the listener that sets the chain off. state_ records the step
 * under way, and the error callbacks meet in fail().
 */
#include "myapp/Launcher.h"

#include "common/center/LoaderCenter.h"
#include "common/manager/resource/RM.h"
#include "common/net/resource/ConfigLoader.h"
#include "common/system/SysSetting.h"
#include "engine/core/WeakCall.h"
#include "engine/display/Stage.h"
#include "engine/text/FontContext.h"
#include "mkit/utils/debug/CT.h"
#include "myapp/ResourceWiring.h"

namespace myapp {

void Launcher::initialize() {
    // The fonts open while the resource list and the start-up group load, not in the first frame
    // that shows the login panel.
    engine::prepareFontsInBackground();
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::bind(this, &Launcher::onAddedToStage));
}

void Launcher::onAddedToStage(engine::Event&) {
    // Without this removal, taking the launcher off the stage and adding it again would start a
    // second boot.
    removeEventListener(engine::Event::ADDED_TO_STAGE,
                        engine::bind(this, &Launcher::onAddedToStage));
    if (!web_ && stage()) {
        stage()->setAlign("TL");
        stage()->setScaleMode("noScale");
        stage()->setColor(BACKDROP);
    }
    state_ = State::LoadingConfig;
    common::ConfigLoader::getInstance()->loadConfig(common::SysSetting::configFileSrc,
                                                    engine::weakCall(this, &Launcher::configLoaded),
                                                    engine::weakCall(this, &Launcher::configError));
}

void Launcher::configError(engine::IOErrorEvent& e) {
    if (web_)
        mkit::CT::trace("加载配置文件出错");
    fail("cannot load the resource list " + common::SysSetting::configFileSrc + ": " + e.text);
}

void Launcher::configLoaded() {
    state_ = State::LoadingStartGroup;
    // An IOErrorEvent given to the third callback is dropped; only the message callback ends the
    // boot.
    startLoader_ = common::LoaderCenter::getInstance()->loadWhenStart(
        engine::weakCall(this, &Launcher::startGroupLoaded), nullptr, [](engine::IOErrorEvent&) {},
        engine::weakCall(this, [](Launcher& s, const std::string& message) {
            s.fail("cannot start: " + message);
        }));
}

void Launcher::startGroupLoaded() {
    wireSettings();
    const std::string* bytes = common::RM::BYTE()->getBytes("app");
    if (!bytes) {
        // Only a null pointer stops here; an empty resource still goes on to the module loader.
        fail("the start-up group of " + common::SysSetting::configFileSrc +
             " holds no resource \"app\" (the game module)");
        return;
    }
    state_ = State::Instantiating;
    appLoader_.loadBytes(decode(*bytes, ""), engine::weakCall(this, &Launcher::moduleComplete),
                         engine::weakCall(this, &Launcher::moduleError));
}

void Launcher::moduleComplete(std::shared_ptr<engine::DisplayObject> root) {
    moduleRoot_ = root;
    addChild(root);
    // Set after addChild, so whoever polls for Added, as runHeadless does, finds the root already
    // in place.
    state_ = State::Added;
    if (onModuleAdded)
        onModuleAdded();
}

void Launcher::moduleError(const std::string& message) {
    if (web_)
        mkit::CT::trace("null");
    fail("cannot start the game module: " + message);
}

void Launcher::fail(const std::string& message) {
    // While the state is Failed, further failures are dropped and the first message stands.
    if (state_ == State::Failed)
        return;
    state_ = State::Failed;
    if (onFailure)
        onFailure(message);
}

} // namespace myapp
