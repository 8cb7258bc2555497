/*
 * Makes random tokens and the digests under which they can be stored, both as 64 hexadecimal
 * digits for 32 bytes.
 */
#include "security/random_token.h"

#include "security/sodium.h"

#include <sodium.h>

#include <array>

namespace server {

std::string randomToken() {
    ensureSodium();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string tokenDigest(const std::string& token) {
    ensureSodium();
    std::array<unsigned char, 32> digest{};
    // No key or salt goes in, so equal tokens give equal digests and a presented token can be
    // looked up by its digest.
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    return toHex(digest.data(), digest.size());
}

} // namespace server
