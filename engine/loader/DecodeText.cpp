// The decoders that need no library: texts and the signatures of pictures.
#include "engine/loader/Decode.h"

namespace engine {

bool hasUtf8Bom(std::string_view b) {
    return b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF";
}

std::string decodeText(std::string bytes) {
    if (hasUtf8Bom(bytes))
        bytes.erase(0, 3);
    return bytes;
}

bool looksLikePicture(std::string_view b) {
    return (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n") ||
           (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") ||
           (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"));
}

} // namespace engine
