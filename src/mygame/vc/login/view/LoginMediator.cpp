#include "mygame/vc/login/view/LoginMediator.h"

#include "common/center/LoaderCenter.h"
#include "common/center/PopCenter.h"
#include "common/center/SoundCenter.h"
#include "common/effect/effects/AlphaEffect.h"
#include "common/manager/resource/RM.h"
#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "engine/core/WeakCall.h"
#include "engine/display/Stage.h"
#include "engine/tween/Tween.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/KeyCode.h"
#include "mkit/utils/Saver.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/PlayMusic.h"
#include "mygame/ui/Random.h"
#include "mygame/vc/events/LoginEvent.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"

#include <cmath>

namespace mygame {

namespace {
constexpr const char* RECORD = "vnk";
constexpr const char* KEY = "username";

// The background pictures listed in the settings file, "a,b,c".
std::vector<std::string> loginBackgrounds() {
    std::vector<std::string> out;
    auto xml = common::RM::XML()->getXML("setting");
    if (!xml)
        return out;
    std::string list = xml->child("setting").child_value("loginBg");
    std::size_t start = 0;
    // Each pass cuts one entry and steps over its comma. For "a,b" start goes 0, 2, 4, and 4 is
    // past the size of 3, so the loop ends after "b".
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}
} // namespace

void LoginMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
    // The layer is optional here: without it the background picture is loaded but not put on
    // screen.
    appLayer_ = in.getOrNull<common::AppLayer>();
}

std::shared_ptr<LoginView> LoginMediator::loginView() const {
    return view<LoginView>();
}

void LoginMediator::onRegister() {
    auto v = loginView();
    // A skin without a part leaves that part out (the binding has traced it).
    if (v->ui->btn_login)
        v->ui->btn_login->onClick(engine::bind(this, &LoginMediator::onLogin));
    if (v->ui->btn_register)
        v->ui->btn_register->onClick(engine::bind(this, &LoginMediator::onRegisterClick));
    addContextListener<UserDataEvent>(UserDataEvent::LOGIN_COMPLETE,
                                      engine::bind(this, &LoginMediator::onLoginComplete));
    addContextListener<UserDataEvent>(UserDataEvent::LOGIN_FAIL,
                                      engine::bind(this, &LoginMediator::onLoginFail));

    auto backgrounds = loginBackgrounds();
    if (!backgrounds.empty()) {
        auto index = static_cast<std::size_t>(random01() * double(backgrounds.size()));
        bg = engine::make<mkit::NetImg>();
        // The settings file is part of the deployment, so its pictures may be local files.
        bg->loader()->setRemoteOnly(false);
        bg->load(backgrounds[std::min(index, backgrounds.size() - 1)]);
        if (appLayer_ && appLayer_->LAYER_BG)
            appLayer_->LAYER_BG->addChild(bg);
    }

    bgMov = engine::make<mkit::MoSprite>();
    bgMov->setName("bgMov");
    bgMov->setMouseEnabled(false);
    bgMov->setMouseChildren(false);
    v->addChildAt(bgMov, v->getChildIndex(v->ui.get()));
    // The waiting panel stands alone in front of the blocks: the login panel's fields come when it
    // goes, so that the two panels' texts never show through each other while they fade.
    v->ui->setVisible(false);
    for (int i = 0; i < BLOCKS; ++i) {
        auto block = engine::make<AlphaBlock>();
        bgMov->addChild(block);
        bgBlock.push_back(block);
    }

    loadingPanel = engine::make<YesView>("提示", "游戏资源加载中...", false);
    common::PopCenter::POP(loadingPanel);

    loader = common::LoaderCenter::getInstance()->loadTeam(
        "login", engine::weakCall(this, &LoginMediator::onLoaded),
        engine::weakCall(this, &LoginMediator::onProgress));

    mkit::StageDriver::getInstance()->regist(engine::bind(this, &LoginMediator::place));
}

void LoginMediator::place() {
    auto stage = mkit::StageDriver::stage();
    auto v = loginView();
    if (!stage || !v)
        return;
    double w = stage->stageWidth(), h = stage->stageHeight();
    // On a 1000 x 600 stage the panel's origin goes to (500, 272). bgMov is a child of the panel,
    // so its (-500, -300) is counted from that origin and not from the stage corner.
    v->setPosition(w / 2, h / 2 - 28);
    if (bgMov)
        bgMov->setPosition(-w / 2, -h / 2);
}

void LoginMediator::onProgress() {
    // Progress may arrive before loadTeam has returned the loader, or after closeLoading has
    // dropped the panel.
    if (!loadingPanel || !loader)
        return;
    // Rounded down, so 0.457 shows as 45% and 100% appears only when the load is really full.
    int percent = static_cast<int>(std::floor(100 * loader->loadedPercent()));
    loadingPanel->setContent("游戏资源加载中..." + std::to_string(percent) + "%");
}

void LoginMediator::onLoaded() {
    if (loaded_)
        return;
    loaded_ = true;
    // The waiting panel goes at once and the login panel's fields fade in where it stood.
    if (loadingPanel)
        loadingPanel->setVisible(false);
    closeLoading();
    if (auto v = loginView()) {
        v->ui->setAlpha(0);
        v->ui->setVisible(true);
        engine::Tween::to(v->ui, {{"alpha", 1}}, common::AlphaPopPanel::FADE_MS);
    }
    playMusic("sound_loginBgm");
    if (auto v = loginView()) {
        if (auto name = mkit::Saver::get(RECORD, KEY);
            name && name->is_string() && v->ui->text_username)
            v->ui->text_username->setText(name->get<std::string>());
        // What the player types goes into a field at once: a returning player's password, or a
        // new player's name.
        v->takeKeyboard();
        // Enter submits the log-in once the panel can be used.
        enterKey_ = std::make_shared<mkit::Key>(mkit::KeyCode::ENTER);
        enterKey_->addEventListener("keyUp", engine::bind(this, &LoginMediator::onEnter));
    }
}

void LoginMediator::closeLoading() {
    if (loadingPanel)
        loadingPanel->showOut();
    // Dropping the pointer makes a second call harmless and stops late progress from writing to a
    // closed panel.
    loadingPanel.reset();
}

void LoginMediator::onEnter(engine::Event& e) {
    // Only while the login panel is the panel in front: a message or the registration panel
    // above it keeps Enter for itself.
    auto& panels = common::PopCenter::getInstance()->panels();
    if (leaving_ || panels.empty() || panels.back() != loginView())
        return;
    onLogin(e);
}

// Reached from the button and from onEnter. The waiting panel is stored before the request goes
// out, so that even an immediate answer finds it in closeLoading.
void LoginMediator::onLogin(engine::Event&) {
    auto v = loginView();
    if (!v || leaving_ || !v->ui->text_username || !v->ui->text_password)
        return;
    loadingPanel = engine::make<YesView>("提示", "登录中...", false);
    common::PopCenter::POP(loadingPanel);
    std::string name = v->ui->text_username->text();
    userModel_->login(name, v->ui->text_password->text());
    // Saved without waiting for the answer, so the name is remembered even when the log-in is
    // refused. The password is not stored.
    mkit::Saver::save(RECORD, KEY, name);
}

void LoginMediator::onRegisterClick(engine::Event&) {
    common::PopCenter::POP(engine::make<RegisterView>());
}

void LoginMediator::onLoginFail(UserDataEvent&) {
    // The model has shown what went wrong.
    closeLoading();
}

// LOGIN_COMPLETE means only that a reply came. The reply itself decides between leaving, the busy
// message and the wrong name or password message.
void LoginMediator::onLoginComplete(UserDataEvent& e) {
    closeLoading();
    // The model's own rule: it has taken the same reply as a log-in (a session) or not.
    if (reply::succeeded(e.result())) {
        success();
        return;
    }
    // A server too busy to check the password says so: the password may well be right.
    common::PopCenter::POP(engine::make<YesView>(
        "提示", reply::busy(e.result()) ? PanelText::SERVER_BUSY : "密码错误或用户名不存在!"));
}

void LoginMediator::success() {
    leaving_ = true;
    if (enterKey_)
        enterKey_->dispose();
    for (auto& block : bgBlock)
        block->setPlay(false);
    auto v = loginView();
    if (!v)
        return;
    auto weak =
        std::weak_ptr<LoginMediator>(std::static_pointer_cast<LoginMediator>(shared_from_this()));
    auto fade = std::make_shared<common::AlphaEffect>(600, 0);
    fade->startEffect(v, [weak] {
        auto me = weak.lock();
        if (!me)
            return;
        // The bus outlives the panel: dispatching after the panel has started to leave keeps the
        // order of the screen (panel out, ground in).
        auto bus = me->context().eventDispatcher();
        auto background = me->bg;
        if (auto view = me->loginView())
            view->showOut();
        if (background)
            engine::Tween::to(background, {{"alpha", 0}}, 1000);
        LoginEvent done(LoginEvent::LOGIN_SUCCESS);
        bus->dispatchEvent(done);
    });
    // The fade has begun: what comes after it is built now, hidden behind the panel, so that it
    // is complete when the fade ends.
    LoginEvent leaving(LoginEvent::LOGIN_LEAVING);
    context().eventDispatcher()->dispatchEvent(leaving);
}

void LoginMediator::onRemove() {
    // The picture sits in the application's background layer and not in the panel, so it has to be
    // disposed of here.
    if (bg)
        bg->dispose();
    bg.reset();
    for (auto& block : bgBlock)
        block->dispose();
    bgBlock.clear();
    if (enterKey_)
        enterKey_->dispose();
    // Takes the same object and method that onRegister handed to the driver.
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &LoginMediator::place));
}

} // namespace mygame
