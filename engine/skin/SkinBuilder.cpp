/*
 * Turns symbol data into live objects. buildClip() only records, for each frame, a draw function
 * and a factory per child; shapes are drawn and children made when the clip calls these. Text
 * fields are built here from the symbol data, while other children come from the caller's
 * ChildFactory.
 */
#include "engine/skin/SkinBuilder.h"

#include "engine/text/TextField.h"

#include <cstring>

namespace engine::skin {

void drawShapes(const std::vector<ShapeData>& shapes, Graphics& g) {
    for (auto& s : shapes) {
        // Set anew for each shape, also when it has no stroke, or it would be drawn with the line
        // of the shape before it.
        if (s.stroke.on)
            g.lineStyle(s.strokeWidth, s.stroke.color, s.stroke.alpha);
        else
            g.lineStyle();
        if (s.fill.on)
            g.beginFill(s.fill.color, s.fill.alpha);
        switch (s.kind) {
        case ShapeData::Rect:
            // The corner is passed as a diameter: a radius of 4 becomes 8.
            if (s.radius > 0)
                g.drawRoundRect(s.x, s.y, s.w, s.h, 2 * s.radius);
            else
                g.drawRect(s.x, s.y, s.w, s.h);
            break;
        case ShapeData::Ellipse:
            g.drawEllipse(s.x, s.y, s.w, s.h);
            break;
        case ShapeData::Path:
            for (auto& p : s.path) {
                switch (p.op) {
                case 'M':
                    g.moveTo(p.v[0], p.v[1]);
                    break;
                case 'L':
                    g.lineTo(p.v[0], p.v[1]);
                    break;
                case 'Q':
                    g.curveTo(p.v[0], p.v[1], p.v[2], p.v[3]);
                    break;
                case 'C':
                    g.cubicCurveTo(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
                    break;
                default:
                    break; // Z: the fill closes the shape
                }
            }
            break;
        }
        if (s.fill.on)
            g.endFill();
    }
    // Leaves no stroke behind for whatever is drawn next on the same graphics.
    g.lineStyle();
}

std::shared_ptr<DisplayObject> buildTextField(const ChildData& d) {
    auto f = make<TextField>();
    f->setDefaultTextFormat(d.format);
    f->setType(d.input ? TextFieldType::Input : TextFieldType::Dynamic);
    f->setSelectable(d.input);
    f->setMultiline(d.multiline);
    f->setWordWrap(d.wordWrap);
    f->setDisplayAsPassword(d.password);
    f->setOutline(d.outline);
    f->setSize(d.width, d.height);
    // Labels let the mouse through to what lies below; input fields keep it.
    f->setMouseEnabled(d.input);
    // The text goes in last, so that it meets the format, wrapping and size already set above.
    if (d.html)
        f->setHtmlText(d.text);
    else
        f->setText(d.text);
    return f;
}

// A copy of the decoded pixels, row by row (exact: no compositing on the way).
std::shared_ptr<BitmapData> buildPixels(const SymbolData& s) {
    // Null also for a bitmap symbol without decoded pixels, so callers must expect it even when
    // the kind is right.
    if (s.kind != SymbolKind::Bitmap || !s.decoded)
        return nullptr;
    const BitmapData& src = *s.decoded;
    auto copy = BitmapData::create(src.width(), src.height(), true, 0);
    // The two images may have different strides, so only the width * 4 bytes of real pixels in
    // each row are copied, each side stepping by its own stride.
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(copy->data() + static_cast<std::ptrdiff_t>(y) * copy->stride(),
                    src.data() + static_cast<std::ptrdiff_t>(y) * src.stride(),
                    static_cast<std::size_t>(src.width()) * 4);
    // The rows were written through the raw data pointer, so the bitmap has to be told about it
    // afterwards.
    copy->changed();
    return copy;
}

// Null for a missing symbol or one of another kind. The clip's functions share ownership of the
// symbol data, so they stay usable after the library that supplied it is gone.
std::shared_ptr<Clip> buildClip(std::shared_ptr<const SymbolData> s, ChildFactory children) {
    if (!s || s->kind != SymbolKind::Clip)
        return nullptr;
    auto clip = make<Clip>();
    clip->setSymbol(s->name, s->grid);
    for (std::size_t fi = 0; fi < s->frames.size(); ++fi) {
        const FrameData& fd = s->frames[fi];
        Clip::Frame f;
        f.label = fd.label;
        // Captures the frame's index together with s, not the loop's reference fd, which would not
        // keep the data alive until the clip draws.
        if (!fd.shapes.empty())
            f.draw = [s, fi](Graphics& g) { drawShapes(s->frames[fi].shapes, g); };
        for (std::size_t ci = 0; ci < fd.children.size(); ++ci) {
            const ChildData& cd = fd.children[ci];
            Clip::Placement p;
            p.key = cd.key;
            p.name = cd.name;
            p.matrix = cd.matrix;
            p.alpha = cd.alpha;
            p.visible = cd.visible;
            // A text child needs nothing but the symbol data. Any other kind captures a copy of
            // the symbol name and asks children for it at each call, which may return none.
            if (cd.kind == ChildData::Text)
                p.factory = [s, fi, ci] { return buildTextField(s->frames[fi].children[ci]); };
            else
                p.factory = [children, ref = cd.symbol] { return children(ref); };
            f.placements.push_back(std::move(p));
        }
        clip->addFrame(std::move(f));
    }
    return clip;
}

} // namespace engine::skin
