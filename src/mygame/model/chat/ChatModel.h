#pragma once
// The chat connection, and the game's one way to put a line into the local chat panel.
//
// send() shows a line locally ("sendMsg" on the game's bus); sendToServer() writes a message to
// the chat server, which relays it to every player (this one included, who sees it when it comes
// back). Connection states are reported as local lines, the failures in red. There is no
// reconnection.
//
// Each arrival of data becomes one line; a character split between two arrivals is kept whole
// (the socket holds the unfinished bytes back) and an arrival is at most 64 KiB, so a flood turns
// into several lines instead of one unbounded one.
#include "engine/app/Injector.h"
#include "engine/event/EventDispatcher.h"
#include "engine/net/TcpSocket.h"

#include <memory>
#include <string>

namespace mygame {

class ChatModel {
public:
    static constexpr int CHATROOM_PORT = 8081;
    // The chat server's host, from setting.xml (`chatServer`).
    static const std::string& CHATROOM_SERVER();

    static constexpr const char* CONNECTED = "成功连接到了聊天服务器。";
    static constexpr const char* CLOSED = "聊天连接被关闭!。";
    static constexpr const char* FAILED = "聊天服务器连接失败。";
    static constexpr const char* SECURITY = "聊天连接发生安全性错误。";

    ChatModel() = default;
    ~ChatModel();
    ChatModel(const ChatModel&) = delete;
    ChatModel& operator=(const ChatModel&) = delete;

    void inject(engine::app::Injector& in) { bus_ = in.get<engine::EventDispatcher>(); }
    void setEventDispatcher(std::shared_ptr<engine::EventDispatcher> bus) { bus_ = std::move(bus); }
    // Another address than the deployment's (a test relay).
    void setServer(std::string host, int port) {
        host_ = std::move(host);
        port_ = port;
    }

    void startConnecting();
    void send(const std::string& text);
    void sendFromChat(const std::string& text) { send(text); }
    void sendToServer(const std::string& text);

    // "-" written as the full-width "－", as the chat server expects.
    static std::string wireText(const std::string& text);
    static std::string red(const std::string& text);

private:
    void onConnect(engine::Event&);
    void onClose(engine::Event&);
    void onIoError(engine::Event&);
    void onSecurityError(engine::Event&);
    void onData(engine::Event&);

    std::shared_ptr<engine::EventDispatcher> bus_;
    std::shared_ptr<engine::TcpSocket> socket_;
    std::string host_;
    int port_ = CHATROOM_PORT;
};

} // namespace mygame
