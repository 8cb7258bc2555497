/*
 * Tells the kind of a file from the extension in its address and gives the byte bound of that
 * kind; only the text of the name is looked at, and what it does not settle falls to Other.
 */
#include "engine/loader/FetchLimits.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::uint64_t FetchLimits::maxBytes(FetchKind kind) const {
    switch (kind) {
    case FetchKind::Picture:
        return pictureBytes;
    case FetchKind::Sound:
        return soundBytes;
    case FetchKind::Csv:
        return csvBytes;
    case FetchKind::Xml:
        return xmlBytes;
    case FetchKind::Skin:
        return skinBytes;
    case FetchKind::Other:
        break;
    }
    // Also reached by a value outside the enumerators.
    return otherBytes;
}

FetchKind fetchKindOf(const std::string& src) {
    std::string path = src.substr(0, src.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/icon" has its dot at 2 and its slash
    // at 4, so it is Other.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FetchKind::Other;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "bmp" ||
        ext == "webp")
        return FetchKind::Picture;
    if (ext == "mp3" || ext == "ogg" || ext == "wav")
        return FetchKind::Sound;
    if (ext == "csv")
        return FetchKind::Csv;
    if (ext == "xml")
        return FetchKind::Xml;
    if (ext == "skin" || ext == "swf")
        return FetchKind::Skin;
    return FetchKind::Other;
}

} // namespace engine
