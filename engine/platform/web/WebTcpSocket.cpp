// engine::TcpSocket of the browser build: a page cannot open a TCP connection, so the socket is a
// WebSocket (emscripten/websocket.h, the browser's own) to the same peer, which takes text
// frames: the chat relay's --chat-ws port. The interface and the events are the desktop's
// (engine/net/TcpSocket.h), so the code above it is the same:
//
// * connect(host, port) opens ws://host:port/ (wss:// after setSecure(true): TLS, the
//   certificate checked by the browser against its own store). CONNECT when it is open; a
//   connection that cannot be made is an IO_ERROR ("connection refused: ws://..."). A page on
//   https may not open a ws:// connection (mixed content): that is a SECURITY_ERROR, and nothing
//   is tried.
// * Every text frame that comes is one SOCKET_DATA event, whose readUTFBytes() is that frame's
//   text: a frame is one line of the chat, never merged with the next nor cut (a browser checks
//   that a text frame is whole UTF-8).
// * writeBytes() queues, flush() sends what is queued as one text frame. The bytes the browser
//   has not sent yet count against kMaxPendingWrite as the desktop's send buffer does.
// * The peer's close (its close frame, or the connection ending) while open is CLOSE; an error
//   of the browser's WebSocket is IO_ERROR ("connection broken: ..."). close() by this side
//   sends a close frame and no event, as on the desktop.
// * Every event arrives on a later loop turn, and the loop is turned soon after each of the
//   browser's callbacks (WebLoop.h). The browser's callbacks are taken off the WebSocket before
//   the socket goes, so none ever reaches a socket that is gone.
//
// TLS sessions cannot be made (there is no descriptor to hold one): wss is the browser's TLS.
#include "engine/core/Log.h"
#include "engine/net/TcpSocket.h"
#include "engine/platform/web/WebLoop.h"

#include <emscripten/em_js.h>
#include <emscripten/websocket.h>

#include <stdexcept>

// Whether the page may open `url` at all: a page served over https may open only wss://
// (the browser's constructor throws a SecurityError on ws:// there, which would end the program).
EM_JS(int, varnok_ws_mixed_content, (const char* url), {
    if (typeof location == "undefined" || location.protocol != "https:")
        return 0;
    return UTF8ToString(url).indexOf("ws:") == 0 ? 1 : 0;
});

namespace engine {

struct TlsSession::Handles {};

TlsSession::TlsSession(int, const std::string& host) : host_(host) {
    throw std::runtime_error("no TLS sessions in the browser (" + host + ")");
}

TlsSession::~TlsSession() = default;

namespace {

// A host as it may stand in a URL: a name or an IPv4 address, or an IPv6 address (bracketed
// here). Anything else (spaces, "/", "@", "?", "#") could make the URL name another place.
bool urlHost(const std::string& host, std::string& out) {
    if (host.empty())
        return false;
    bool v6 = host.find(':') != std::string::npos;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || (v6 && c == ':');
        if (!ok)
            return false;
    }
    out = v6 ? "[" + host + "]" : host;
    return true;
}

std::string urlOf(bool secure, const std::string& host, int port) {
    return std::string(secure ? "wss://" : "ws://") + host + ":" + std::to_string(port) + "/";
}

} // namespace

bool TcpSocket::overWebSocket() {
    return true;
}

std::shared_ptr<TcpSocket> TcpSocket::create(Loop& loop) {
    return std::make_shared<TcpSocket>(loop);
}

TcpSocket::TcpSocket(Loop& loop) : loop_(loop) {}

TcpSocket::~TcpSocket() {
    shut();
}

// The browser's callbacks. `userData` is the socket: its callbacks are taken off before it goes
// (shut()), so it is alive when one comes; what it does is posted to the loop.
struct WebSocketCalls {
    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* userData) {
        static_cast<TcpSocket*>(userData)->later([](TcpSocket& s) {
            if (s.state_ == TcpSocket::State::Connecting)
                s.becomeConnected();
        });
        return EM_TRUE;
    }
    static EM_BOOL message(int, const EmscriptenWebSocketMessageEvent* e, void* userData) {
        // A text frame's bytes come with a terminating zero.
        std::uint32_t n = e->numBytes;
        if (e->isText && n > 0 && e->data[n - 1] == 0)
            --n;
        std::string bytes(reinterpret_cast<const char*>(e->data), n);
        static_cast<TcpSocket*>(userData)->later([bytes = std::move(bytes)](TcpSocket& s) {
            if (s.state_ != TcpSocket::State::Connected)
                return;
            s.in_ += bytes;
            Event ev(TcpSocket::SOCKET_DATA);
            s.dispatchEvent(ev);
        });
        return EM_TRUE;
    }
    static EM_BOOL error(int, const EmscriptenWebSocketErrorEvent*, void* userData) {
        static_cast<TcpSocket*>(userData)->later([](TcpSocket& s) {
            if (s.state_ == TcpSocket::State::Connecting)
                s.fail("connection refused: " + s.url_);
            else if (s.state_ == TcpSocket::State::Connected)
                s.fail("connection broken: " + s.url_);
        });
        return EM_TRUE;
    }
    static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* e, void* userData) {
        int code = e->code;
        static_cast<TcpSocket*>(userData)->later([code](TcpSocket& s) {
            if (s.state_ == TcpSocket::State::Connecting) {
                s.fail("connection refused: " + s.url_ + " (WebSocket close code " +
                       std::to_string(code) + ")");
            } else if (s.state_ == TcpSocket::State::Connected) {
                s.shut();
                s.state_ = TcpSocket::State::Closed;
                Event ev(Event::CLOSE);
                s.dispatchEvent(ev);
            }
        });
        return EM_TRUE;
    }
};

void TcpSocket::later(std::function<void(TcpSocket&)> step) {
    std::weak_ptr<TcpSocket> weak = std::static_pointer_cast<TcpSocket>(shared_from_this());
    loop_.post(
        [weak, step = std::move(step)] {
            if (auto s = weak.lock())
                step(*s);
        },
        "websocket");
    web::turnLoopSoon();
}

void TcpSocket::becomeConnected() {
    state_ = State::Connected;
    Event e(Event::CONNECT);
    dispatchEvent(e);
}

void TcpSocket::connect(const std::string& host, int port) {
    shut();
    host_ = host;
    port_ = port;
    in_.clear();
    out_.clear();
    state_ = State::Connecting;
    std::string urlHostText;
    if (port <= 0 || port > 65535 || !urlHost(host, urlHostText)) {
        std::string why = port <= 0 || port > 65535 ? "invalid port " + std::to_string(port)
                                                    : "invalid host \"" + host + "\"";
        later([why](TcpSocket& s) { s.fail(why); });
        return;
    }
    url_ = urlOf(secure_, urlHostText, port);
    if (varnok_ws_mixed_content(url_.c_str())) {
        std::string why = "a page on https may not open " + url_ + " (wss:// it may)";
        later([why](TcpSocket& s) {
            if (s.state_ != State::Connecting)
                return;
            s.shut();
            s.state_ = State::Closed;
            logWarning("websocket: " + why);
            Event ev(Event::SECURITY_ERROR);
            s.dispatchEvent(ev);
        });
        return;
    }
    EmscriptenWebSocketCreateAttributes attr;
    emscripten_websocket_init_create_attributes(&attr);
    attr.url = url_.c_str();
    attr.protocols = nullptr;
    attr.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T ws = emscripten_websocket_new(&attr);
    if (ws <= 0) {
        later([](TcpSocket& s) { s.fail("no WebSocket in this browser: " + s.url_); });
        return;
    }
    fd_ = ws; // the browser's handle of the WebSocket
    emscripten_websocket_set_onopen_callback(ws, this, &WebSocketCalls::opened);
    emscripten_websocket_set_onmessage_callback(ws, this, &WebSocketCalls::message);
    emscripten_websocket_set_onerror_callback(ws, this, &WebSocketCalls::error);
    emscripten_websocket_set_onclose_callback(ws, this, &WebSocketCalls::closed);
}

std::string TcpSocket::readUTFBytes() {
    std::string out;
    out.swap(in_);
    return out;
}

std::string TcpSocket::readBytes() {
    std::string out;
    out.swap(in_);
    return out;
}

void TcpSocket::writeBytes(std::string_view bytes) {
    if (state_ != State::Connected)
        throw std::runtime_error("the socket is not connected");
    unsigned long long buffered = 0;
    emscripten_websocket_get_buffered_amount(fd_, &buffered);
    if (buffered + out_.size() + bytes.size() > kMaxPendingWrite)
        throw std::runtime_error("the socket's send buffer is full");
    out_.append(bytes);
}

void TcpSocket::flush() {
    if (state_ != State::Connected)
        throw std::runtime_error("the socket is not connected");
    if (out_.empty())
        return;
    // The browser takes the text up to a zero byte; what follows one would be lost unseen.
    if (out_.find('\0') != std::string::npos)
        out_.erase(out_.find('\0'));
    EMSCRIPTEN_RESULT r = emscripten_websocket_send_utf8_text(fd_, out_.c_str());
    out_.clear();
    if (r != EMSCRIPTEN_RESULT_SUCCESS)
        later([](TcpSocket& s) {
            if (s.state_ == State::Connected)
                s.fail("connection broken: " + s.url_);
        });
}

void TcpSocket::fail(const std::string& text) {
    shut();
    state_ = State::Closed;
    IOErrorEvent e(text);
    dispatchEvent(e);
}

void TcpSocket::shut() {
    if (fd_ > 0) {
        // The peer gets a close frame; deleting takes the callbacks off, so none comes after.
        unsigned short ready = 0;
        emscripten_websocket_get_ready_state(fd_, &ready);
        if (ready <= 1) // connecting or open
            emscripten_websocket_close(fd_, 1000, nullptr);
        emscripten_websocket_delete(fd_);
    }
    fd_ = -1;
    out_.clear();
}

void TcpSocket::close() {
    shut();
    state_ = State::Closed;
}

} // namespace engine
