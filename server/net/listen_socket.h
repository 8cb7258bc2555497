#pragma once
// A listening TCP socket on HOST:PORT, with the reason in plain words when it cannot be had.
#include "net/fd.h"

#include <string>

namespace server {

struct ListenSocket {
    Fd fd;
    int port = 0;   // the port bound (the one picked by the system for port 0)
    int family = 0; // AF_INET or AF_INET6
};

// Resolves `host` (a name or a numeric address), binds and listens with a deep accept queue, so
// that a burst of connections at one moment is not refused. The socket is non-blocking. Throws
// std::runtime_error naming what (`what`), the address and the system's reason.
ListenSocket listenOn(const std::string& what, const std::string& host, int port);

} // namespace server
