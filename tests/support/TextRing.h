#pragma once
// How a text field's text reads on white: the field is drawn over white as it is, and once more
// as a black mask without outline, to find its glyphs. Counted are the glyphs' core pixels (at
// least three quarters covered by a glyph) that keep the text's colour, and the rim pixels
// (untouched by the glyphs, next to one of their pixels) that are dark.
#include "engine/display/BitmapData.h"
#include "engine/text/TextField.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace testpx {

struct TextRing {
    int cores = 0, colouredCores = 0, rim = 0, darkRim = 0;
};

inline TextRing ringOnWhite(engine::TextField& field, double scale = 1) {
    int w = int(field.fieldWidth() * scale) + 2, h = int(field.fieldHeight() * scale) + 2;
    auto draw = [&] {
        auto px = engine::BitmapData::create(w, h, true, 0xffffffff);
        px->draw(field, engine::Matrix{scale, 0, 0, scale, 1, 1});
        return px;
    };
    auto shown = draw();
    auto outline = field.outline();
    std::uint32_t colour = field.textColor();
    field.setOutline(std::nullopt);
    field.setTextColor(0x000000);
    auto mask = draw();
    field.setOutline(outline);
    field.setTextColor(colour);

    auto lum = [](std::uint32_t p) {
        return int(((p >> 16) & 0xff) * 3 + ((p >> 8) & 0xff) * 6 + (p & 0xff)) / 10;
    };
    auto ink = [&](int x, int y) { return lum(mask->getPixel(x, y)) < 0x80; };
    auto near = [&](std::uint32_t p) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((p >> s) & 0xff) - int((colour >> s) & 0xff)) > 0x30)
                return false;
        return true;
    };
    TextRing r;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            bool core = lum(mask->getPixel(x, y)) < 0x40;
            bool edge =
                lum(mask->getPixel(x, y)) > 0xf0 &&
                (ink(x - 1, y) || ink(x + 1, y) || ink(x, y - 1) || ink(x, y + 1) ||
                 ink(x - 1, y - 1) || ink(x + 1, y - 1) || ink(x - 1, y + 1) || ink(x + 1, y + 1));
            if (core) {
                ++r.cores;
                r.colouredCores += near(shown->getPixel(x, y));
            }
            if (edge) {
                ++r.rim;
                r.darkRim += lum(shown->getPixel(x, y)) < 0x50;
            }
        }
    return r;
}

} // namespace testpx
