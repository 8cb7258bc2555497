#pragma once
// The MD5 digest (the published algorithm, through OpenSSL) as 32 lowercase hex digits.
#include <string>
#include <string_view>

namespace engine {

std::string md5Hex(std::string_view bytes);

} // namespace engine
