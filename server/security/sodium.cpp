/*
 * Starts libsodium once per process and writes bytes as hexadecimal text.
 */
#include "security/sodium.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

void ensureSodium() {
    // A failed start is remembered too: later calls throw without trying again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium cannot start");
}

std::string toHex(const unsigned char* bytes, std::size_t n) {
    // sodium_bin2hex adds a closing zero: 32 bytes need 65 characters, and pop_back leaves 64.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

} // namespace server
