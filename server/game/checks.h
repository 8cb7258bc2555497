#pragma once
// Checks of what a client sends: the x,y forms, texts, digests and picture URLs.
#include <optional>
#include <string>

namespace server {

// "x,y": two decimal integers without sign but an optional "-", no leading zeros, no spaces,
// each within -limit..limit.
bool parseXY(const std::string& text, int limit, int& x, int& y);
std::string formatXY(int x, int y);

// Valid UTF-8 without control characters, at most `maxChars` code points, and not empty unless
// allowed. On failure `why` says what is wrong.
bool checkText(const std::string& text, size_t maxChars, bool allowEmpty, std::string& why);

// 32 lowercase hexadecimal digits.
bool isMd5Hex(const std::string& text);

// The picture path under the image site when `url` is the prefix followed by a plain relative
// path (letters, digits, "_", "-", ".", "/"; no empty, hidden, "." or ".." segment) to a .png,
// .jpg, .jpeg or .gif file; none otherwise.
std::optional<std::string> picturePath(const std::string& url, const std::string& prefix);

} // namespace server
