#pragma once
// The client address that per-address limits count: an IPv4 address as it is, an IPv6 address by
// its /64 (one subscriber's network; a host can pick any address in it), an IPv4 address mapped
// into IPv6 as the IPv4 address.
#include <sys/socket.h>

#include <optional>
#include <string>

namespace server {

// "192.0.2.7", "2001:db8:1:2::/64"; "?" for another family.
std::string clientAddressKey(const sockaddr* address);

// The peer's exact address, as trusted-proxy settings name it: "192.0.2.7", "2001:db8::1" (an
// IPv4 address mapped into IPv6 as the IPv4 address); "?" for another family.
std::string exactAddress(const sockaddr* address);
// A numeric IPv4 or IPv6 address written the way exactAddress() writes it; none when `text` is
// no such address.
std::optional<std::string> normalAddress(const std::string& text);

} // namespace server
