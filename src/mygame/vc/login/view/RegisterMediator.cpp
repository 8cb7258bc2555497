/*
 * Takes a new player's form through a chain of callbacks: submitting checks the texts and the
 * address prefix, opens a waiting panel and starts the picture load; the loaded picture is
 * measured and, if it passes, the model is asked to register the player. A context event with the
 * answer ends the chain, and is heeded only while waiting_ is set. Outcomes after the load has
 * begun go to checkPanel, so it has to be open before the load starts.
 */
#include "mygame/vc/login/view/RegisterMediator.h"

#include "common/center/PopCenter.h"
#include "engine/core/WeakCall.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mygame/Setting.h"
#include "mygame/model/ReplyCheck.h"
#include "mygame/model/panel/IMessagePanels.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"

namespace mygame {

namespace {
constexpr const char* LOAD_FAILED = "图片读取失败,请检查图片地址_(:з」∠)_";

// The login panel beneath takes the name just registered, so the player types only the password.
void holdNameOnLogin(const std::string& name) {
    // The whole list is searched, not just the front panel, because the check panel and the
    // registration form can still lie above the login panel.
    for (auto& panel : common::PopCenter::getInstance()->panels())
        if (auto login = std::dynamic_pointer_cast<LoginView>(panel);
            login && login->ui && login->ui->text_username)
            login->ui->text_username->setText(name);
}
} // namespace

void RegisterMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
}

int RegisterMediator::visiblePixels(const engine::BitmapData& pixels) {
    int n = 0;
    // The shift leaves the top byte, the alpha. 0x23000000 gives 0x23 and counts; 0x22FFFFFF gives
    // 0x22 and does not, since the limit itself is excluded.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if ((pixels.getPixel32(x, y) >> 24) > VISIBLE_ALPHA)
                ++n;
    return n;
}

std::string RegisterMediator::hostOf(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void RegisterMediator::onRegister() {
    auto v = view<RegisterView>();
    if (v->ui->btn_cancel)
        v->ui->btn_cancel->onClick(engine::bind(this, &RegisterMediator::onCancel));
    if (v->ui->btn_register)
        v->ui->btn_register->onClick(engine::bind(this, &RegisterMediator::onSubmit));
    addContextListener<UserDataEvent>(UserDataEvent::REGISTER_COMPLETE,
                                      engine::bind(this, &RegisterMediator::onRegisterComplete));
    addContextListener<UserDataEvent>(UserDataEvent::REGISTER_FAIL,
                                      engine::bind(this, &RegisterMediator::onRegisterFail));
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &RegisterMediator::place));
    // The player types the new name at once, as soon as the panel is on the stage.
    if (v->stage())
        takeKeyboard();
    else
        v->addEventListener(engine::Event::ADDED_TO_STAGE,
                            engine::bind(this, &RegisterMediator::onAddedToStage));
}

void RegisterMediator::onAddedToStage(engine::Event&) {
    if (auto v = view<RegisterView>())
        v->removeEventListener(engine::Event::ADDED_TO_STAGE,
                               engine::bind(this, &RegisterMediator::onAddedToStage));
    takeKeyboard();
}

void RegisterMediator::takeKeyboard() {
    auto v = view<RegisterView>();
    if (auto* stage = v ? v->stage() : nullptr; stage && v->ui->text_username)
        stage->setFocus(v->ui->text_username);
}

void RegisterMediator::onRemove() {
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &RegisterMediator::place));
    if (loader)
        loader->removeHandler();
    // Back on the login panel, the keyboard goes to its next field again.
    auto& panels = common::PopCenter::getInstance()->panels();
    // The last panel in the list is the one in front. If that is not the login panel, focus is
    // left alone.
    if (!panels.empty())
        if (auto login = std::dynamic_pointer_cast<LoginView>(panels.back()))
            login->takeKeyboard();
}

void RegisterMediator::place() {
    auto stage = mkit::StageDriver::stage();
    if (auto v = view<RegisterView>(); v && stage)
        v->setPosition(stage->stageWidth() / 2.0, stage->stageHeight() / 2.0);
}

void RegisterMediator::onCancel(engine::Event&) {
    if (auto v = view<RegisterView>())
        v->showOut();
}

void RegisterMediator::onSubmit(engine::Event&) {
    auto v = view<RegisterView>();
    if (!v || !v->ui->text_username || !v->ui->text_password || !v->ui->text_img ||
        !v->ui->text_info)
        return;
    auto& ui = *v->ui;
    std::string img = ui.text_img->text();
    if (ui.text_username->text().empty() || ui.text_password->text().empty() || img.empty()) {
        common::PopCenter::POP(engine::make<YesView>("提示", "请填写完整的信息"));
        return;
    }
    // An exact, case-sensitive prefix test. An address shorter than the prefix compares as unequal
    // and is refused too, so no separate length check is needed.
    if (img.compare(0, Setting::imgSecurity.size(), Setting::imgSecurity) != 0) {
        common::PopCenter::POP(engine::make<YesView>(
            "提示", "非法的图片来源,请使用 " + hostOf(Setting::imgSecurity) + " 论坛下的图片."));
        return;
    }
    checkPanel = engine::make<YesView>("提示", "检测中...", false);
    common::PopCenter::POP(checkPanel);
    // A second submit may come while an earlier picture is loading; its handlers are detached
    // first, so that the old picture does not report into the new check.
    if (loader)
        loader->removeHandler();
    // Only a picture, and only over http(s): the address is the player's.
    loader = std::make_shared<mkit::MoPictureLoader>();
    loader->load(img, engine::weakCall(this, &RegisterMediator::onPictureLoaded), nullptr,
                 engine::weakCall(this, [](RegisterMediator& me, engine::IOErrorEvent&) {
                     me.onPictureFailed();
                 }));
}

void RegisterMediator::result(const std::string& text) {
    if (!checkPanel)
        return;
    // The panel was opened without a way to close it, so each outcome has to unlock it here. The
    // reference is kept, because onRegisterComplete still sets onYes on it afterwards.
    checkPanel->setContent(text);
    checkPanel->setCloseble(true);
}

void RegisterMediator::onPictureFailed() {
    result(LOAD_FAILED);
}

void RegisterMediator::onPictureLoaded() {
    auto pixels = loader ? loader->pixels() : nullptr;
    if (!pixels)
        return onPictureFailed();
    // Size comes before the pixel count, which keeps the scan in visiblePixels within the maximum
    // width times height. A side exactly at its maximum passes. The text is built before the
    // pixels are unloaded.
    if (pixels->width() > Setting::imgMaxWidth || pixels->height() > Setting::imgMaxHeight) {
        std::string size = std::to_string(pixels->width()) + "*" + std::to_string(pixels->height());
        loader->unloadPixels();
        result("图片尺寸" + size + "超过了限制大小！");
        return;
    }
    // The visible pixels may lie anywhere: an opaque 10 x 40 picture has 400 and passes, while 399
    // are refused.
    if (visiblePixels(*pixels) < MIN_VISIBLE) {
        loader->unloadPixels();
        result("图片有效像素不足20*20！");
        return;
    }
    loader->unloadPixels();
    auto v = view<RegisterView>();
    if (!v || !v->ui->text_username)
        return;
    auto& ui = *v->ui;
    // Set before the call, so that an answer dispatched from inside regist() is not ignored.
    waiting_ = true;
    userModel_->regist(ui.text_username->text(), ui.text_password->text(), ui.text_img->text(),
                       ui.text_info->text());
}

void RegisterMediator::onRegisterComplete(UserDataEvent& e) {
    if (!waiting_)
        return;
    // Cleared on the first answer, so a repeated event for the same request does nothing.
    waiting_ = false;
    auto v = view<RegisterView>();
    std::string name = v && v->ui->text_username ? v->ui->text_username->text() : std::string();
    auto r = e.result();
    if (!reply::succeeded(r)) {
        // A server too busy to register anybody now says so: the name may well be free.
        result(reply::busy(r) ? std::string(PanelText::SERVER_BUSY)
                              : "用户名 " + name + " 有重复,请重新填写.");
        return;
    }
    result(name + " 注册完毕！请使用用户名和密码登陆游戏.");
    holdNameOnLogin(name);
    // Held weakly, so the check panel's callback does not keep the registration panel alive after
    // it has been closed some other way.
    std::weak_ptr<RegisterView> weakView = v;
    if (checkPanel)
        checkPanel->onYes = [weakView] {
            // The check panel closes itself; the registration panel goes with it.
            if (auto rv = weakView.lock(); rv && !rv->gone())
                rv->showOut();
        };
}

void RegisterMediator::onRegisterFail(UserDataEvent&) {
    if (!waiting_)
        return;
    waiting_ = false;
    // The model has shown the failure; the form stays as typed.
    if (checkPanel)
        checkPanel->showOut();
    checkPanel.reset();
}

} // namespace mygame
