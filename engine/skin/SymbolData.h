#pragma once
// The parsed form of a skin library's symbols: what the reader makes of the XML (SkinReader) and
// what the builder turns into display objects (SkinBuilder). Plain data, checked when read.
#include "engine/core/Geometry.h"
#include "engine/display/BitmapData.h"
#include "engine/text/TextFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::skin {

enum class SymbolKind { Clip, Bitmap, Sound };

struct PathCmd {
    char op; // M L Q C Z, absolute
    double v[6];
};

struct Paint {
    bool on = false;
    std::uint32_t color = 0;
    double alpha = 1;
};

struct ShapeData {
    enum Kind { Rect, Ellipse, Path } kind = Rect;
    double x = 0, y = 0, w = 0, h = 0, radius = 0;
    std::vector<PathCmd> path;
    Paint fill, stroke;
    double strokeWidth = 1;
};

struct ChildData {
    enum Kind { Image, Text, Instance } kind = Instance;
    std::string key, name, symbol;
    Matrix matrix;
    double alpha = 1;
    bool visible = true;
    // text fields
    std::string text;
    TextFormat format;
    bool multiline = false, wordWrap = false;
    double width = 100, height = 20;
    bool input = false, password = false, html = false;
    std::optional<TextOutline> outline;
    int line = 0;
};

struct FrameData {
    std::string label;
    std::vector<ShapeData> shapes;
    std::vector<ChildData> children;
};

struct SymbolData {
    SymbolKind kind = SymbolKind::Clip;
    std::string name;
    int line = 0;
    std::vector<FrameData> frames;
    std::optional<Rectangle> grid;
    std::string bytes;                   // PNG or MP3
    std::shared_ptr<BitmapData> decoded; // bitmaps, decoded at load
};

} // namespace engine::skin
