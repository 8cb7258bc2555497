#pragma once
// The builder of skin symbols: checked symbol data (SkinReader) to live display objects - clips
// with their frames, shapes, text fields and child instances, and bitmaps.
#include "engine/display/Clip.h"
#include "engine/skin/SymbolData.h"

#include <functional>
#include <memory>
#include <string>

namespace engine::skin {

// Makes the display object of a referenced symbol (a clip or a bitmap), or none.
using ChildFactory = std::function<std::shared_ptr<DisplayObject>(const std::string& symbol)>;

// A new clip of a clip symbol; its images and instances come from children at the time a frame
// places them.
std::shared_ptr<Clip> buildClip(std::shared_ptr<const SymbolData> symbol, ChildFactory children);
// A copy of a bitmap symbol's decoded pixels (none for other kinds).
std::shared_ptr<BitmapData> buildPixels(const SymbolData& symbol);
// The shapes of one frame, drawn on a clip's graphics.
void drawShapes(const std::vector<ShapeData>& shapes, Graphics& g);
// A text field of a symbol: a live TextField with the symbol's properties.
std::shared_ptr<DisplayObject> buildTextField(const ChildData& text);

} // namespace engine::skin
