#pragma once
// The chat panel: shows every line of the log, connects to the chat server and, once connected,
// sends the join line and what the player types (Enter or the send button). Names and typed
// texts go out with "<" and ">" escaped; nothing is shown before the server relays it back.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mkit/utils/Key.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"

#include <memory>
#include <string>

namespace mygame {

class UserModel;
class ChatModel;

class ChatTextFieldMediator : public engine::app::Mediator {
public:
    static constexpr int MAX_LINE = 10;

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    std::shared_ptr<mkit::Key> enterKey;

private:
    void place();
    void onMsg(ControllPanelEvent& e);
    void onConnected(engine::Event&);
    void onSendKey(engine::Event&);
    void send();

    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<ChatModel> chatModel_;
};

} // namespace mygame
