/*
 * Hashes secrets with argon2id and checks them against stored hashes. Both functions start
 * libsodium first, then hold one of four process-wide slots until they return, so further callers
 * block. At the interactive setting that caps the hashing memory at 4 x 64 MiB = 256 MiB.
 */
#include "security/passwords.h"

#include "security/sodium.h"

#include <sodium.h>

#include <array>
#include <semaphore>
#include <stdexcept>

namespace server {

namespace {

// argon2id at the interactive setting takes 64 MiB; a burst of logins must not take the memory of
// a whole thread pool at once.
std::counting_semaphore<4>& hashSlots() {
    static std::counting_semaphore<4> slots(4);
    return slots;
}

// Gives the slot back on any way out, including the exception in hashPassword; copying is disabled
// because a copy would release the slot twice.
struct SlotGuard {
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};

} // namespace

std::string hashPassword(const std::string& secret, HashCost cost) {
    ensureSodium();
    unsigned long long ops = cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                           : crypto_pwhash_OPSLIMIT_MIN;
    size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                               : crypto_pwhash_MEMLIMIT_MIN;
    std::array<char, crypto_pwhash_STRBYTES> out{};
    SlotGuard slot;
    if (crypto_pwhash_str_alg(out.data(), secret.data(), secret.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    // The zero-terminated text carries the algorithm, limits and salt, which is why verifyPassword
    // needs no cost.
    return std::string(out.data());
}

bool verifyPassword(const std::string& hash, const std::string& secret) {
    ensureSodium();
    // A value this long cannot be a libsodium hash string, and it is refused without waiting for a
    // slot.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    SlotGuard slot;
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

} // namespace server
