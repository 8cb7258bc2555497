#pragma once
// The ground's logic: rebuilding on every site that arrives, dragging within the picture, the
// edge buttons' questions, the position-move mode and the depth order of the characters.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "engine/core/Loop.h"
#include "mkit/utils/Key.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"

#include <memory>
#include <string>

namespace mygame {

class MapModel;
class UserModel;
class GroundView;
class MapButton;

class GroundMediator : public engine::app::Mediator {
public:
    static constexpr const char* NORMAL = "normal";
    static constexpr const char* POSITION = "position";
    static constexpr double PRESS_MS = 300;

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    const std::string& mapMode() const { return mapMode_; }
    // Re-stacks the characters by ascending y.
    void sortDepth();

    std::shared_ptr<MapButton> btnUp, btnDown, btnLeft, btnRight, mapButton;

private:
    void onMapUpdate(MapDataEvent& e);
    void onUserUpdate(UserDataEvent& e);
    void onStartPosition(engine::Event&);
    void onBgLoaded();
    void onShown(engine::Event&);
    void onPress(engine::Event&);
    void onRelease(engine::Event&);
    void onPressTimer();
    void onEsc(engine::Event&);
    void onMapButton(engine::Event& e);
    void cancelPosition();
    void setDeaf(bool deaf);
    void requestSort();
    void stopTimer();
    // At a resize: the ground stays where it is unless the stage centre would leave its picture;
    // then it moves just enough to keep the centre on the picture's edge.
    void keepCentreOnPicture();

    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<mkit::Key> key_;
    std::string mapMode_ = NORMAL;
    // The site's music, held while the view is built hidden behind the login screen, whose own
    // music plays until the ground shows.
    std::string heldMusic_;
    engine::Loop::TimerId timer_ = 0;
    bool timing_ = false;
    bool listeningRelease_ = false;
};

} // namespace mygame
