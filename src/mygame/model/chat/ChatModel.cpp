#include "mygame/model/chat/ChatModel.h"

#include "mkit/utils/debug/CT.h"
#include "mygame/model/chat/ChatMarkup.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/net/ServerSettings.h"

#include <string_view>

namespace mygame {

const std::string& ChatModel::CHATROOM_SERVER() {
    return ServerSettings::current().chatServer;
}

ChatModel::~ChatModel() {
    if (socket_)
        socket_->close();
}

std::string ChatModel::wireText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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
    std::size_t cut = MAX_LINE_BYTES;
    // Not inside a character: back to the start of the one the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // Not inside a tag or an entity: before a "<" or "&" near the cut (as far back as the
    // longest tag or entity reaches) that is not closed before it.
    auto unclosed = [&](char opener, char closer, std::size_t reach) {
        std::string_view head(text.data(), cut);
        std::size_t from = head.size() > reach ? head.size() - reach : 0;
        std::size_t at = head.rfind(opener);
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
    if (socket_)
        return; // one connection per run
    socket_ = engine::TcpSocket::create();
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
    socket_->setSecure(secure_.value_or(ServerSettings::current().chatTls));
    socket_->connect(host_.empty() ? CHATROOM_SERVER() : host_, port_);
}

void ChatModel::send(const std::string& text) {
    if (!bus_)
        return;
    ControllPanelEvent e(ControllPanelEvent::SEND_MSG, text);
    bus_->dispatchEvent(e);
}

void ChatModel::sendToServer(const std::string& text) {
    try {
        if (!socket_)
            throw std::runtime_error("the socket is not connected");
        socket_->writeUTFBytes(wireText(text));
        socket_->flush();
    } catch (const std::exception& e) {
        mkit::CT::trace("[ChatModel]" + std::string(e.what()));
    }
}

void ChatModel::onConnect(engine::Event&) {
    send(CONNECTED);
    if (bus_) {
        ChatDataEvent e(ChatDataEvent::CONNECT_SUCCESS);
        bus_->dispatchEvent(e);
    }
}

void ChatModel::onClose(engine::Event&) {
    send(chatmarkup::red(CLOSED));
}

void ChatModel::onIoError(engine::Event& e) {
    if (auto* io = e.as<engine::IOErrorEvent>())
        mkit::CT::trace("[ChatModel]" + io->text);
    send(chatmarkup::red(FAILED));
}

void ChatModel::onSecurityError(engine::Event&) {
    send(chatmarkup::red(SECURITY));
}

void ChatModel::onData(engine::Event&) {
    std::string text = socket_->readUTFBytes();
    if (!text.empty())
        sendFromChat(shownLine(text));
}

} // namespace mygame
