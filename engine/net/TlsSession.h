#pragma once
// The client side of TLS over a connected non-blocking socket (OpenSSL), for TcpSocket: the peer's
// certificate chain is verified against the system's store or the private authority file
// (HttpClient::authorityFile), and its name against the host connected to (a DNS name or an IP
// address); the name is sent as SNI. Every call returns at once; WantRead / WantWrite say what
// the socket must wait for.
#include <memory>
#include <string>

namespace engine {

class TlsSession {
public:
    enum class Status { Done, WantRead, WantWrite, Closed, Failed };

    // Throws std::runtime_error when OpenSSL cannot set the session up.
    TlsSession(int fd, const std::string& host);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    Status handshake();
    // Bytes read (> 0) with Done, or what to wait for; Closed at the peer's end of the stream.
    Status read(char* buf, std::size_t size, std::size_t& got);
    Status write(const char* data, std::size_t size, std::size_t& sent);
    // Bytes already decrypted and waiting inside the session (no poll event will tell of them).
    bool pending() const;
    // Why the last call failed, in plain words.
    const std::string& error() const { return error_; }

private:
    Status status(int rc, const char* what);
    struct Handles;
    std::unique_ptr<Handles> h_;
    std::string host_;
    std::string error_;
};

} // namespace engine
