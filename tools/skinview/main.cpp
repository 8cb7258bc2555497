// skinview: renders every symbol of a skin library - every frame of its clips - into one
// labelled PNG contact sheet, at their own size (small ones enlarged), and reports each symbol
// that could not be read, with its name and line, drawing the rest.
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Sprite.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Prints the help text and hands the status back, so main can report and leave in one statement:
// standard output with 0 for --help, standard error with 2 for wrong options.
int usage(std::FILE* out, int status) {
    std::fprintf(out,
                 "Usage: skinview LIBRARY.skin SHEET.png [options]\n"
                 "Renders every symbol of a skin library (every frame of its clips) into a\n"
                 "labelled PNG contact sheet, and reports every symbol that has a fault (with\n"
                 "its name and line) while drawing the others. Exit status 1 when a symbol had a\n"
                 "fault or nothing could be drawn, 2 for wrong options.\n"
                 "  --width N      the sheet's width in pixels (default 1400, 400..8000)\n"
                 "  --only PREFIX  only the symbols whose names begin with PREFIX\n"
                 "  --each DIR     also write each symbol's first frame to DIR/NAME.png\n"
                 "  --help         this text\n");
    return status;
}

// One symbol's place in the sheet. A clip holds a separate object for each of its frames, laid
// side by side; w and h cover that whole strip with scale already applied.
struct Cell {
    std::string label;
    std::vector<std::shared_ptr<DisplayObject>> frames;
    double scale = 1, w = 0, h = 0; // content size on the sheet
};

// kPad separates cells from each other and from the sheet's edge, kGap is the margin inside a cell
// and the space between frames, kLabelH is the strip under the picture.
constexpr int kPad = 10, kLabelH = 18, kGap = 6;

// Measures an object in its own coordinates. Empty bounds become 1 x 1, so a strip with a frame in
// it has a width to divide by and no bitmap is made with a zero side.
Rectangle boundsOf(const DisplayObject& d) {
    Rectangle b = d.getBounds(&d);
    if (b.isEmpty())
        b = {0, 0, 1, 1};
    return b;
}

// Fills a cell's background with 8-pixel squares of two shades, so transparent parts of a symbol
// can be told from dark ones. The last column and row are trimmed to the area: a width of 20 gives
// squares of 8, 8 and 4.
void checker(BitmapData& sheet, int x, int y, int w, int h) {
    for (int yy = 0; yy < h; yy += 8)
        for (int xx = 0; xx < w; xx += 8)
            sheet.fillRect({double(x + xx), double(y + yy), double(std::min(8, w - xx)),
                            double(std::min(8, h - yy))},
                           (xx / 8 + yy / 8) % 2 ? 0xff5a5662u : 0xff4a4652u);
}

} // namespace

int main(int argc, char** argv) {
    int sheetW = 1400;
    std::string only, eachDir;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option or a file. Null
        // means the option was the last argument.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "skinview: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help")
            return usage(stdout, 0);
        if (a == "--width") {
            const char* v = value("--width");
            if (!v)
                return usage(stderr, 2);
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            // A leftover character rejects input such as "800px"; an empty value parses as 0 and
            // fails the lower limit, and strtol pins an overflowing number far outside the range.
            if (*end || n < 400 || n > 8000) {
                std::fprintf(stderr, "skinview: --width takes 400 to 8000, not \"%s\"\n", v);
                return usage(stderr, 2);
            }
            sheetW = static_cast<int>(n);
        } else if (a == "--only") {
            const char* v = value("--only");
            if (!v)
                return usage(stderr, 2);
            only = v;
        } else if (a == "--each") {
            const char* v = value("--each");
            if (!v)
                return usage(stderr, 2);
            eachDir = v;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "skinview: unknown option %s\n", a.c_str());
            return usage(stderr, 2);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "skinview: needs a library and a sheet file\n");
        return usage(stderr, 2);
    }
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "skinview: cannot read %s\n", files[0].c_str());
        return 1;
    }
    std::ostringstream os;
    os << in.rdbuf();
    Loop loop(Loop::Time::Virtual);
    std::shared_ptr<skin::SkinLibrary> lib;
    std::vector<skin::SkinProblem> problems;
    // A SkinError ends the run, while faults of single symbols collect in problems: these are
    // printed and count again in the exit status.
    try {
        lib = skin::SkinLibrary::load(os.str(), files[0], problems);
    } catch (const skin::SkinError& e) {
        std::fprintf(stderr, "skinview: %s\n", e.what());
        return 1;
    }
    for (auto& p : problems)
        std::fprintf(stderr, "skinview: %s\n", p.text().c_str());

    std::vector<Cell> cells;
    TextFormat note;
    note.size = 12;
    note.color = 0xd8ccb0;
    const double maxContentW = sheetW - 2 * kPad - 2 * kGap;
    for (auto& name : lib->symbolNames()) {
        // Looks for the prefix at position 0 alone. Without --only the prefix is empty and all
        // names pass.
        if (name.rfind(only, 0) != 0)
            continue;
        Cell c;
        c.label = name;
        switch (*lib->kind(name)) {
        case skin::SymbolKind::Clip: {
            int total = lib->createClip(name)->totalFrames();
            for (int f = 1; f <= total; ++f) {
                // A clip shows one frame at a time, so each frame needs a clip of its own. Frames
                // count from 1.
                auto frame = lib->createClip(name);
                frame->gotoAndStop(f);
                c.frames.push_back(frame);
            }
            // Additions to a label start with a space, since --each cuts the label at its first
            // space to get the symbol's name back.
            if (total > 1)
                c.label += "  (" + std::to_string(total) + " frames)";
            if (auto g = lib->scale9Grid(name))
                c.label += "  grid";
            break;
        }
        case skin::SymbolKind::Bitmap: {
            auto px = lib->createBitmapData(name);
            c.label += "  " + std::to_string(px->width()) + "x" + std::to_string(px->height());
            c.frames.push_back(make<Bitmap>(px));
            break;
        }
        case skin::SymbolKind::Sound:
            // A sound has no picture, so a text with its size in bytes stands in the cell.
            c.frames.push_back(TextField::label(
                "sound, " + std::to_string(lib->createSound(name)->bytes.size()) + " bytes", note,
                200, 40, true));
            break;
        }
        // Own size; small symbols twice as large so they can be seen; a strip of frames that
        // would not fit is shrunk to the sheet.
        double w = 0, h = 0, big = 0;
        // Widths add up with a gap before each frame but the first, and the tallest frame gives
        // the height. Two frames of 20 x 30 make w = 46, h = 30 and big = 30; being under 48, they
        // are doubled to 92 x 60.
        for (auto& f : c.frames) {
            auto b = boundsOf(*f);
            w += b.width + (w > 0 ? kGap : 0);
            h = std::max(h, b.height);
            big = std::max({big, b.width, b.height});
        }
        c.scale = big < 48 ? 2 : 1;
        // At the default width there is room for 1368 pixels. Ten frames 200 wide need 2054, so
        // the scale becomes about 0.67; a long strip of small frames can lose its doubling here
        // too.
        if (w * c.scale > maxContentW)
            c.scale = maxContentW / w;
        c.w = w * c.scale;
        c.h = h * c.scale;
        cells.push_back(std::move(c));
    }
    if (cells.empty()) {
        std::fprintf(stderr, "skinview: %s holds no symbols to draw\n", files[0].c_str());
        return 1;
    }
    // Shelves: cells left to right, a new row when the next one does not fit.
    struct Place {
        int x, y, w, h;
    };
    // All cells are placed before anything is drawn, because the sheet's height is known after the
    // last row. places[i] belongs to cells[i].
    std::vector<Place> places;
    TextFormat labelStyle;
    labelStyle.size = 11;
    labelStyle.color = 0xe8dcc0;
    int x = kPad, y = kPad, rowH = 0;
    for (auto& c : cells) {
        int cw = std::max(160, static_cast<int>(std::ceil(c.w)) + 2 * kGap);
        int ch = static_cast<int>(std::ceil(c.h)) + 2 * kGap + kLabelH;
        // The second test keeps a cell that is alone in its row from starting another one, even if
        // rounding up has made it a pixel too wide.
        if (x + cw > sheetW - kPad && x > kPad) {
            x = kPad;
            y += rowH + kPad;
            rowH = 0;
        }
        places.push_back({x, y, cw, ch});
        x += cw + kPad;
        rowH = std::max(rowH, ch);
    }
    int sheetH = y + rowH + kPad;
    auto sheet = BitmapData::create(sheetW, sheetH, false, 0xff2b2731);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto& c = cells[i];
        auto& p = places[i];
        checker(*sheet, p.x, p.y, p.w, p.h - kLabelH);
        // Centres the strip between the cell's margins: content 92 wide in a cell of 160 starts 6
        // + 28 = 34 pixels from its left edge.
        double fx = p.x + kGap + (p.w - 2 * kGap - c.w) / 2;
        for (auto& f : c.frames) {
            auto b = boundsOf(*f);
            // The frame's top left corner goes to the origin before scaling, so its own offset is
            // not magnified; the position added afterwards is in sheet pixels.
            Matrix m = Matrix::translation(-b.x, -b.y).concat(Matrix::scaling(c.scale, c.scale));
            m.tx += fx;
            m.ty += p.y + kGap + (c.h - b.height * c.scale) / 2;
            sheet->draw(*f, m);
            // The gap is scaled as well, because c.w was computed from a strip that included it.
            fx += (b.width + kGap) * c.scale;
        }
        sheet->fillRect({double(p.x), double(p.y + p.h - kLabelH), double(p.w), double(kLabelH)},
                        0xff1c1922);
        auto label = TextField::label(c.label, labelStyle, p.w - 4, kLabelH);
        sheet->draw(*label, Matrix::translation(p.x + 3, p.y + p.h - kLabelH + 1));
    }
    try {
        // The sheet is written first, so an error with the single pictures still leaves it on
        // disk.
        sheet->savePng(files[1]);
        if (!eachDir.empty()) {
            std::filesystem::create_directories(eachDir);
            for (auto& c : cells) {
                // The single pictures ignore the cell's scale: own size, on a transparent ground.
                auto& f = *c.frames.front();
                auto b = boundsOf(f);
                auto one = BitmapData::create(static_cast<int>(std::ceil(b.width)),
                                              static_cast<int>(std::ceil(b.height)), true, 0);
                one->draw(f, Matrix::translation(-b.x, -b.y));
                std::string file = c.label.substr(0, c.label.find(' '));
                one->savePng((std::filesystem::path(eachDir) / (file + ".png")).string());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinview: %s\n", e.what());
        return 1;
    }
    std::printf("skinview: %zu symbols -> %s (%dx%d)\n", cells.size(), files[1].c_str(), sheetW,
                sheetH);
    if (!problems.empty()) {
        std::fprintf(stderr, "skinview: %zu symbols left out for their faults\n", problems.size());
        return 1;
    }
    return 0;
}
