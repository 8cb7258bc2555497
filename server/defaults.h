#pragma once
// The defaults of the server's settings that both the command line and the parts it configures
// name, in one place: a program that builds an HTTP front or a relay without the options gets the
// same limits as varnok-server.
#include <cstddef>

namespace server::defaults {

inline constexpr int httpThreads = 2;             // HTTP event threads
inline constexpr int hashThreads = 2;             // password hashing threads
inline constexpr std::size_t hashQueue = 128;     // registrations and logins waiting for them
inline constexpr unsigned httpPerAddress = 256;   // HTTP connections of one client address
inline constexpr std::size_t chatPerAddress = 16; // chat connections of one client address

} // namespace server::defaults
