/*
 * Links the chat panel to the chat model. Log lines arrive as SEND_MSG events and are pushed to
 * the text field, while typed lines go to the server through send. Registration starts the
 * connection, and the Enter key and the button are attached when CONNECT_SUCCESS arrives, so
 * nothing typed can be sent before that.
 */
#include "mygame/vc/controlpanel/chat/ChatTextFieldMediator.h"

#include "engine/display/Stage.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/event/KeyEvent.h"
#include "mkit/utils/KeyCode.h"
#include "mygame/model/chat/ChatMarkup.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"

namespace mygame {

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
    // Created before the listener below is added, because onConnected uses enterKey without a null
    // check.
    enterKey = std::make_shared<mkit::Key>(mkit::KeyCode::ENTER);
    addContextListener(ChatDataEvent::CONNECT_SUCCESS,
                       engine::bind(this, &ChatTextFieldMediator::onConnected));
}

void ChatTextFieldMediator::onRemove() {
    // Binds the same object and method as in onRegister, so that the driver can find the entry and
    // stops calling a mediator that is gone.
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &ChatTextFieldMediator::place));
    if (enterKey)
        enterKey->dispose();
}

void ChatTextFieldMediator::place() {
    auto v = view<ChatTextField>();
    auto stage = mkit::StageDriver::stage();
    // Keeps the panel 6 from the left and 4 above the bottom edge: on a stage 600 high, a panel
    // 150 high gets y = 446.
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
    // Key and button share one handler, so both ways of sending behave alike.
    enterKey->addEventListener(mkit::KeyEvent::KEY_UP,
                               engine::bind(this, &ChatTextFieldMediator::onSendKey));
    if (v->ui->btn_send)
        v->ui->btn_send->onClick(engine::bind(this, &ChatTextFieldMediator::onSendKey));
    if (v->ui->text_input)
        v->ui->text_input->setText("");
    // Without a user record there is no name or colour for the join line, so it is left out; the
    // input works all the same once the record exists.
    auto& me = userModel_->me();
    if (me)
        chatModel_->sendToServer(chatmarkup::joinLine(me->name, me->fontColor));
}

void ChatTextFieldMediator::onSendKey(engine::Event&) {
    send();
}

void ChatTextFieldMediator::send() {
    auto v = view<ChatTextField>();
    auto& me = userModel_->me();
    if (!v || !me || !v->ui->text_input)
        return;
    // The line is built before the input is emptied, as the text would be lost the other way
    // round.
    std::string line = chatmarkup::chatLine(me->name, me->fontColor, v->ui->text_input->text());
    v->ui->text_input->setText("");
    chatModel_->sendToServer(line);
}

} // namespace mygame
