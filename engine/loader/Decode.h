#pragma once
// Decoders from fetched bytes to the kinds of content the loaders hand out.
#include "engine/display/BitmapData.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The text of a UTF-8 file without its leading byte-order mark.
std::string decodeText(std::string bytes);
bool hasUtf8Bom(std::string_view bytes);

// The widest and tallest picture decodePicture takes (a BitmapData's own bound).
inline constexpr int kMaxPictureSide = 16384;

// A PNG, JPEG or GIF picture as premultiplied ARGB32 pixels. Throws std::runtime_error
// ("not a picture: <name>") for anything else, and for a picture wider or taller than
// kMaxPictureSide. The desktop decodes with SDL2_image (Decode.cpp), the browser with stb_image
// (platform/web/WebPicture.cpp).
std::shared_ptr<BitmapData> decodePicture(std::string_view bytes, const std::string& name);

// Whether the bytes look like a picture file (by signature), without decoding them.
bool looksLikePicture(std::string_view bytes);

} // namespace engine
