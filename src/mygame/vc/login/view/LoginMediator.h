#pragma once
// The login screen: the background picture and blocks, the loading of the "login" resources with
// its progress, the remembered user name, the log-in and the way out to the ground.
#include "common/net/resource/ResourceLoader.h"
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mkit/display/MoSprite.h"
#include "mkit/display/NetImg.h"
#include "mkit/utils/Key.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/login/view/AlphaBlock.h"

#include <memory>
#include <vector>

namespace common {
class AppLayer;
}

namespace mygame {

class UserModel;
class LoginView;

class LoginMediator : public engine::app::Mediator {
public:
    static constexpr int BLOCKS = 8;

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    std::shared_ptr<mkit::NetImg> bg;
    std::shared_ptr<mkit::MoSprite> bgMov;
    std::vector<std::shared_ptr<AlphaBlock>> bgBlock;
    std::shared_ptr<YesView> loadingPanel;
    std::shared_ptr<common::ResourceLoader> loader;

private:
    std::shared_ptr<LoginView> loginView() const;
    void place();
    void onProgress();
    void onLoaded();
    void onLogin(engine::Event&);
    void onRegisterClick(engine::Event&);
    void onEnter(engine::Event&);
    void onLoginComplete(UserDataEvent& e);
    void onLoginFail(UserDataEvent&);
    void success();
    void closeLoading();

    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<common::AppLayer> appLayer_;
    std::shared_ptr<mkit::Key> enterKey_;
    bool loaded_ = false;
    bool leaving_ = false;
};

} // namespace mygame
