#pragma once
// Password storage and session tokens on libsodium: argon2id of what the client sends (its MD5
// digest of the password; the digest itself is never stored), random 256-bit tokens of which only
// a BLAKE2b digest is stored, so a copy of the database opens no session.
#include <string>

namespace server {

enum class HashCost {
    Interactive, // libsodium's interactive limits: the setting for real use
    Test,        // the smallest limits argon2id allows: for the tests under sanitizers only
};

// Throws std::runtime_error when libsodium cannot start or the hash cannot be made.
std::string hashPassword(const std::string& secret, HashCost cost);
bool verifyPassword(const std::string& hash, const std::string& secret);

// 64 lowercase hexadecimal digits from the system's secure random source.
std::string randomToken();
// Hexadecimal BLAKE2b-256 digest of a token, the form sessions are stored under.
std::string tokenDigest(const std::string& token);

} // namespace server
