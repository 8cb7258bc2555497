// TCP in the browser build: a page cannot open a TCP connection, so every connect() fails, on a
// later loop turn as on the desktop, with an IO_ERROR that says so; the socket is closed then and
// writing to it throws as to any socket that is not connected. TLS sessions cannot be made
// either (there is no socket to hold one).
#include "engine/core/WeakCall.h"
#include "engine/net/TcpSocket.h"

#include <stdexcept>

namespace engine {

struct TlsSession::Handles {};

TlsSession::TlsSession(int, const std::string& host) : host_(host) {
    throw std::runtime_error("no TLS sessions in the browser (" + host + ")");
}

TlsSession::~TlsSession() = default;

std::shared_ptr<TcpSocket> TcpSocket::create(Loop& loop) {
    return std::make_shared<TcpSocket>(loop);
}

TcpSocket::TcpSocket(Loop& loop) : loop_(loop) {}

TcpSocket::~TcpSocket() {
    shut();
}

void TcpSocket::connect(const std::string& host, int port) {
    shut();
    host_ = host;
    port_ = port;
    in_.clear();
    state_ = State::Connecting;
    loop_.post(engine::weakCall(this,
                                [host, port](TcpSocket& s) {
                                    if (s.state_ != State::Connecting)
                                        return; // closed meanwhile
                                    s.fail("no TCP connections in the browser: " + host + ":" +
                                           std::to_string(port));
                                }),
               "tcp connect");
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

void TcpSocket::writeBytes(std::string_view) {
    throw std::runtime_error("the socket is not connected");
}

void TcpSocket::flush() {
    throw std::runtime_error("the socket is not connected");
}

void TcpSocket::fail(const std::string& text) {
    shut();
    state_ = State::Closed;
    IOErrorEvent e(text);
    dispatchEvent(e);
}

void TcpSocket::shut() {
    tls_.reset();
    out_.clear();
}

void TcpSocket::close() {
    shut();
    state_ = State::Closed;
}

} // namespace engine
