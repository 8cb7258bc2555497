/*
 * Turns the XML text of a skin into a SkinDocument holding the symbols that passed the checks and
 * a list of problems. readSkin records where lines begin, parses the XML and throws SkinError when
 * the text as a whole is unusable; after that a fault costs just the symbol concerned. The helpers
 * that read attributes, paths and frames throw Fault through Ctx::fail, and Library::readSymbols
 * catches it and goes on with the next element. Library then leaves out symbols with bad
 * references, nesting or grids, where later checks rely on the references checked earlier, and
 * finish removes them from the result.
 */
#include "engine/skin/SkinReader.h"

#include "engine/loader/Decode.h"
#include "engine/skin/Base64.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace engine::skin {

std::string SkinProblem::text() const {
    std::string m = file + " line " + std::to_string(line);
    if (!symbol.empty())
        m += ", symbol " + symbol;
    return m + ": " + message;
}

namespace {

// Counts steps from instance to instance: a symbol nesting exactly 32 deep is kept, one nesting 33
// deep is left out.
constexpr int kMaxDepth = 32;

// A fault found while reading one element: where, and what is wrong.
struct Fault {
    // Counted from 1. File and symbol name are absent here because readSymbols adds them when it
    // turns the fault into a problem.
    int line;
    std::string message;
};

// What the readers need to turn a node into a line number and to report a fault at it.
struct Ctx {
    std::string_view text;
    std::vector<std::size_t> lineStarts; // offsets where lines begin, for line numbers
    int lineOf(const pugi::xml_node& n) const { return lineAt(n.offset_debug()); }
    int lineAt(std::ptrdiff_t offset) const {
        auto off = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, offset));
        // The count of line starts at or before the offset is the line number. With starts {0, 2}
        // for "a\nb", offset 1 gives 1 and offset 2 gives 2.
        return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), off) -
                                lineStarts.begin());
    }
    [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) const {
        throw Fault{lineOf(n), what};
    }
};

// A missing attribute gives def without further checks; one that is present must be a finite
// number within -1e6..1e6, or the symbol fails.
double number(const Ctx& c, const pugi::xml_node& n, const char* attr, double def) {
    auto a = n.attribute(attr);
    if (!a)
        return def;
    std::string s = a.value();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // An empty string leaves end at the terminator, so it needs its own test; *end catches
    // trailing text such as "12px", and isfinite catches "nan", "inf" and overflow such as
    // "1e999".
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
    // fail never returns, so no value is needed after it.
    c.fail(n, std::string("attribute ") + attr + " must be true or false, not \"" + s + "\"");
}

// Accepts "#ff8000" and "0xff8000", both giving 0xff8000. Any other length or prefix leaves hex
// empty and ends in the fault below.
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
    // A missing colour and "none" both mean no paint; the alpha attribute is then not read at all,
    // so even a bad value there raises no fault.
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
    // Relative coordinates and H and V are resolved while reading, so the result holds absolute M,
    // L, Q, C and Z commands and nothing else.
    std::vector<PathCmd> out;
    std::size_t i = 0;
    char op = 0;
    // cx, cy is the current point, the base of relative coordinates; sx, sy is the start of the
    // current subpath, to which Z returns.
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
        // Moves past exactly what strtod took, so "10-5" reads as 10 and then -5 with no separator
        // needed.
        i += static_cast<std::size_t>(end - start);
        return v;
    };
    for (;;) {
        skip();
        if (i >= d.size())
            break;
        char ch = d[i];
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            // The command stays in force until the next letter, so "L1 2 3 4" gives two lines.
            // Without a letter the loop comes back with op unchanged and reads the next set of
            // numbers.
            op = ch;
            ++i;
        } else if (!op || op == 'Z' || op == 'z') {
            // A number needs a command to belong to. Z takes no numbers, so repeating it here
            // would append Z for ever without moving i.
            c.fail(n, std::string("path data: unexpected \"") + ch + "\" at character " +
                          std::to_string(i + 1));
        }
        bool rel = std::islower(static_cast<unsigned char>(op));
        double ox = rel ? cx : 0, oy = rel ? cy : 0;
        switch (std::toupper(static_cast<unsigned char>(op))) {
        case 'M': {
            // Separate declarators are evaluated left to right, which keeps x before y; as
            // arguments of one call the two num() calls could run in either order.
            double x = num() + ox, y = num() + oy;
            out.push_back({'M', {x, y}});
            cx = sx = x;
            cy = sy = y;
            // So "m5 5 10 0" becomes M 5,5 and then L 15,5.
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
            // Written as a full line with the current y, so later steps need no case for H; V does
            // the same with the current x.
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
            // All points of one curve are relative to the point before the curve, as ox and oy are
            // fixed until the next round; the control point does not move the base.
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
            // A relative command after Z starts from the subpath's start: after "M10 10 L20 10 Z",
            // "l0 5" ends at 10,15.
            cx = sx;
            cy = sy;
            break;
        default:
            c.fail(n, std::string("path data: unknown command \"") + op + "\"");
        }
        // Each command above has appended one entry or thrown, so front() exists here. A path that
        // starts with another command fails right after that command.
        if (out.front().op != 'M')
            c.fail(n, "path data must start with M");
    }
    // Reached when the data holds just spaces or commas; a missing or empty attribute was already
    // refused by required().
    if (out.empty())
        c.fail(n, "empty path data");
    return out;
}

Matrix placement(const Ctx& c, const pugi::xml_node& n) {
    // A matrix attribute takes precedence: x, y, scaleX, scaleY and rotation are then not read.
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
    // Scales first, then rotates, then moves. With scaleX 2, scaleY 3 and rotation 90 this is
    // about {0, 2, -3, 0, x, y}, so the point (1, 0) lands at (x, y + 2).
    return {sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), x, y};
}

std::string required(const Ctx& c, const pugi::xml_node& n, const char* attr) {
    // pugixml returns "" for a missing attribute, so missing and empty are refused alike.
    std::string v = n.attribute(attr).value();
    if (v.empty())
        c.fail(n, std::string("<") + n.name() + "> needs a " + attr + " attribute");
    return v;
}

// Sorts a frame's elements into two lists, shapes and placed children, each in file order. The
// first fault ends the whole symbol, not just this frame.
void parseFrame(Ctx& c, const pugi::xml_node& fn, FrameData& f) {
    int index = 0;
    for (auto e : fn.children()) {
        if (e.type() != pugi::node_element)
            continue;
        std::string tag = e.name();
        // Counts shapes too, so it is the position among all elements: an image after one rect
        // gets the key "image#2". Inserting an element therefore changes the generated keys after
        // it.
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
                // Stored as the box of an ellipse: cx 10, cy 20, r 5 gives x 5, y 15 and a size of
                // 10 by 10. A negative r gives a negative size, which is refused below.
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
            // The first text or CDATA node directly inside the element; "" when there is none,
            // which is allowed.
            ch.text = e.child_value();
            ch.width = number(c, e, "width", 100);
            ch.height = number(c, e, "height", 20);
            if (ch.width <= 0 || ch.height <= 0)
                c.fail(e, "a text field needs a positive size");
            // Size, colour, bold, italic and alignment are set even when the file omits them; a
            // missing font leaves the format's own default.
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
            if (auto a = e.attribute("outline")) {
                TextOutline o;
                o.color = color(c, e, a.value());
                o.width = number(c, e, "outlineWidth", 2);
                if (o.width <= 0 || o.width > 8)
                    c.fail(e, "outlineWidth must lie in (0, 8]");
                ch.outline = o;
            } else if (e.attribute("outlineWidth")) {
                // The outline exists only through its colour, so a width alone would have no
                // effect; it is reported instead.
                c.fail(e, "outlineWidth needs an outline colour");
            }
        } else {
            c.fail(e, "unknown element <" + tag + "> in a frame");
        }
        if (ch.alpha < 0 || ch.alpha > 1)
            c.fail(e, "alpha must lie in 0..1");
        // The key keeps one child object across frames: the given key, else the instance name,
        // else the element's position in the frame.
        ch.key = e.attribute("key").as_string(
            ch.name.empty() ? (tag + "#" + std::to_string(index)).c_str() : ch.name.c_str());
        // Generated keys differ by their index, so a clash needs at least one given key or name.
        // Two children with the same name in one frame must carry separate key attributes.
        for (auto& other : f.children)
            if (other.key == ch.key)
                c.fail(e, "two children of one frame share the key \"" + ch.key + "\"");
        f.children.push_back(std::move(ch));
    }
}
// Four numbers x,y,width,height with a positive size.
Rectangle grid(const Ctx& c, const pugi::xml_node& sn, const std::string& txt) {
    double v[4];
    const char* p = txt.c_str();
    for (double& x : v) {
        while (*p == ' ' || *p == ',')
            ++p;
        char* end = nullptr;
        x = std::strtod(p, &end);
        if (end == p || !std::isfinite(x) || std::abs(x) > 1e6)
            c.fail(sn, "grid must be four numbers x,y,width,height, not \"" + txt + "\"");
        p = end;
    }
    // Spaces may follow the fourth number; anything else, such as a fifth number, is refused.
    while (*p == ' ')
        ++p;
    if (*p)
        c.fail(sn, "grid must be four numbers x,y,width,height, not \"" + txt + "\"");
    if (v[2] <= 0 || v[3] <= 0)
        c.fail(sn, "the grid needs a positive width and height");
    return {v[0], v[1], v[2], v[3]};
}

// Returns a finished symbol or throws Fault, so no half-read symbol reaches the library.
// References to other symbols are not looked at here, since those may come later in the file.
std::shared_ptr<SymbolData> readSymbol(const Ctx& c, const pugi::xml_node& sn,
                                       const std::string& tag, const std::string& name) {
    auto s = std::make_shared<SymbolData>();
    s->name = name;
    s->line = c.lineOf(sn);
    if (tag == "clip") {
        s->kind = SymbolKind::Clip;
        if (auto g = sn.attribute("grid"))
            s->grid = grid(c, sn, g.value());
        for (auto fn : sn.children()) {
            if (fn.type() != pugi::node_element)
                continue;
            if (std::string(fn.name()) != "frame")
                c.fail(fn, "a clip holds <frame> elements, not <" + std::string(fn.name()) + ">");
            FrameData f;
            f.label = fn.attribute("label").value();
            // parseFrame takes a non-const Ctx but only reads it, so the cast changes nothing.
            parseFrame(const_cast<Ctx&>(c), fn, f);
            double repeat = number(c, fn, "repeat", 1);
            if (repeat < 1 || repeat > 1000 || repeat != std::floor(repeat))
                c.fail(fn, "repeat must be a whole number from 1 to 1000");
            for (int i = 0; i < static_cast<int>(repeat); ++i) {
                // Each round stores its own copy of the frame: repeat 3 with the label "over"
                // gives three equal frames, of which the first alone is labelled.
                s->frames.push_back(f);
                f.label.clear(); // the label belongs to the first copy
            }
            // Tested after each element, so with at most 1000 copies added at a time the list
            // never grows beyond 11000 before it is refused.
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
                // Decoding here makes a broken picture a fault of its own symbol at load time, and
                // gives drawingExtent the width and height it needs.
                s->decoded = decodePicture(s->bytes, s->name);
            } catch (const std::exception& e) {
                // readSymbols catches nothing but Fault; another exception type would end the
                // reading of the whole library.
                c.fail(sn, e.what());
            }
        } else {
            // For a sound only the base64 is checked; the bytes are kept as they are.
            s->kind = SymbolKind::Sound;
        }
    } else {
        c.fail(sn, "unknown symbol element <" + tag + "> (clip, bitmap or sound)");
    }
    return s;
}

// The symbols read so far, with the checks that leave faulty ones out.
struct Library {
    // Both are references, so the file name and the document must outlive this object; readSkin
    // holds them for the whole run.
    const std::string& file;
    SkinDocument& out;
    std::map<std::string, std::shared_ptr<SymbolData>> byName; // the symbols still kept
    std::set<std::string> seen; // every name, also of symbols left out, so a duplicate is named

    bool kept(const SymbolData& s) const { return byName.count(s.name) != 0; }

    // Removes the symbol from byName alone. out.symbols stays as it is until finish, so callers
    // may drop while looping over it; they must test kept() before using an entry.
    void drop(const std::shared_ptr<SymbolData>& s, int line, const std::string& what) {
        out.problems.push_back({file, line, s->name, what});
        byName.erase(s->name);
    }

    // Every element of the root is a symbol; a faulty one is left out with its problem.
    void readSymbols(const Ctx& c, const pugi::xml_node& root) {
        for (auto sn : root.children()) {
            if (sn.type() != pugi::node_element)
                continue;
            std::string tag = sn.name();
            std::string name = sn.attribute("name").value();
            try {
                if (name.empty())
                    c.fail(sn, "<" + tag + "> needs a name attribute");
                // The name is recorded before the symbol is read, so a later one of the same name
                // is refused even when the first turns out faulty. Each name thus stands at most
                // once in out.symbols, which lets kept() go by name.
                if (!seen.insert(name).second)
                    c.fail(sn, "the symbol is defined twice (the first definition is kept)");
                auto s = readSymbol(c, sn, tag, name);
                // Must come before the move below, which leaves s empty. Both containers then
                // share one SymbolData.
                byName[name] = s;
                out.symbols.push_back(std::move(s));
            } catch (const Fault& f) {
                out.problems.push_back({file, f.line, name, f.message});
            }
        }
    }

    // What is wrong with a child's reference, or "".
    std::string referenceFault(const ChildData& ch) const {
        // Tells a name that never occurs from one whose symbol was left out, so the author of the
        // skin can look for the real cause.
        auto it = byName.find(ch.symbol);
        if (it == byName.end())
            return seen.count(ch.symbol) ? "refers to the symbol \"" + ch.symbol +
                                               "\", which is left out for its own faults"
                                         : "refers to the missing symbol \"" + ch.symbol + "\"";
        if (ch.kind == ChildData::Image && it->second->kind != SymbolKind::Bitmap)
            return "<image> needs a bitmap symbol, \"" + ch.symbol + "\" is not one";
        if (ch.kind == ChildData::Instance && it->second->kind == SymbolKind::Sound)
            return "a sound symbol cannot be placed: \"" + ch.symbol + "\"";
        return "";
    }

    // Every image names a bitmap, every instance a symbol of this library. A symbol whose
    // reference fails is left out too, and so, in turn, is every symbol that places it.
    void checkReferences() {
        // Repeats until a pass drops nothing. If A places B, B places a missing C and A comes
        // first, pass one drops B, pass two drops A and pass three ends the loop.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& s : out.symbols) {
                if (!kept(*s))
                    continue;
                for (auto& f : s->frames)
                    for (auto& ch : f.children) {
                        // The second test stops after the first bad reference, so a symbol is
                        // dropped and reported once.
                        if (ch.kind == ChildData::Text || !kept(*s))
                            continue;
                        if (auto fault = referenceFault(ch); !fault.empty()) {
                            drop(s, ch.line, fault);
                            changed = true;
                        }
                    }
            }
        }
    }

    struct Cycle {};
    // How deep the instances of a symbol nest (depth: -1 while being visited).
    int nesting(const std::string& name, std::map<std::string, int>& depth) const {
        auto known = depth.find(name);
        if (known != depth.end()) {
            // Meeting a name whose visit has not ended means the instances lead back to it.
            if (known->second < 0)
                throw Cycle{};
            return known->second;
        }
        depth[name] = -1;
        int d = 0;
        // Needs references that have been checked, since at() throws for an unknown name. A symbol
        // without instances has depth 0; if A places B and B places C, C is 0, B is 1 and A is 2.
        // Stored depths spare a shared symbol a second walk.
        for (auto& f : byName.at(name)->frames)
            for (auto& ch : f.children)
                if (ch.kind == ChildData::Instance)
                    d = std::max(d, nesting(ch.symbol, depth) + 1);
        depth[name] = d;
        return d;
    }

    // No clip contains itself (directly or through others), nor nests too deep. Each fault found
    // leaves one symbol out; the references are checked again after it.
    void checkNesting() {
        // Each round that repeats has removed one symbol, so the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            checkReferences();
            // Made anew each round: a Cycle leaves -1 marks behind, and a drop makes stored depths
            // out of date.
            std::map<std::string, int> depth;
            for (auto& s : out.symbols) {
                if (!kept(*s))
                    continue;
                try {
                    if (nesting(s->name, depth) > kMaxDepth) {
                        drop(s, s->line, "instances nest deeper than " + std::to_string(kMaxDepth));
                        changed = true;
                    }
                } catch (const Cycle&) {
                    drop(s, s->line, "contains itself through its instances");
                    changed = true;
                }
                // After a drop, other symbols may refer to a missing name, so the references must
                // be checked before nesting() runs again.
                if (changed)
                    break;
            }
        }
    }

    // How far a symbol's drawing reaches right and down from the origin; nothing when it draws
    // nothing.
    std::optional<Point> drawingExtent(const SymbolData& s) const {
        // Starting from 0 means parts left of or above the origin do not count. Texts and
        // instances do not count either; a symbol with nothing else has no extent, and its grid is
        // not compared.
        double right = 0, bottom = 0;
        bool drawn = false;
        for (auto& f : s.frames) {
            for (auto& sh : f.shapes) {
                drawn = true;
                if (sh.kind == ShapeData::Path) {
                    for (auto& p : sh.path)
                        for (int i = 0; i + 1 < 6; i += 2)
                            if (p.op != 'Z' && (i == 0 || p.op == 'Q' || p.op == 'C')) {
                                // Control points count like end points. A curve stays within the
                                // hull of its points, so the extent may be too large for it but
                                // not too small.
                                right = std::max(right, p.v[i]);
                                bottom = std::max(bottom, p.v[i + 1]);
                            }
                } else {
                    right = std::max(right, sh.x + sh.w);
                    bottom = std::max(bottom, sh.y + sh.h);
                }
            }
            for (auto& ch : f.children)
                if (ch.kind == ChildData::Image) {
                    // at() finds the bitmap because checkNesting has checked the references, and
                    // checkGrids drops only symbols with a grid, which bitmaps never have.
                    auto& bm = byName.at(ch.symbol)->decoded;
                    drawn = true;
                    // An image 50 wide placed at tx 10 with scale 2 reaches to 110.
                    right = std::max(right, ch.matrix.tx + ch.matrix.a * bm->width());
                    bottom = std::max(bottom, ch.matrix.ty + ch.matrix.d * bm->height());
                }
        }
        if (!drawn)
            return std::nullopt;
        return Point{right, bottom};
    }

    // A nine-slice grid lies inside the symbol's drawing, which starts at the origin: the grid
    // component slices a picture of the symbol taken from (0, 0).
    void checkGrids() {
        auto num = [](double v) {
            std::string t = std::to_string(v);
            // to_string writes six decimals: "12.500000" becomes "12.5", and "10.000000" becomes
            // "10." and then "10". The point stops the erasing, so zeros before it stay.
            t.erase(t.find_last_not_of('0') + 1);
            if (t.back() == '.')
                t.pop_back();
            return t;
        };
        for (auto& s : out.symbols) {
            if (!s->grid || !kept(*s))
                continue;
            auto extent = drawingExtent(*s);
            const Rectangle& g = *s->grid;
            // Half a pixel of tolerance on the right and bottom: for a drawing 90 wide, a grid
            // ending at 90.4 passes and one ending at 90.6 does not. The left and top edges have
            // none.
            if (extent && (g.x < 0 || g.y < 0 || g.x + g.width > extent->x + 0.5 ||
                           g.y + g.height > extent->y + 0.5))
                drop(s, s->line,
                     "the grid " + num(g.x) + "," + num(g.y) + "," + num(g.width) + "," +
                         num(g.height) + " reaches outside the drawing (0,0 to " + num(extent->x) +
                         "," + num(extent->y) + ")");
        }
    }

    // The kept symbols, and the problems in the order of their lines.
    void finish() {
        std::erase_if(out.symbols, [&](auto& s) { return !kept(*s); });
        // The checks run one after another, so their problems arrive out of line order; the stable
        // sort keeps the order of discovery for those on the same line.
        std::stable_sort(
            out.problems.begin(), out.problems.end(),
            [](const SkinProblem& a, const SkinProblem& b) { return a.line < b.line; });
    }
};

// The library's root element, or SkinError when the text is no skin library.
pugi::xml_node skinRoot(const pugi::xml_document& doc, const pugi::xml_parse_result& res,
                        const Ctx& c, const std::string& file) {
    // Comes first because the root can be trusted to exist only after a successful parse; the
    // position is taken from the parser's own offset.
    if (!res)
        throw SkinError(file + " line " + std::to_string(c.lineAt(res.offset)) +
                        ": not well-formed XML (" + res.description() + ")");
    auto root = doc.document_element();
    auto fatal = [&](const std::string& what) {
        throw SkinError(SkinProblem{file, c.lineOf(root), "", what}.text());
    };
    if (std::string(root.name()) != "skin")
        fatal("the root element must be <skin>, not <" + std::string(root.name()) + ">");
    // A file without a version attribute is accepted as the current format.
    if (auto v = root.attribute("version"); v && std::string(v.value()) != "1")
        fatal("unsupported format version " + std::string(v.value()));
    return root;
}

} // namespace

// Throws SkinError only through skinRoot; faults inside symbols come back in the problems of the
// result, and the caller decides whether they matter.
SkinDocument readSkin(std::string_view bytes, const std::string& file) {
    Ctx c;
    c.text = bytes;
    c.lineStarts.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            c.lineStarts.push_back(i + 1);
    pugi::xml_document doc;
    // The document is loaded while the arguments are evaluated, so it is filled by the time
    // skinRoot looks at it. root points into doc, which must live until the symbols are read.
    auto root = skinRoot(doc, doc.load_buffer(bytes.data(), bytes.size()), c, file);

    SkinDocument out;
    out.name = root.attribute("name").as_string(file.c_str());
    Library lib{file, out, {}, {}};
    lib.readSymbols(c, root);
    // Checks references as well, in each of its rounds, so the grid check after it can look up
    // images without a test.
    lib.checkNesting();
    lib.checkGrids();
    // A symbol dropped for its grid may be placed by others, which must go too. Nesting needs no
    // second check, as removing symbols cannot deepen it or create a cycle.
    lib.checkReferences();
    lib.finish();
    return out;
}

} // namespace engine::skin
