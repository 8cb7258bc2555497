/*
 * Turns socket addresses into text, in a coarse form for counting per client and an exact form for
 * comparing. Exact IPv6 is written separately; the other cases go through clientAddressKey(), so
 * both forms agree on IPv4 and on "?".
 */
#include "net/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace server {

std::string clientAddressKey(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!address)
        return "?";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
        return text;
    }
    if (address->sa_family != AF_INET6)
        return "?";
    in6_addr a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        in_addr v4{};
        std::memcpy(&v4, a.s6_addr + 12, 4);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return text;
    }
    // Clears the lower 64 bits of the local copy: 2001:db8:1:2:3:4:5:6 becomes
    // "2001:db8:1:2::/64".
    std::memset(a.s6_addr + 8, 0, 8); // the network, not the host
    inet_ntop(AF_INET6, &a, text, sizeof text);
    return std::string(text) + "/64";
}

std::string exactAddress(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (!IN6_IS_ADDR_V4MAPPED(&a)) {
            inet_ntop(AF_INET6, &a, text, sizeof text);
            return text;
        }
    }
    return clientAddressKey(address); // IPv4 (mapped or not) as it is, "?" for the rest
}

std::optional<std::string> normalAddress(const std::string& text) {
    // inet_pton fills in only the address bytes, so the family is set by whichever parse succeeds;
    // exactAddress() chooses its branch by it.
    sockaddr_storage s{};
    if (inet_pton(AF_INET, text.c_str(), &reinterpret_cast<sockaddr_in*>(&s)->sin_addr) == 1)
        s.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, text.c_str(), &reinterpret_cast<sockaddr_in6*>(&s)->sin6_addr) ==
             1)
        s.ss_family = AF_INET6;
    else
        return std::nullopt;
    return exactAddress(reinterpret_cast<const sockaddr*>(&s));
}

} // namespace server
