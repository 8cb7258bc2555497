#pragma once
// The registration panel: checks the form and the portrait picture (its source, size and visible
// pixels) before asking the server, and shows the outcome in its check panel.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mkit/net/MoPictureLoader.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/ui/panel/YesView.h"

#include <memory>

namespace engine {
class BitmapData;
}

namespace mygame {

class UserModel;
class RegisterView;

class RegisterMediator : public engine::app::Mediator {
public:
    // Pixels whose alpha is above this count as visible.
    static constexpr std::uint32_t VISIBLE_ALPHA = 0x22;
    // At least a 20 x 20 square of them.
    static constexpr int MIN_VISIBLE = 400;

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    // Pixels of the picture whose alpha is above VISIBLE_ALPHA.
    static int visiblePixels(const engine::BitmapData& pixels);
    // The host of an address, "http://host:port/path" -> "host:port".
    static std::string hostOf(const std::string& url);

    std::shared_ptr<YesView> checkPanel;
    std::shared_ptr<mkit::MoPictureLoader> loader;

private:
    void place();
    void onAddedToStage(engine::Event&);
    void takeKeyboard();
    void onCancel(engine::Event&);
    void onSubmit(engine::Event&);
    void onPictureLoaded();
    void onPictureFailed();
    void onRegisterComplete(UserDataEvent& e);
    void onRegisterFail(UserDataEvent&);
    void result(const std::string& text);

    std::shared_ptr<UserModel> userModel_;
    bool waiting_ = false;
};

} // namespace mygame
