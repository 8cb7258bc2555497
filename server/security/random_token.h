#pragma once
// Random tokens from the system's secure random source: the sessions' tokens (of which only a
// BLAKE2b digest is stored, so a copy of the database opens no session) and the names nodes give
// themselves on the chat bus.
#include <string>

namespace server {

// 64 lowercase hexadecimal digits from the system's secure random source.
std::string randomToken();
// Hexadecimal BLAKE2b-256 digest of a token, the form sessions are stored under.
std::string tokenDigest(const std::string& token);

} // namespace server
