#include "mygame/model/chat/ChatModel.h"

#include "engine/core/Log.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/Setting.h"
#include "mygame/model/chat/ChatMarkup.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/net/ServerSettings.h"

#include <algorithm>

#include <string_view>

namespace mygame {

const std::string& ChatModel::CHATROOM_SERVER() {
    return ServerSettings::current().chatServer;
}

ChatModel::~ChatModel() {
    if (retryTimer_ && engine::Loop::exists() && engine::Loop::current().serial() == loopSerial_)
        loop_->clearTimer(retryTimer_);
    if (socket_)
        socket_->close();
}

std::string ChatModel::wireText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // In UTF-8 the byte of "-" does not occur inside a longer character, so replacing byte by
        // byte cannot split one. Each replaced byte grows to three.
        if (c == '-')
            out += "\xEF\xBC\x8D"; // U+FF0D
        else
            out += c;
    }
    return out;
}

std::string ChatModel::shownLine(const std::string& text) {
    if (text.size() <= MAX_LINE_BYTES)
        return text;
    // The text is longer than the limit here, so text[cut] is a valid first dropped byte. If it is
    // a continuation byte (10xxxxxx), the cut lies inside a character.
    std::size_t cut = MAX_LINE_BYTES;
    // Not inside a character: back to the start of the one the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // Not inside a tag or an entity: before a "<" or "&" near the cut (as far back as the
    // longest tag or entity reaches) that is not closed before it.
    auto unclosed = [&](char opener, char closer, std::size_t reach) {
        // Built from the current cut on each call, so the search for "&" already sees a cut moved
        // back by the search for "<".
        std::string_view head(text.data(), cut);
        std::size_t from = head.size() > reach ? head.size() - reach : 0;
        std::size_t at = head.rfind(opener);
        // With the cut at 2048, a "<" at 2040 without a ">" after it moves the cut to 2040. An
        // opener further back than the reach is taken as plain text and stays.
        if (at == std::string_view::npos || at < from ||
            head.find(closer, at) != std::string_view::npos)
            return;
        cut = at;
    };
    unclosed('<', '>', 64);
    unclosed('&', ';', 10);
    return text.substr(0, cut) + "\xE2\x80\xA6"; // U+2026
}

void ChatModel::startConnecting() {
    if (started_)
        return; // one chat per run; it connects again by itself
    started_ = true;
    loop_ = &engine::Loop::current();
    loopSerial_ = loop_->serial();
    open();
}

void ChatModel::open() {
    if (socket_)
        socket_->close();
    socket_.reset();
    std::string host = host_.empty() ? CHATROOM_SERVER() : host_;
    int port = port_;
    bool secure = secure_.value_or(ServerSettings::current().chatTls);
    if (host_.empty() && engine::TcpSocket::overWebSocket()) {
        // The browser's chat: a WebSocket to the relay, at setting.xml's chatWs. A malformed
        // address is said and not tried again: it stays what it is until the page is reloaded.
        try {
            auto web = ServerSettings::webChat(ServerSettings::current().chatWs);
            host = web.host;
            port = web.port;
            secure = web.secure;
        } catch (const std::exception& e) {
            engine::logWarning(std::string("chat: ") + e.what());
            mkit::CT::trace("[ChatModel]" + std::string(e.what()));
            send(chatmarkup::red(FAILED));
            return;
        }
    }
    socket_ = engine::TcpSocket::create(*loop_);
    using engine::Callback;
    using engine::Event;
    // The socket belongs to this model, so its listeners never outlive it.
    socket_->addEventListener(Event::CONNECT, Callback<Event&>([this](Event& e) { onConnect(e); }));
    socket_->addEventListener(Event::CLOSE, Callback<Event&>([this](Event& e) { onClose(e); }));
    socket_->addEventListener(Event::IO_ERROR,
                              Callback<Event&>([this](Event& e) { onIoError(e); }));
    socket_->addEventListener(Event::SECURITY_ERROR,
                              Callback<Event&>([this](Event& e) { onSecurityError(e); }));
    socket_->addEventListener(engine::TcpSocket::SOCKET_DATA,
                              Callback<Event&>([this](Event& e) { onData(e); }));
    socket_->setSecure(secure);
    socket_->connect(host, port);
}

void ChatModel::retryLater() {
    if (retryTimer_)
        return;
    retryMs_ = retryMs_ <= 0 ? Setting::chatRetryFirstMs
                             : std::min<double>(retryMs_ * 2, Setting::chatRetryMaxMs);
    // The timer is cleared with the model.
    retryTimer_ = loop_->setTimeout(
        retryMs_,
        [this] {
            retryTimer_ = 0;
            open();
        },
        "chat reconnect");
}

void ChatModel::send(const std::string& text) {
    // Without a bus the line is dropped silently.
    if (!bus_)
        return;
    ControllPanelEvent e(ControllPanelEvent::SEND_MSG, text);
    bus_->dispatchEvent(e);
}

void ChatModel::sendToServer(const std::string& text) {
    try {
        if (!socket_ || !socket_->connected())
            throw std::runtime_error("the socket is not connected");
        socket_->writeUTFBytes(wireText(text));
        socket_->flush();
    } catch (const std::exception& e) {
        mkit::CT::trace("[ChatModel]" + std::string(e.what()));
    }
}

void ChatModel::onConnect(engine::Event&) {
    connectedAt_ = loop_->now();
    down_ = false;
    if (everConnected_) {
        send(RECONNECTED);
        return;
    }
    everConnected_ = true;
    send(CONNECTED);
    if (bus_) {
        ChatDataEvent e(ChatDataEvent::CONNECT_SUCCESS);
        bus_->dispatchEvent(e);
    }
}

void ChatModel::lost(const char* line) {
    // A connection that held a while starts the pauses over; one closed at once (a balancer
    // with no relay behind it) lets them grow on.
    if (connectedAt_ >= 0 && loop_->now() - connectedAt_ >= Setting::chatRetryMaxMs)
        retryMs_ = 0;
    connectedAt_ = -1;
    if (!down_)
        send(chatmarkup::red(line));
    down_ = true;
    retryLater();
}

void ChatModel::onClose(engine::Event&) {
    lost(CLOSED);
}

void ChatModel::onIoError(engine::Event& e) {
    if (auto* io = e.as<engine::IOErrorEvent>())
        mkit::CT::trace("[ChatModel]" + io->text);
    lost(FAILED);
}

void ChatModel::onSecurityError(engine::Event&) {
    send(chatmarkup::red(SECURITY));
}

void ChatModel::onData(engine::Event&) {
    std::string text = socket_->readUTFBytes();
    // An arrival holding only the start of a character reads as empty, and must not show as a
    // blank line.
    if (!text.empty())
        sendFromChat(shownLine(text));
}

} // namespace mygame
