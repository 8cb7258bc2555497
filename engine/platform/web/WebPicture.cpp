/*
 * Decodes a picture in memory with stb_image, which is compiled privately into this file, and
 * converts its RGBA bytes to a BitmapData of premultiplied ARGB words. The checks run from cheap
 * to costly: signature and length, then the header's size, then the pixels. A failed check throws,
 * and the decoded bytes are freed on every way out.
 */
#include "engine/platform/web/WebPicture.h"

#include "engine/loader/Decode.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace engine::web {
namespace {

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

} // namespace

std::shared_ptr<BitmapData> decodePictureStb(std::string_view bytes, const std::string& name) {
    // Only the three formats of the game, known by their signature (stb_image would also guess
    // at others from the bytes).
    if (!looksLikePicture(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw std::runtime_error("not a picture: " + name);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &comp))
        throw std::runtime_error("not a picture: " + name + " (" + stbi_failure_reason() + ")");
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide)
        throw std::runtime_error("not a picture: " + name + " (size " + std::to_string(w) + " x " +
                                 std::to_string(h) + ")");
    // The last argument asks for four channels whatever the file holds, so the loop below can step
    // by 4; comp still receives the file's own count.
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, size, &w, &h, &comp, 4));
    if (!rgba)
        throw std::runtime_error("not a picture: " + name + " (" + stbi_failure_reason() + ")");
    auto bmp = BitmapData::create(w, h, true, 0);
    std::uint32_t* dst = bmp->data();
    const int stride = bmp->stride();
    for (int y = 0; y < h; ++y) {
        const stbi_uc* row = rgba.get() + static_cast<std::ptrdiff_t>(y) * w * 4;
        // Source rows are packed at w * 4 bytes, while the bitmap's rows lie stride words apart.
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = row + x * 4;
            std::uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            if (a == 0) {
                out[x] = 0;
                continue;
            }
            if (a != 255) {
                // Premultiplies with truncating division: r 200 at a 128 gives 25600 / 255 = 100.
                // A channel never exceeds the alpha.
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    bmp->changed();
    return bmp;
}

} // namespace engine::web
