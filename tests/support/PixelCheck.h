#pragma once
// Pixel comparisons for render tests: channel tolerance and the first difference of two images.
#include "engine/display/BitmapData.h"
#include "engine/display/Renderer.h"
#include "engine/display/Stage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace testpx {

// Whether two 0xAARRGGBB values differ by at most `tol` in every channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tol = 1) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > tol)
            return false;
    return true;
}

inline std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Empty when the raw (premultiplied) pixels are identical; else where and how they differ.
inline std::string firstDifference(const engine::BitmapData& a, const engine::BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes differ";
    const std::uint32_t* pa = a.data();
    const std::uint32_t* pb = b.data();
    int count = 0;
    std::ostringstream out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t u = pa[y * a.stride() + x], v = pb[y * b.stride() + x];
            if (u == v)
                continue;
            if (count++ == 0)
                out << "(" << x << "," << y << ") " << hex(u) << " vs " << hex(v);
        }
    if (!count)
        return {};
    out << " and " << count - 1 << " more";
    return out.str();
}

// Empty when the stage's back buffer equals a full redraw of the stage without any cache.
inline std::string differenceFromFullRedraw(const engine::Stage& stage) {
    engine::BitmapData full(stage.stageWidth(), stage.stageHeight(), true, 0);
    engine::Renderer::renderStage(
        stage, full,
        {engine::Rectangle{0, 0, double(stage.stageWidth()), double(stage.stageHeight())}}, false);
    return firstDifference(*stage.backBuffer(), full);
}

} // namespace testpx
