// Pictures through SDL2_image (the desktop); the text helpers are in DecodeText.cpp.
#include "engine/loader/Decode.h"

#include "engine/core/WorkPool.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
} // namespace

// Checks the signature, decodes, converts to one pixel layout, then premultiplies row by row into
// a new BitmapData; each failed step throws with the name.
std::shared_ptr<BitmapData> decodePicture(std::string_view bytes, const std::string& name) {
    // SDL keeps a thread's error text in storage it frees only for its own threads.
    static std::once_flag cleanup;
    std::call_once(cleanup, [] { WorkPool::atWorkerExit([] { SDL_TLSCleanup(); }); });
    // Only the three formats of the game; SDL_image would also take BMP, TGA, ... which nobody
    // should be sending us.
    if (!looksLikePicture(bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::runtime_error("not a picture: " + name);
    // Reads straight from the caller's bytes without copying, so they must outlive the decoding;
    // the INT32_MAX check above keeps the cast to int exact.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        throw std::runtime_error("not a picture: " + name);
    // The 1 hands rw over: SDL_image closes it even when decoding fails, so no path here frees it.
    SdlSurfacePtr loaded(IMG_Load_RW(rw, 1));
    if (!loaded)
        throw std::runtime_error("not a picture: " + name + " (" + IMG_GetError() + ")");
    // Tested before the conversion and the bitmap allocate their own copies; a side of 16384
    // passes, 16385 throws.
    if (loaded->w < 1 || loaded->h < 1 || loaded->w > kMaxPictureSide ||
        loaded->h > kMaxPictureSide)
        throw std::runtime_error("not a picture: " + name + " (size " + std::to_string(loaded->w) +
                                 " x " + std::to_string(loaded->h) + ")");
    // Palette, RGB and other layouts all become 32-bit words with alpha in the top byte, which the
    // shifts below rely on.
    SdlSurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb)
        throw std::runtime_error("not a picture: " + name + " (" + SDL_GetError() + ")");
    auto bmp = BitmapData::create(argb->w, argb->h, true, 0);
    std::uint32_t* dst = bmp->data();
    int dstStride = bmp->stride();
    if (SDL_MUSTLOCK(argb.get()))
        SDL_LockSurface(argb.get());
    for (int y = 0; y < argb->h; ++y) {
        // pitch counts bytes, hence the step through uint8_t, while dstStride is added to a
        // uint32_t pointer and so counts pixels.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * argb->pitch);
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < argb->w; ++x) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24;
            if (a == 255) {
                out[x] = p;
            } else if (a == 0) {
                out[x] = 0;
            } else {
                // Division truncates, so no channel exceeds alpha: 0x80FF4000 has a = 128, giving
                // r = 128, g = 64 * 128 / 255 = 32, bl = 0, stored as 0x80802000.
                std::uint32_t r = ((p >> 16) & 0xff) * a / 255, g = ((p >> 8) & 0xff) * a / 255,
                              bl = (p & 0xff) * a / 255;
                out[x] = (a << 24) | (r << 16) | (g << 8) | bl;
            }
        }
    }
    if (SDL_MUSTLOCK(argb.get()))
        SDL_UnlockSurface(argb.get());
    bmp->changed();
    return bmp;
}

} // namespace engine
