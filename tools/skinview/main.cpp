// skinview: renders every symbol of a skin library - every frame of its clips - into one
// labelled PNG contact sheet.
//
//   skinview LIBRARY.skin SHEET.png [--cell WxH] [--columns N]
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Sprite.h"
#include "engine/skin/SkinLibrary.h"
#include "engine/text/TextField.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Cell {
    std::string label;
    std::shared_ptr<DisplayObject> content; // drawn fitted into the cell
};

int usage(std::FILE* out, int status) {
    std::fprintf(out, "Usage: skinview LIBRARY.skin SHEET.png [--cell WxH] [--columns N]\n"
                      "Renders every symbol of a skin library (every frame of its clips) into a\n"
                      "labelled PNG contact sheet.\n");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end())
        return usage(stdout, 0);
    int cellW = 160, cellH = 120, columns = 6;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cell" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &cellW, &cellH) != 2 || cellW < 40 ||
                cellH < 40 || cellW > 2000 || cellH > 2000)
                return usage(stderr, 2);
        } else if (args[i] == "--columns" && i + 1 < args.size()) {
            columns = std::atoi(args[++i].c_str());
            if (columns < 1 || columns > 100)
                return usage(stderr, 2);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return usage(stderr, 2);
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "skinview: cannot read %s\n", files[0].c_str());
        return 1;
    }
    std::ostringstream os;
    os << in.rdbuf();
    Loop loop(Loop::Time::Virtual);
    std::shared_ptr<skin::SkinLibrary> lib;
    try {
        lib = skin::SkinLibrary::parse(os.str(), files[0]);
    } catch (const skin::SkinError& e) {
        std::fprintf(stderr, "skinview: %s\n", e.what());
        return 1;
    }
    std::vector<Cell> cells;
    TextFormat note;
    note.size = 11;
    note.color = 0x444444;
    for (auto& name : lib->symbolNames()) {
        switch (*lib->kind(name)) {
        case skin::SymbolKind::Clip: {
            auto clip = lib->createClip(name);
            for (int f = 1; f <= clip->totalFrames(); ++f) {
                auto frame = lib->createClip(name);
                frame->gotoAndStop(f);
                std::string label = name;
                if (clip->totalFrames() > 1)
                    label += " #" + std::to_string(f);
                if (!frame->currentFrameLabel().empty())
                    label += " \"" + frame->currentFrameLabel() + "\"";
                cells.push_back({label, frame});
            }
            break;
        }
        case skin::SymbolKind::Bitmap:
            cells.push_back({name + " (bitmap)", make<Bitmap>(lib->createBitmapData(name))});
            break;
        case skin::SymbolKind::Sound:
            cells.push_back(
                {name,
                 TextField::label("sound, " + std::to_string(lib->createSound(name)->bytes.size()) +
                                      " bytes",
                                  note, cellW - 8, 40, true)});
            break;
        }
    }
    if (cells.empty()) {
        std::fprintf(stderr, "skinview: %s holds no symbols\n", files[0].c_str());
        return 1;
    }
    const int labelH = 18;
    int cols = std::min<int>(columns, static_cast<int>(cells.size()));
    int rows = (static_cast<int>(cells.size()) + cols - 1) / cols;
    auto sheet = BitmapData::create(cols * cellW, rows * (cellH + labelH), false, 0xffffffff);
    TextFormat labelStyle;
    labelStyle.size = 10;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int cx = static_cast<int>(i) % cols * cellW,
            cy = static_cast<int>(i) / cols * (cellH + labelH);
        // A checkered backdrop shows transparency.
        for (int y = 0; y < cellH; y += 8)
            for (int x = 0; x < cellW; x += 8)
                if ((x / 8 + y / 8) % 2)
                    sheet->fillRect({double(cx + x), double(cy + y), 8, 8}, 0xffe8e8e8);
        auto& c = cells[i];
        Rectangle b = c.content->getBounds(c.content.get());
        double avail = cellW - 8, availH = cellH - 8;
        // Small symbols are enlarged up to 4 times so that they can be seen.
        double scale = b.isEmpty() ? 1 : std::min({4.0, avail / b.width, availH / b.height});
        Matrix m = Matrix::translation(-b.x, -b.y).concat(Matrix::scaling(scale, scale));
        m.tx += cx + 4 + (avail - b.width * scale) / 2;
        m.ty += cy + 4 + (availH - b.height * scale) / 2;
        sheet->draw(*c.content, m);
        auto label = TextField::label(c.label, labelStyle, cellW, labelH);
        sheet->draw(*label, Matrix::translation(cx, cy + cellH));
        sheet->fillRect({double(cx + cellW - 1), double(cy), 1, double(cellH + labelH)},
                        0xffcccccc);
        sheet->fillRect({double(cx), double(cy + cellH + labelH - 1), double(cellW), 1},
                        0xffcccccc);
    }
    try {
        sheet->savePng(files[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinview: %s\n", e.what());
        return 1;
    }
    std::printf("skinview: %zu cells from %zu symbols -> %s\n", cells.size(),
                lib->symbolNames().size(), files[1].c_str());
    return 0;
}
