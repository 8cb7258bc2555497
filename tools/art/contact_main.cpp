// Renders the contact sheet: every generated picture on one page, labelled, portraits on a
// checkerboard so their transparency shows. Usage: varnok-art-contact ROOT OUT.png
#include "cli.h"
#include "paint.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace art;

// One titled group on the sheet. The sign of thumb picks the scaling rule: positive fits the
// longest side to that many pixels, zero draws at 0.4 of the original size, and negative enlarges
// pictures of at most 64 pixels by its absolute value and leaves larger ones at 1:1.
struct Section {
    std::string title;
    std::vector<std::string> files;
    double thumb; // longest side of a thumbnail
    bool checker; // transparent pictures
};

// Covers the box with 10-pixel squares and lets the clip trim the overhang: for w = 25 three
// columns are drawn, reaching 30, and cut at 25. The restore lifts the clip again before the
// picture and its caption are drawn.
void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (int j = 0; j * 10 < h; ++j)
        for (int i = 0; i * 10 < w; ++i) {
            source(cr, (i + j) % 2 ? hex(0x5A6A58) : hex(0x6E806A));
            cairo_rectangle(cr, x + i * 10, y + j * 10, 10, 10);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// Width of a thumbnail's caption, so captions of small pictures never overlap.
double labelWidth(const std::string& f, double tw) {
    // This context exists to measure text, so widths are available in the pass that has nothing to
    // draw on. Being static, it is made once and reused for each caption.
    static Surface probe = makeSurface(4, 4);
    static Ctx cr = makeCtx(probe);
    std::string label = f.substr(f.rfind('/') + 1);
    if (tw <= 120) {
        // Family, weight and size must stay equal to those used for drawing captions in main, or
        // the reserved width no longer fits the text.
        cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr.get(), 11);
        cairo_text_extents_t e;
        cairo_text_extents(cr.get(), label.c_str(), &e);
        return e.x_advance;
    }
    return tw;
}

} // namespace

int main(int argc, char** argv) {
    auto args = art::commandLine(argc, argv,
                                 "Usage: varnok-art-contact ROOT OUT.png\n"
                                 "Makes the contact sheet of every picture under the source tree "
                                 "ROOT.\n\n"
                                 "  --help  this text\n",
                                 2, 2);
    // commandLine exits unless exactly two arguments were given, so both indexes exist.
    const std::string root = args[0];
    std::vector<Section> sections;
    sections.push_back(
        {"Login backgrounds (assets/img)",
         {"assets/img/loginbg.jpg", "assets/img/loginbg2.jpg", "assets/img/loginbg3.jpg"},
         420,
         false});
    // push_back copies a section, so its files have to be added before it joins the list.
    Section maps{"Site pictures (server/pics/maps)", {}, 300, false};
    for (auto m : {"forest", "plain", "cave", "lake", "town", "desert", "snow", "ruins"})
        maps.files.push_back(std::string("server/pics/maps/") + m + ".jpg");
    sections.push_back(maps);
    Section mons{"Monsters, rising menace (server/pics/monsters)", {}, 0, true};
    for (auto m : {"slime", "bat", "rat", "wolf", "spider", "goblin", "skeleton", "orc", "golem",
                   "wraith", "troll", "dragon"})
        mons.files.push_back(std::string("server/pics/monsters/") + m + ".png");
    sections.push_back(mons);
    Section heroes{"Player portraits (server/pics/players)", {}, 0, true};
    for (int i = 1; i <= 12; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, "server/pics/players/hero%02d.png", i);
        heroes.files.push_back(b);
    }
    sections.push_back(heroes);
    Section skin{"Skin art (assets-src/skin) and window icons (assets/img), small ones shown at 2x",
                 {},
                 -2,
                 true};
    for (auto f :
         {"block",     "siteblock", "marker_0", "marker_2", "marker_4", "marker_6", "marker_8",
          "icon_ad",   "icon_ap",   "icon_def", "icon_dex", "icon_hp",  "button",   "button_over",
          "bar_frame", "bar_hp",    "bar_exp",  "tip",      "panel",    "parchment"})
        skin.files.push_back(std::string("assets-src/skin/") + f + ".png");
    skin.files.push_back("assets/img/icon.png");
    sections.push_back(skin);

    const double W = 1340, pad = 12;
    // lay out once to learn the height, then draw
    auto layout = [&](cairo_t* cr) {
        // Both passes run this code, the first with a null cr. Whatever moves x, y or rowH must
        // stay outside the cr checks, or the measured height would no longer match the drawing.
        double y = pad;
        for (const auto& sec : sections) {
            if (cr) {
                source(cr, hex(0xF0E6CC));
                cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                       CAIRO_FONT_WEIGHT_BOLD);
                cairo_set_font_size(cr, 18);
                cairo_move_to(cr, pad, y + 18);
                cairo_show_text(cr, sec.title.c_str());
            }
            y += 28;
            double x = pad, rowH = 0;
            for (const auto& f : sec.files) {
                Surface pic = readPicture(root + "/" + f);
                double pw = cairo_image_surface_get_width(pic.get());
                double ph = cairo_image_surface_get_height(pic.get());
                // A 400x300 picture at thumb 300 gets k = 0.75 and shows at 300x225. At thumb -2,
                // a 32-pixel picture gets k = 2 and a 65-pixel one k = 1.
                double k =
                    sec.thumb > 0
                        ? sec.thumb / std::max(pw, ph)
                        : (sec.thumb < 0 ? (std::max(pw, ph) <= 64 ? -sec.thumb : 1.0) : 0.4);
                double tw = pw * k, th = ph * k;
                // The right limit is 1340 - 12 = 1328. Pictures 420 wide start at 12, 444 and 876,
                // the third ending at 1296; a fourth would start at 1308 and so wraps to a new
                // row.
                if (x + tw > W - pad) {
                    x = pad;
                    y += rowH + 22;
                    rowH = 0;
                }
                if (cr) {
                    if (sec.checker)
                        checkerboard(cr, x, y, tw, th);
                    // The scale applies to the picture alone; restoring before the caption keeps
                    // its text at the same size whatever k is.
                    cairo_save(cr);
                    cairo_translate(cr, x, y);
                    cairo_scale(cr, k, k);
                    cairo_set_source_surface(cr, pic.get(), 0, 0);
                    // The filter belongs to the pattern that cairo_set_source_surface has just
                    // created, so it is set after that call. Nearest keeps enlarged pixels sharp,
                    // while reductions are smoothed.
                    cairo_pattern_set_filter(cairo_get_source(cr),
                                             k >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
                    cairo_paint(cr);
                    cairo_restore(cr);
                    std::string label = f.substr(f.rfind('/') + 1);
                    char dims[48];
                    std::snprintf(dims, sizeof dims, " %dx%d", static_cast<int>(pw),
                                  static_cast<int>(ph));
                    // The size shown is that of the file, not of the thumbnail. The 120 limit is
                    // the one labelWidth uses to decide whether a caption needs measuring.
                    if (tw > 120)
                        label += dims;
                    source(cr, hex(0xC8C0B0));
                    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                           CAIRO_FONT_WEIGHT_NORMAL);
                    cairo_set_font_size(cr, 11);
                    cairo_move_to(cr, x, y + th + 14);
                    cairo_show_text(cr, label.c_str());
                }
                // A narrow picture with a long name advances by its caption width instead of its
                // own.
                x += std::max(tw, labelWidth(f, tw)) + pad;
                rowH = std::max(rowH, th);
            }
            // Wrapping accounts for finished rows only, so the last row's height and caption space
            // are added here, with a gap before the next title.
            y += rowH + 22 + pad;
        }
        return y;
    };
    // The measuring pass comes first because the surface cannot be created until its height is
    // known.
    double H = layout(nullptr);
    auto s = makeSurface(static_cast<int>(W), static_cast<int>(H));
    auto cr = makeCtx(s);
    source(cr.get(), hex(0x23202A));
    cairo_paint(cr.get());
    layout(cr.get());
    writePng(s, args[1].c_str());
    std::printf("contact sheet %dx%d written to %s\n", static_cast<int>(W), static_cast<int>(H),
                args[1].c_str());
    return 0;
}
