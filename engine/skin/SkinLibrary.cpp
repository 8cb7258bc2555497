#include "engine/skin/SkinLibrary.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Sprite.h"
#include "engine/loader/Decode.h"
#include "engine/skin/Base64.h"
#include "engine/text/TextField.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace engine::skin {

// ---- parsed form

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

namespace {

constexpr int kMaxDepth = 32;

struct Ctx {
    std::string file;
    std::string_view text;
    std::string symbol;
    int lineOf(const pugi::xml_node& n) const {
        auto off = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, n.offset_debug()));
        int line = 1;
        for (std::size_t i = 0; i < off && i < text.size(); ++i)
            if (text[i] == '\n')
                ++line;
        return line;
    }
    [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) const {
        std::string m = file + " line " + std::to_string(lineOf(n));
        if (!symbol.empty())
            m += ", symbol " + symbol;
        throw SkinError(m + ": " + what);
    }
};

double number(const Ctx& c, const pugi::xml_node& n, const char* attr, double def) {
    auto a = n.attribute(attr);
    if (!a)
        return def;
    std::string s = a.value();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != 0 || !std::isfinite(v))
        c.fail(n, std::string("attribute ") + attr + " is not a number: \"" + s + "\"");
    if (std::abs(v) > 1e6)
        c.fail(n, std::string("attribute ") + attr + " is out of range: " + s);
    return v;
}

bool flag(const Ctx& c, const pugi::xml_node& n, const char* attr, bool def) {
    auto a = n.attribute(attr);
    if (!a)
        return def;
    std::string s = a.value();
    if (s == "true" || s == "1")
        return true;
    if (s == "false" || s == "0")
        return false;
    c.fail(n, std::string("attribute ") + attr + " must be true or false, not \"" + s + "\"");
}

std::uint32_t color(const Ctx& c, const pugi::xml_node& n, const std::string& s) {
    std::string hex;
    if (s.size() == 7 && s[0] == '#')
        hex = s.substr(1);
    else if (s.size() == 8 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        hex = s.substr(2);
    for (char ch : hex)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            hex.clear();
    if (hex.size() != 6)
        c.fail(n, "not a colour (#rrggbb): \"" + s + "\"");
    return static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
}

Paint paint(const Ctx& c, const pugi::xml_node& n, const char* colourAttr, const char* alphaAttr) {
    Paint p;
    auto a = n.attribute(colourAttr);
    if (!a || std::string(a.value()) == "none")
        return p;
    p.on = true;
    p.color = color(c, n, a.value());
    p.alpha = number(c, n, alphaAttr, 1);
    if (p.alpha < 0 || p.alpha > 1)
        c.fail(n, std::string(alphaAttr) + " must lie in 0..1");
    return p;
}

// SVG path data: M L H V Q C Z in both cases (relative in lower case); arcs are not supported.
std::vector<PathCmd> parsePath(const Ctx& c, const pugi::xml_node& n, const std::string& d) {
    std::vector<PathCmd> out;
    std::size_t i = 0;
    char op = 0;
    double cx = 0, cy = 0, sx = 0, sy = 0;
    auto skip = [&] {
        while (i < d.size() && (std::isspace(static_cast<unsigned char>(d[i])) || d[i] == ','))
            ++i;
    };
    auto num = [&]() -> double {
        skip();
        const char* start = d.c_str() + i;
        char* end = nullptr;
        double v = std::strtod(start, &end);
        if (end == start || !std::isfinite(v) || std::abs(v) > 1e6)
            c.fail(n,
                   "path data: a number is missing or wrong at character " + std::to_string(i + 1));
        i += static_cast<std::size_t>(end - start);
        return v;
    };
    for (;;) {
        skip();
        if (i >= d.size())
            break;
        char ch = d[i];
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            op = ch;
            ++i;
        } else if (!op || op == 'Z' || op == 'z') {
            c.fail(n, std::string("path data: unexpected \"") + ch + "\" at character " +
                          std::to_string(i + 1));
        }
        bool rel = std::islower(static_cast<unsigned char>(op));
        double ox = rel ? cx : 0, oy = rel ? cy : 0;
        switch (std::toupper(static_cast<unsigned char>(op))) {
        case 'M': {
            double x = num() + ox, y = num() + oy;
            out.push_back({'M', {x, y}});
            cx = sx = x;
            cy = sy = y;
            op = rel ? 'l' : 'L'; // further pairs are line-tos
            break;
        }
        case 'L': {
            double x = num() + ox, y = num() + oy;
            out.push_back({'L', {x, y}});
            cx = x;
            cy = y;
            break;
        }
        case 'H': {
            double x = num() + ox;
            out.push_back({'L', {x, cy}});
            cx = x;
            break;
        }
        case 'V': {
            double y = num() + oy;
            out.push_back({'L', {cx, y}});
            cy = y;
            break;
        }
        case 'Q': {
            double x1 = num() + ox, y1 = num() + oy, x = num() + ox, y = num() + oy;
            out.push_back({'Q', {x1, y1, x, y}});
            cx = x;
            cy = y;
            break;
        }
        case 'C': {
            double x1 = num() + ox, y1 = num() + oy, x2 = num() + ox, y2 = num() + oy;
            double x = num() + ox, y = num() + oy;
            out.push_back({'C', {x1, y1, x2, y2, x, y}});
            cx = x;
            cy = y;
            break;
        }
        case 'Z':
            out.push_back({'Z', {}});
            cx = sx;
            cy = sy;
            break;
        default:
            c.fail(n, std::string("path data: unknown command \"") + op + "\"");
        }
        if (out.front().op != 'M')
            c.fail(n, "path data must start with M");
    }
    if (out.empty())
        c.fail(n, "empty path data");
    return out;
}

Matrix placement(const Ctx& c, const pugi::xml_node& n) {
    if (auto m = n.attribute("matrix")) {
        double v[6];
        std::string s = m.value();
        const char* p = s.c_str();
        for (double& x : v) {
            while (*p == ' ' || *p == ',')
                ++p;
            char* end = nullptr;
            x = std::strtod(p, &end);
            if (end == p || !std::isfinite(x))
                c.fail(n, "matrix must be six numbers a,b,c,d,tx,ty");
            p = end;
        }
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    double x = number(c, n, "x", 0), y = number(c, n, "y", 0);
    double sx = number(c, n, "scaleX", 1), sy = number(c, n, "scaleY", 1);
    double r = number(c, n, "rotation", 0) * M_PI / 180;
    return {sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), x, y};
}

std::string required(const Ctx& c, const pugi::xml_node& n, const char* attr) {
    std::string v = n.attribute(attr).value();
    if (v.empty())
        c.fail(n, std::string("<") + n.name() + "> needs a " + attr + " attribute");
    return v;
}

void parseFrame(Ctx& c, const pugi::xml_node& fn, FrameData& f) {
    int index = 0;
    for (auto e : fn.children()) {
        if (e.type() != pugi::node_element)
            continue;
        std::string tag = e.name();
        ++index;
        if (tag == "rect" || tag == "ellipse" || tag == "circle" || tag == "path") {
            ShapeData s;
            s.fill = paint(c, e, "fill", "fillAlpha");
            s.stroke = paint(c, e, "stroke", "strokeAlpha");
            s.strokeWidth = number(c, e, "strokeWidth", 1);
            if (tag == "path") {
                s.kind = ShapeData::Path;
                s.path = parsePath(c, e, required(c, e, "d"));
            } else if (tag == "circle") {
                s.kind = ShapeData::Ellipse;
                double r = number(c, e, "r", 0);
                s.x = number(c, e, "cx", 0) - r;
                s.y = number(c, e, "cy", 0) - r;
                s.w = s.h = 2 * r;
            } else {
                s.kind = tag == "rect" ? ShapeData::Rect : ShapeData::Ellipse;
                s.x = number(c, e, "x", 0);
                s.y = number(c, e, "y", 0);
                s.w = number(c, e, "width", 0);
                s.h = number(c, e, "height", 0);
                s.radius = number(c, e, "radius", 0);
            }
            if (s.w < 0 || s.h < 0)
                c.fail(e, "negative width or height");
            if (!s.fill.on && !s.stroke.on)
                c.fail(e, "a shape needs a fill or a stroke");
            f.shapes.push_back(std::move(s));
            continue;
        }
        ChildData ch;
        ch.line = c.lineOf(e);
        ch.matrix = placement(c, e);
        ch.alpha = number(c, e, "alpha", 1);
        ch.visible = flag(c, e, "visible", true);
        ch.name = e.attribute("name").value();
        if (tag == "image") {
            ch.kind = ChildData::Image;
            ch.symbol = required(c, e, "symbol");
        } else if (tag == "instance") {
            ch.kind = ChildData::Instance;
            ch.symbol = required(c, e, "symbol");
        } else if (tag == "text") {
            ch.kind = ChildData::Text;
            ch.text = e.child_value();
            ch.width = number(c, e, "width", 100);
            ch.height = number(c, e, "height", 20);
            if (ch.width <= 0 || ch.height <= 0)
                c.fail(e, "a text field needs a positive size");
            if (auto a = e.attribute("font"))
                ch.format.font = a.value();
            ch.format.size = number(c, e, "size", 12);
            if (*ch.format.size <= 0)
                c.fail(e, "size must be positive");
            ch.format.color = 0x000000;
            if (auto a = e.attribute("color"))
                ch.format.color = color(c, e, a.value());
            ch.format.bold = flag(c, e, "bold", false);
            ch.format.italic = flag(c, e, "italic", false);
            std::string align = e.attribute("align").as_string("left");
            if (align == "left")
                ch.format.align = TextFormatAlign::Left;
            else if (align == "center")
                ch.format.align = TextFormatAlign::Center;
            else if (align == "right")
                ch.format.align = TextFormatAlign::Right;
            else
                c.fail(e, "align must be left, center or right");
            ch.multiline = flag(c, e, "multiline", false);
            ch.wordWrap = flag(c, e, "wordWrap", false);
            ch.input = flag(c, e, "input", false);
            ch.password = flag(c, e, "password", false);
            ch.html = flag(c, e, "html", false);
        } else {
            c.fail(e, "unknown element <" + tag + "> in a frame");
        }
        if (ch.alpha < 0 || ch.alpha > 1)
            c.fail(e, "alpha must lie in 0..1");
        // The key keeps one child object across frames: the given key, else the instance name,
        // else the element's position in the frame.
        ch.key = e.attribute("key").as_string(
            ch.name.empty() ? (tag + "#" + std::to_string(index)).c_str() : ch.name.c_str());
        for (auto& other : f.children)
            if (other.key == ch.key)
                c.fail(e, "two children of one frame share the key \"" + ch.key + "\"");
        f.children.push_back(std::move(ch));
    }
}

void drawShapes(const std::vector<ShapeData>& shapes, Graphics& g) {
    for (auto& s : shapes) {
        if (s.stroke.on)
            g.lineStyle(s.strokeWidth, s.stroke.color, s.stroke.alpha);
        else
            g.lineStyle();
        if (s.fill.on)
            g.beginFill(s.fill.color, s.fill.alpha);
        switch (s.kind) {
        case ShapeData::Rect:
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
    g.lineStyle();
}

// The text fields of symbols. One function, so that the editable text field can take over here.
// A symbol's text field becomes a live text field with the symbol's properties.
std::shared_ptr<DisplayObject> makeTextField(const ChildData& d) {
    auto f = make<TextField>();
    f->setDefaultTextFormat(d.format);
    f->setType(d.input ? TextFieldType::Input : TextFieldType::Dynamic);
    f->setSelectable(d.input);
    f->setMultiline(d.multiline);
    f->setWordWrap(d.wordWrap);
    f->setDisplayAsPassword(d.password);
    f->setSize(d.width, d.height);
    // Labels let the mouse through to what lies below; input fields keep it.
    f->setMouseEnabled(d.input);
    if (d.html)
        f->setHtmlText(d.text);
    else
        f->setText(d.text);
    return f;
}

} // namespace

// ---- library

SkinLibrary::SkinLibrary(Key) {}
SkinLibrary::~SkinLibrary() = default;

bool SkinLibrary::looksLikeLibrary(std::string_view b) {
    if (hasUtf8Bom(b))
        b.remove_prefix(3);
    std::size_t i = 0;
    // Skip the XML declaration, comments and blanks before the root.
    for (;;) {
        while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i])))
            ++i;
        if (b.substr(i, 5) == "<?xml") {
            auto e = b.find("?>", i);
            if (e == std::string_view::npos)
                return false;
            i = e + 2;
        } else if (b.substr(i, 4) == "<!--") {
            auto e = b.find("-->", i);
            if (e == std::string_view::npos)
                return false;
            i = e + 3;
        } else {
            break;
        }
    }
    return b.substr(i, 5) == "<skin" && i + 5 < b.size() &&
           (std::isspace(static_cast<unsigned char>(b[i + 5])) || b[i + 5] == '>' ||
            b[i + 5] == '/');
}

std::shared_ptr<SkinLibrary> SkinLibrary::parse(std::string_view bytes, const std::string& file) {
    Ctx c;
    c.file = file;
    c.text = bytes;
    pugi::xml_document doc;
    auto res = doc.load_buffer(bytes.data(), bytes.size());
    if (!res) {
        pugi::xml_node none;
        int line = 1;
        for (std::ptrdiff_t i = 0; i < res.offset && i < static_cast<std::ptrdiff_t>(bytes.size());
             ++i)
            if (bytes[static_cast<std::size_t>(i)] == '\n')
                ++line;
        throw SkinError(file + " line " + std::to_string(line) + ": not well-formed XML (" +
                        res.description() + ")");
    }
    auto rootNode = doc.document_element();
    if (std::string(rootNode.name()) != "skin")
        c.fail(rootNode,
               "the root element must be <skin>, not <" + std::string(rootNode.name()) + ">");
    if (auto v = rootNode.attribute("version"); v && std::string(v.value()) != "1")
        c.fail(rootNode, "unsupported format version " + std::string(v.value()));
    auto lib = std::make_shared<SkinLibrary>(Key{});
    lib->file_ = file;
    lib->name_ = rootNode.attribute("name").as_string(file.c_str());

    for (auto sn : rootNode.children()) {
        if (sn.type() != pugi::node_element)
            continue;
        std::string tag = sn.name();
        c.symbol.clear();
        auto s = std::make_shared<SymbolData>();
        s->name = required(c, sn, "name");
        s->line = c.lineOf(sn);
        c.symbol = s->name;
        if (lib->symbols_.count(s->name))
            c.fail(sn, "the symbol is defined twice");
        if (tag == "clip") {
            s->kind = SymbolKind::Clip;
            if (auto g = sn.attribute("grid")) {
                double v[4];
                std::string txt = g.value();
                const char* p = txt.c_str();
                for (double& x : v) {
                    while (*p == ' ' || *p == ',')
                        ++p;
                    char* end = nullptr;
                    x = std::strtod(p, &end);
                    if (end == p || !std::isfinite(x))
                        c.fail(sn, "grid must be four numbers x,y,width,height");
                    p = end;
                }
                if (v[2] <= 0 || v[3] <= 0)
                    c.fail(sn, "the grid needs a positive width and height");
                s->grid = Rectangle{v[0], v[1], v[2], v[3]};
            }
            for (auto fn : sn.children()) {
                if (fn.type() != pugi::node_element)
                    continue;
                if (std::string(fn.name()) != "frame")
                    c.fail(fn,
                           "a clip holds <frame> elements, not <" + std::string(fn.name()) + ">");
                FrameData f;
                f.label = fn.attribute("label").value();
                parseFrame(c, fn, f);
                double repeat = number(c, fn, "repeat", 1);
                if (repeat < 1 || repeat > 1000 || repeat != std::floor(repeat))
                    c.fail(fn, "repeat must be a whole number from 1 to 1000");
                for (int i = 0; i < static_cast<int>(repeat); ++i) {
                    s->frames.push_back(f);
                    f.label.clear(); // the label belongs to the first copy
                }
                if (s->frames.size() > 10000)
                    c.fail(fn, "too many frames");
            }
            if (s->frames.empty())
                c.fail(sn, "a clip needs at least one <frame>");
        } else if (tag == "bitmap" || tag == "sound") {
            auto decoded = decodeBase64(sn.child_value());
            if (!decoded || decoded->empty())
                c.fail(sn, "the content is not base64 data");
            s->bytes = std::move(*decoded);
            if (tag == "bitmap") {
                s->kind = SymbolKind::Bitmap;
                try {
                    s->decoded = decodePicture(s->bytes, s->name);
                } catch (const std::exception& e) {
                    c.fail(sn, e.what());
                }
            } else {
                s->kind = SymbolKind::Sound;
            }
        } else {
            c.fail(sn, "unknown symbol element <" + tag + "> (clip, bitmap or sound)");
        }
        lib->order_.push_back(s->name);
        lib->symbols_[s->name] = s;
    }

    // References: every image names a bitmap, every instance a symbol of this library, and no
    // clip contains itself (directly or through others), nor nests too deep.
    for (auto& name : lib->order_) {
        auto& s = *lib->symbols_[name];
        for (auto& f : s.frames)
            for (auto& ch : f.children) {
                if (ch.kind == ChildData::Text)
                    continue;
                auto it = lib->symbols_.find(ch.symbol);
                auto where = file + " line " + std::to_string(ch.line) + ", symbol " + name + ": ";
                if (it == lib->symbols_.end())
                    throw SkinError(where + "refers to the missing symbol \"" + ch.symbol + "\"");
                if (ch.kind == ChildData::Image && it->second->kind != SymbolKind::Bitmap)
                    throw SkinError(where + "<image> needs a bitmap symbol, \"" + ch.symbol +
                                    "\" is not one");
                if (ch.kind == ChildData::Instance && it->second->kind == SymbolKind::Sound)
                    throw SkinError(where + "a sound symbol cannot be placed: \"" + ch.symbol +
                                    "\"");
            }
    }
    std::map<std::string, int> depth; // -1 while being visited
    std::function<int(const std::string&)> visit = [&](const std::string& name) -> int {
        auto known = depth.find(name);
        if (known != depth.end()) {
            if (known->second < 0) {
                auto& s = *lib->symbols_[name];
                throw SkinError(file + " line " + std::to_string(s.line) + ", symbol " + name +
                                ": contains itself through its instances");
            }
            return known->second;
        }
        depth[name] = -1;
        int d = 0;
        for (auto& f : lib->symbols_[name]->frames)
            for (auto& ch : f.children)
                if (ch.kind == ChildData::Instance)
                    d = std::max(d, visit(ch.symbol) + 1);
        if (d > kMaxDepth) {
            auto& s = *lib->symbols_[name];
            throw SkinError(file + " line " + std::to_string(s.line) + ", symbol " + name +
                            ": instances nest deeper than " + std::to_string(kMaxDepth));
        }
        depth[name] = d;
        return d;
    };
    for (auto& name : lib->order_)
        visit(name);
    return lib;
}

std::shared_ptr<DisplayContainer> SkinLibrary::root() {
    if (!root_) {
        root_ = make<Sprite>();
        root_->setName(name_);
    }
    return root_;
}

std::vector<std::string> SkinLibrary::symbolNames() const {
    return order_;
}
bool SkinLibrary::has(const std::string& s) const {
    return symbols_.count(s) != 0;
}

std::optional<SymbolKind> SkinLibrary::kind(const std::string& s) const {
    auto it = symbols_.find(s);
    if (it == symbols_.end())
        return std::nullopt;
    return it->second->kind;
}

std::optional<Rectangle> SkinLibrary::scale9Grid(const std::string& s) const {
    auto it = symbols_.find(s);
    if (it == symbols_.end())
        return std::nullopt;
    return it->second->grid;
}

// A copy of the decoded pixels, row by row (exact: no compositing on the way).
std::shared_ptr<BitmapData> SkinLibrary::pixels(const SymbolData& s) const {
    if (!s.decoded)
        return nullptr;
    const BitmapData& src = *s.decoded;
    auto copy = BitmapData::create(src.width(), src.height(), true, 0);
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(copy->data() + static_cast<std::ptrdiff_t>(y) * copy->stride(),
                    src.data() + static_cast<std::ptrdiff_t>(y) * src.stride(),
                    static_cast<std::size_t>(src.width()) * 4);
    copy->changed();
    return copy;
}

std::shared_ptr<BitmapData> SkinLibrary::createBitmapData(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end() || it->second->kind != SymbolKind::Bitmap)
        return nullptr;
    return pixels(*it->second);
}

std::shared_ptr<SoundBytes> SkinLibrary::createSound(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end() || it->second->kind != SymbolKind::Sound)
        return nullptr;
    auto s = std::make_shared<SoundBytes>();
    s->name = symbol;
    s->bytes = it->second->bytes;
    return s;
}

std::shared_ptr<DisplayObject> SkinLibrary::createChild(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end())
        return nullptr;
    if (it->second->kind == SymbolKind::Bitmap)
        return make<Bitmap>(pixels(*it->second));
    return createClip(symbol);
}

std::shared_ptr<Clip> SkinLibrary::createClip(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end() || it->second->kind != SymbolKind::Clip)
        return nullptr;
    std::shared_ptr<const SymbolData> s = it->second;
    std::weak_ptr<const SkinLibrary> weak = shared_from_this();
    auto clip = make<Clip>();
    clip->setSymbol(symbol, s->grid);
    for (std::size_t fi = 0; fi < s->frames.size(); ++fi) {
        const FrameData& fd = s->frames[fi];
        Clip::Frame f;
        f.label = fd.label;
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
            if (cd.kind == ChildData::Text) {
                p.factory = [s, fi, ci] { return makeTextField(s->frames[fi].children[ci]); };
            } else {
                std::string ref = cd.symbol;
                p.factory = [weak, ref]() -> std::shared_ptr<DisplayObject> {
                    auto lib = weak.lock();
                    return lib ? lib->createChild(ref) : nullptr;
                };
            }
            f.placements.push_back(std::move(p));
        }
        clip->addFrame(std::move(f));
    }
    return clip;
}

// ---- class space

ClassSpace& ClassSpace::application() {
    static ClassSpace space;
    return space;
}

void ClassSpace::add(const std::shared_ptr<SkinLibrary>& lib) {
    if (!lib)
        return;
    libraries_.push_back(lib);
    for (auto& name : lib->symbolNames())
        defs_.emplace(name, Definition{*lib->kind(name), lib});
}

void ClassSpace::clear() {
    defs_.clear();
    libraries_.clear();
}

std::optional<ClassSpace::Definition> ClassSpace::getDefinition(const std::string& name) const {
    auto it = defs_.find(name);
    if (it == defs_.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<Clip> ClassSpace::createClip(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createClip(name) : nullptr;
}
std::shared_ptr<BitmapData> ClassSpace::createBitmapData(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createBitmapData(name) : nullptr;
}
std::shared_ptr<SoundBytes> ClassSpace::createSound(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->createSound(name) : nullptr;
}
std::optional<Rectangle> ClassSpace::scale9Grid(const std::string& name) const {
    auto d = getDefinition(name);
    return d ? d->library->scale9Grid(name) : std::nullopt;
}

} // namespace engine::skin
