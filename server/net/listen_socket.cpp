/*
 * Opens a listening TCP socket in the usual order: resolve, create, bind, listen, then ask the
 * system which port it got. A failure at any step up to listen throws with the same "cannot listen
 * for" wording, so the caller can show the message as it is.
 */
#include "net/listen_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace server {

namespace {
// An upper wish only: Linux cuts it down to net.core.somaxconn.
constexpr int kBacklog = 1024;
}

ListenSocket listenOn(const std::string& what, const std::string& host, int port) {
    // Brackets keep an IPv6 address apart from the port: "::1" and 8080 read as "[::1]:8080".
    const std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
                              ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || !found)
        throw std::runtime_error("cannot listen for " + what + " on " + where + ": " +
                                 gai_strerror(rc));
    // Frees the address list on each way out, including the throws below. Only its first entry is
    // tried.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> ai(found, &freeaddrinfo);
    Fd sock(
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
    if (sock.get() < 0)
        throw std::runtime_error("cannot listen for " + what + " on " + where + ": " +
                                 std::strerror(errno));
    int yes = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(sock.get(), ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(sock.get(), kBacklog) != 0)
        throw std::runtime_error("cannot listen for " + what + " on " + where + ": " +
                                 std::strerror(errno));
    // sockaddr_storage has room for either family; the family then decides which port field is
    // read.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(sock.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    int bound = addr.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return ListenSocket{std::move(sock), bound, addr.ss_family};
}

} // namespace server
