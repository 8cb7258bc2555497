#pragma once
// libsodium, started once for the whole process, and its hexadecimal form of bytes.
#include <cstddef>
#include <string>

namespace server {

// Starts libsodium on the first call; throws std::runtime_error when it cannot start.
void ensureSodium();
// Lowercase hexadecimal digits of `n` bytes.
std::string toHex(const unsigned char* bytes, std::size_t n);

} // namespace server
