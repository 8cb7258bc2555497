#include "mygame/vc/controlpanel/chat/ChatTextFieldMediator.h"

#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/event/KeyEvent.h"
#include "mkit/utils/KeyCode.h"
#include "mkit/utils/Paster.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"

#include <cstdio>

namespace mygame {

namespace {
std::string colorText(int color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(color) & 0xFFFFFFu);
    return buf;
}
} // namespace

std::string ChatTextFieldMediator::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string ChatTextFieldMediator::joinLine(const std::string& name, int color) {
    return mkit::Paster::font("[ <b>" + escape(name) + "</b> 进入了游戏! ]", colorText(color));
}

std::string ChatTextFieldMediator::chatLine(const std::string& name, int color,
                                            const std::string& text) {
    return mkit::Paster::font("[ <b>" + escape(name) + "</b> ]：" + escape(text), colorText(color));
}

void ChatTextFieldMediator::inject(engine::app::Injector& in) {
    userModel_ = in.get<UserModel>();
    chatModel_ = in.get<ChatModel>();
}

void ChatTextFieldMediator::onRegister() {
    auto v = view<ChatTextField>();
    if (v->ui->text_chat)
        v->ui->text_chat->maxLine = MAX_LINE;
    addContextListener<ControllPanelEvent>(ControllPanelEvent::SEND_MSG,
                                           engine::bind(this, &ChatTextFieldMediator::onMsg));
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &ChatTextFieldMediator::place));
    chatModel_->startConnecting();
    enterKey = std::make_shared<mkit::Key>(mkit::KeyCode::ENTER);
    addContextListener(ChatDataEvent::CONNECT_SUCCESS,
                       engine::bind(this, &ChatTextFieldMediator::onConnected));
}

void ChatTextFieldMediator::onRemove() {
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &ChatTextFieldMediator::place));
    if (enterKey)
        enterKey->dispose();
}

void ChatTextFieldMediator::place() {
    auto v = view<ChatTextField>();
    auto stage = mkit::StageDriver::stage();
    if (v && stage)
        v->setPosition(6, stage->stageHeight() - v->height() - 4);
}

void ChatTextFieldMediator::onMsg(ControllPanelEvent& e) {
    auto v = view<ChatTextField>();
    if (v && v->ui->text_chat)
        v->ui->text_chat->push(e.msg());
}

void ChatTextFieldMediator::onConnected(engine::Event&) {
    auto v = view<ChatTextField>();
    if (!v)
        return;
    enterKey->addEventListener(mkit::KeyEvent::KEY_UP,
                               engine::bind(this, &ChatTextFieldMediator::onSendKey));
    if (v->ui->btn_send)
        v->ui->btn_send->onClick(engine::bind(this, &ChatTextFieldMediator::onSendKey));
    if (v->ui->text_input)
        v->ui->text_input->setText("");
    auto& me = userModel_->me();
    if (me)
        chatModel_->sendToServer(joinLine(me->name, me->fontColor));
}

void ChatTextFieldMediator::onSendKey(engine::Event&) {
    send();
}

void ChatTextFieldMediator::send() {
    auto v = view<ChatTextField>();
    auto& me = userModel_->me();
    if (!v || !me || !v->ui->text_input)
        return;
    std::string line = chatLine(me->name, me->fontColor, v->ui->text_input->text());
    v->ui->text_input->setText("");
    chatModel_->sendToServer(line);
}

} // namespace mygame
