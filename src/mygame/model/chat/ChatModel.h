#pragma once
// The chat connection, and the game's one way to put a line into the local chat panel.
//
// send() shows a line locally ("sendMsg" on the game's bus); sendToServer() writes a message to
// the chat server, which relays it to every player (this one included, who sees it when it comes
// back). Connection states are reported as local lines, the failures in red.
//
// A connection that closes or fails is made again by itself, to the same address: one red line
// when it goes, then attempts after a pause that grows from Setting::chatRetryFirstMs to
// Setting::chatRetryMaxMs (failed attempts are only traced), and RECONNECTED when it is back.
// "connectSuccess" is sent for the first connection only, so the chat panel keeps what the player
// is typing and does not announce him twice. A security error (the platform refuses the
// connection) is not retried.
//
// In the browser (engine::TcpSocket::overWebSocket()) the connection is a WebSocket to the
// relay's --chat-ws port, at setting.xml's `chatWs` (ServerSettings::webChat); everything above
// holds the same. A missing or malformed chatWs is said on the log in plain words, with the red
// failure line, and not tried again.
//
// Each arrival of data becomes one line; a character split between two arrivals is kept whole
// (the socket holds the unfinished bytes back) and an arrival is at most 64 KiB, so a flood turns
// into several lines instead of one unbounded one. A received line longer than MAX_LINE_BYTES
// (far more than a player can type) is cut there, between characters and outside tags and
// entities, and ends in "…"; the rest of that arrival is dropped. So the chat log never holds more
// than ten such lines, and drawing it stays cheap whatever a peer sends.
#include "engine/app/Injector.h"
#include "engine/core/Loop.h"
#include "engine/event/EventDispatcher.h"
#include "engine/net/TcpSocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
    static constexpr const char* RECONNECTED = "重新连接到了聊天服务器。";

    ChatModel() = default;
    ~ChatModel();
    ChatModel(const ChatModel&) = delete;
    ChatModel& operator=(const ChatModel&) = delete;

    void inject(engine::app::Injector& in) { bus_ = in.get<engine::EventDispatcher>(); }
    void setEventDispatcher(std::shared_ptr<engine::EventDispatcher> bus) { bus_ = std::move(bus); }
    // Another address than the deployment's (a test relay), in clear text or over TLS.
    void setServer(std::string host, int port, std::optional<bool> secure = std::nullopt) {
        host_ = std::move(host);
        port_ = port;
        secure_ = secure;
    }

    void startConnecting();
    void send(const std::string& text);
    void sendFromChat(const std::string& text) { send(text); }
    void sendToServer(const std::string& text);

    // The longest received line shown whole, in bytes. A typed line of 190 characters, each "<"
    // written as "&lt;", with name and markup, stays under 1 KiB.
    static constexpr std::size_t MAX_LINE_BYTES = 2048;
    // What the chat panel shows of a received line: the line, or its first MAX_LINE_BYTES at
    // most, cut before an unfinished tag, entity or character, followed by "…".
    static std::string shownLine(const std::string& text);

    // "-" written as the full-width "－", as the chat server expects.
    static std::string wireText(const std::string& text);

    // The pause before the next attempt to connect again (0: none planned).
    double retryPauseMs() const { return retryTimer_ ? retryMs_ : 0; }

private:
    void open();
    // Plans the next attempt, the pause growing with each failure.
    void retryLater();
    // The connection went (or could not be made): the red line once, then the next attempt.
    void lost(const char* line);
    void onConnect(engine::Event&);
    void onClose(engine::Event&);
    void onIoError(engine::Event&);
    void onSecurityError(engine::Event&);
    void onData(engine::Event&);

    std::shared_ptr<engine::EventDispatcher> bus_;
    std::shared_ptr<engine::TcpSocket> socket_;
    std::string host_;
    int port_ = CHATROOM_PORT;
    std::optional<bool> secure_; // none: setting.xml's chatTls
    bool started_ = false;
    bool everConnected_ = false;
    bool down_ = false;       // lost, and said so: the attempts after it are only traced
    double retryMs_ = 0;      // the latest pause
    double connectedAt_ = -1; // when the connection was made (loop time); -1: not connected
    engine::Loop* loop_ = nullptr;
    std::uint64_t loopSerial_ = 0;
    engine::Loop::TimerId retryTimer_ = 0;
};

} // namespace mygame
