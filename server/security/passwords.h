#pragma once
// Password storage on libsodium: argon2id of what the client sends (its MD5 digest of the
// password; the digest itself is never stored). Session tokens are in random_token.h.
#include <string>

namespace server {

enum class HashCost {
    Interactive, // libsodium's interactive limits: the setting for real use
    Test,        // the smallest limits argon2id allows: for the tests under sanitizers only
};

// Throws std::runtime_error when libsodium cannot start or the hash cannot be made.
std::string hashPassword(const std::string& secret, HashCost cost);
bool verifyPassword(const std::string& hash, const std::string& secret);

} // namespace server
