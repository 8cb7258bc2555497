#include "engine/platform/web/WebKeys.h"

#include "engine/util/Utf8.h"

namespace engine::web {
namespace {

// Whether `key` is one Unicode character (a key's printed value), not a key's name.
bool oneCharacter(const std::string& key) {
    return !key.empty() && utf8::valid(key) && utf8::length(key) == 1;
}

} // namespace

std::uint32_t keyCodeFor(std::uint32_t code) {
    switch (code) {
    case 59: // Firefox's ";", "=" and "-"
        return 186;
    case 61:
        return 187;
    case 173:
        return 189;
    case 229: // a key the input method takes: no key of its own
        return 0;
    default:
        return code < 256 ? code : 0;
    }
}

std::uint32_t charCodeFor(const std::string& key, std::uint32_t browserKeyCode) {
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 &&
        static_cast<unsigned char>(key[0]) < 0x7f)
        return static_cast<unsigned char>(key[0]);
    switch (keyCodeFor(browserKeyCode)) {
    case 13:
        return 13;
    case 8:
        return 8;
    case 9:
        return 9;
    case 27:
        return 27;
    case 46:
        return 127;
    default:
        return 0;
    }
}

std::string typedText(const std::string& key, bool ctrl, bool alt, bool meta) {
    if (ctrl || alt || meta || !oneCharacter(key))
        return {};
    if (static_cast<unsigned char>(key[0]) < 0x20 || key == "\x7f")
        return {};
    return key;
}

} // namespace engine::web
