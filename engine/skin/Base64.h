#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine::skin {

// Standard base64 (whitespace ignored, padding optional); none for any other character.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

} // namespace engine::skin
