#pragma once
// A non-blocking TCP client on the loop.
//
//   auto s = engine::TcpSocket::create();
//   s->addEventListener(Event::CONNECT, ...);       // open
//   s->addEventListener(TcpSocket::SOCKET_DATA, ...) // call s->readUTFBytes()
//   s->addEventListener(Event::CLOSE, ...);          // closed by the other side
//   s->addEventListener(Event::IO_ERROR, ...);       // IOErrorEvent: could not connect, or broke
//   s->connect("127.0.0.1", 8081);
//   s->writeUTFBytes("text"); s->flush();
//
// * The name is resolved on a helper thread; everything else runs on the loop, and every event
//   arrives on a later loop turn.
// * Each data event carries at most kReadChunk bytes: a flood is read in slices and never piles up
//   in memory; what was not read yet waits in the system's buffer for the next turn.
// * readUTFBytes() returns the bytes received so far up to the last complete UTF-8 character; the
//   start of a character split between two reads waits for the rest.
// * close() by this side sends no CLOSE event. Writing while not connected throws.
// * setSecure(true) before connect(): TLS over the connection (TlsSession: the certificate and the
//   host's name verified, SNI sent). CONNECT comes once the handshake is done; a peer that fails
//   verification, speaks no TLS or breaks off the handshake is an IO_ERROR ("TLS handshake
//   failed: ...", "certificate not trusted: ..."), and nothing is ever sent in the clear.
#include "engine/core/Loop.h"
#include "engine/event/EventDispatcher.h"
// The socket reports failures with the one I/O error event of the engine.
#include "engine/event/IoEvents.h"
#include "engine/net/TlsSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class TcpSocket : public EventDispatcher {
public:
    static constexpr const char* SOCKET_DATA = "socketData";
    static constexpr std::size_t kReadChunk = 64 * 1024;
    static constexpr std::size_t kMaxPendingWrite = 4 * 1024 * 1024;

    static std::shared_ptr<TcpSocket> create(Loop& loop = Loop::current());
    explicit TcpSocket(Loop& loop);
    ~TcpSocket() override;

    void connect(const std::string& host, int port);
    void setSecure(bool secure) { secure_ = secure; }
    bool secure() const { return secure_; }
    bool connected() const { return state_ == State::Connected; }
    // Every received byte that forms complete UTF-8 characters; an unfinished character at the
    // end stays for the next read. Invalid bytes are passed on as they are.
    std::string readUTFBytes();
    std::string readBytes();

    // Queue bytes; flush() hands them to the system (the rest follows as the socket drains).
    void writeUTFBytes(std::string_view text) { writeBytes(text); }
    void writeBytes(std::string_view bytes);
    void flush();
    void close();

    const std::string& host() const { return host_; }
    int port() const { return port_; }

    // Whether this build's socket is a WebSocket to the peer (the browser's, which has no TCP:
    // engine/platform/web/WebTcpSocket.cpp) rather than a TCP connection.
    static bool overWebSocket();

private:
    // The browser's: its WebSocket's callbacks, and a step run on a later loop turn.
    friend struct WebSocketCalls;
    void later(std::function<void(TcpSocket&)> step);

    enum class State { Idle, Resolving, Connecting, Handshaking, Connected, Closed };
    struct Resolve {
        std::mutex mutex;
        Loop* loop = nullptr;
    };
    void resolved(std::vector<std::string> addrs, std::string error);
    void tryNext();
    void onIo(short revents);
    void fail(const std::string& text);
    void shut();
    void updateWatch();
    void handshake();
    void readTls();
    void flushTls();
    void becomeConnected();

    Loop& loop_;
    State state_ = State::Idle;
    std::string host_;
    int port_ = 0;
    int fd_ = -1;
    Loop::FdId watch_ = 0;
    std::vector<std::string> addrs_; // numeric addresses still to try
    std::string lastError_;
    std::string in_, out_;
    std::shared_ptr<Resolve> resolve_;
    bool secure_ = false;
    std::unique_ptr<TlsSession> tls_;
    bool tlsWantsWrite_ = false; // the session waits for the socket to take bytes
    std::string url_;            // the browser's: the WebSocket's address
};

} // namespace engine
