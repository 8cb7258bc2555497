#pragma once
// Pictures decoded with stb_image, for the browser build (which has no SDL2_image): the same
// checks and the same premultiplied pixels as the desktop's engine::decodePicture. The browser's
// engine::decodePicture is this (WebDecode.cpp); the desktop's tests hold the two side by side.
#include "engine/display/BitmapData.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine::web {

// A PNG, JPEG or GIF (its first frame) as premultiplied ARGB32 pixels. Throws
// std::runtime_error ("not a picture: <name>" with the reason) for anything else, for a file that
// is cut short or broken, and for a picture wider or taller than kMaxPictureSide (known from its
// header, before any pixel is decoded).
std::shared_ptr<BitmapData> decodePictureStb(std::string_view bytes, const std::string& name);

} // namespace engine::web
