// The browser build's MD5 (engine/platform/web/WebMd5.cpp) against OpenSSL's, for every length
// around the 64-byte blocks and the padding's turn into a second block.
#include "engine/util/Md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace {
std::string opensslMd5(const std::string& s) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(s.data(), s.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
} // namespace

TEST(WebMd5, AgreesWithOpenSslAtEveryLengthUpToThreeBlocksAndSome) {
    std::string s;
    for (int n = 0; n <= 300; ++n) {
        EXPECT_EQ(engine::md5Hex(s), opensslMd5(s)) << "length " << n;
        s += static_cast<char>((n * 131 + 7) & 0xff);
    }
    std::string big(100000, '\xa5');
    EXPECT_EQ(engine::md5Hex(big), opensslMd5(big));
}
