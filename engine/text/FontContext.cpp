/*
 * Finds the installed font files, ranks their faces for a requested family list and style, and
 * opens the chosen ones for shaping and drawing. The constructor scans the folders into entries,
 * which then stay fixed; chain() turns a family list into an ordered, cached list of faces, and
 * pick() searches that list for one character. Faces belong to their entries, so chains hold plain
 * pointers that last as long as the context. One context serves the process, built either on a
 * background thread or at first use, with a mutex guarding only its creation and hand-over.
 */
#include "engine/text/FontContext.h"

#include "engine/text/TextFormat.h"
#include "engine/util/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <cairo-ft.h>
#include <cairo.h>
#include <hb-ft.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>

namespace engine {

namespace {
// Works byte by byte. The cast matters because tolower() is undefined for negative values, which
// bytes of UTF-8 names can be where char is signed.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Quotes are stripped along with blanks, so a list item written as "DejaVu Sans" in quotes still
// matches its family.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"'))
        s.remove_suffix(1);
    return s;
}

// What the generic family names stand for, in order.
std::vector<std::string> genericFamilies(const std::string& name) {
    // Both the tests and the results are lower case, to match the lowered family names of the
    // entries. Any other name passes through as a list of one.
    if (name == "sans-serif" || name == "sans")
        return {"dejavu sans", "wenquanyi micro hei", "noto sans cjk sc"};
    if (name == "serif")
        return {"dejavu serif", "noto serif cjk sc", "wenquanyi micro hei"};
    if (name == "monospace" || name == "mono")
        return {"dejavu sans mono", "wenquanyi micro hei mono"};
    return {name};
}

bool isFontFile(const std::filesystem::path& p) {
    std::string ext = lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}
} // namespace

std::vector<std::string> fontFolders() {
    std::vector<std::string> out;
    if (const char* env = std::getenv("VARNOK_FONT_PATH")) {
        std::string_view v(env);
        while (!v.empty()) {
            std::size_t c = v.find(':');
            std::string_view one = v.substr(0, c);
            if (!one.empty())
                out.emplace_back(one);
            // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
            // would never end. Empty pieces are dropped: "/a::/b" gives "/a" and "/b".
            if (c == std::string_view::npos)
                break;
            v.remove_prefix(c + 1);
        }
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        out.push_back(std::string(data) + "/fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        out.push_back(std::string(home) + "/.local/share/fonts");
        out.push_back(std::string(home) + "/.fonts");
    }
    out.emplace_back("/usr/local/share/fonts");
    out.emplace_back("/usr/share/fonts");
    return out;
}

// ---------------------------------------------------------------- FontFace

void FontFace::FaceDone::operator()(FT_Face f) const {
    FT_Done_Face(f);
}
void FontFace::HbDestroy::operator()(hb_font_t* f) const {
    hb_font_destroy(f);
}
void FontFace::CairoFaceDestroy::operator()(cairo_font_face_t* f) const {
    cairo_font_face_destroy(f);
}

FontFace::FontFace(FT_Library lib, const std::string& path, int index)
    : path_(path), index_(index), lib_(lib) {
    FT_Face f = nullptr;
    // On failure the face stays empty and ok() returns false; open() then hands out null instead
    // of this object.
    if (FT_New_Face(lib, path.c_str(), index, &f) != 0 || !f)
        return;
    face_.reset(f);
    if (f->units_per_EM > 0)
        upem_ = f->units_per_EM;
    ascent_ = f->ascender / upem_;
    // FreeType gives the descender and underline position as negative below the baseline, so both
    // are negated. With 2048 units per em, a descender of -512 becomes 0.25 per pixel of size.
    descent_ = -f->descender / upem_;
    underlinePos_ = -f->underline_position / upem_;
    underlineThickness_ = f->underline_thickness / upem_;
    if (underlineThickness_ <= 0)
        underlineThickness_ = 1.0 / 14;
    // The HarfBuzz face takes its own reference to the FreeType face, and the font takes one to
    // the HarfBuzz face, so the local reference can be dropped right after.
    hb_face_t* hf = hb_ft_face_create_referenced(f);
    hb_.reset(hb_font_create(hf));
    hb_face_destroy(hf);
    // A scale equal to the em size makes shaping results come out in font units, which callers
    // multiply by size / unitsPerEm().
    hb_font_set_scale(hb_.get(), int(upem_), int(upem_));
}

FontFace::~FontFace() {
    // cairo's faces first: they read the FreeType faces.
    cairoBold_.reset();
    cairo_.reset();
    hb_.reset();
}

// Glyph index 0 is FreeType's answer for a character the face lacks.
bool FontFace::hasGlyph(char32_t c) const {
    return face_ && FT_Get_Char_Index(face_.get(), FT_ULong(c)) != 0;
}

cairo_font_face_t* FontFace::cairoFace(bool emboldened) const {
    if (!emboldened) {
        if (!cairo_)
            cairo_.reset(cairo_ft_font_face_create_for_ft_face(face_.get(), 0));
        return cairo_.get();
    }
    if (!cairoBold_) {
        // A face of its own: cairo shares one font face per FreeType face, and the synthesis is
        // a property of that face.
        FT_Face f = nullptr;
        if (FT_New_Face(lib_, path_.c_str(), index_, &f) == 0 && f)
            boldFace_.reset(f);
        // If the second open fails, the regular face is used without synthesis: bold text then
        // looks regular, but regular text doesn't turn bold.
        FT_Face use = boldFace_ ? boldFace_.get() : face_.get();
        cairoBold_.reset(cairo_ft_font_face_create_for_ft_face(use, 0));
        if (boldFace_)
            cairo_ft_font_face_set_synthesize(cairoBold_.get(), CAIRO_FT_SYNTHESIZE_BOLD);
    }
    return cairoBold_.get();
}

// ---------------------------------------------------------------- FontContext

void FontContext::LibraryDone::operator()(FT_Library l) const {
    FT_Done_FreeType(l);
}
void FontContext::BufferDestroy::operator()(hb_buffer_t* b) const {
    hb_buffer_destroy(b);
}
void FontContext::OptionsDestroy::operator()(cairo_font_options_t* o) const {
    cairo_font_options_destroy(o);
}

FontContext::FontContext() {
    // The line-break tables belong to the whole process, so they are set up once however many
    // contexts are made.
    static std::once_flag breaks;
    std::call_once(breaks, [] { init_linebreak(); });
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0)
        lib_.reset(lib);
    buffer_.reset(hb_buffer_create());
    options_.reset(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options_.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options_.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options_.get(), CAIRO_ANTIALIAS_GRAY);
    // Without FreeType there are no entries, so every chain is empty and pick() returns null.
    if (!lib_)
        return;
    for (const std::string& folder : fontFolders())
        scan(folder);
}

// Chains point into the faces, and the faces need the library to close, so they go in that order.
FontContext::~FontContext() {
    chains_.clear();
    entries_.clear(); // the faces, before the library
}

void FontContext::scan(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    std::vector<std::string> files;
    // The error_code forms keep an unreadable folder from throwing; an error ends the walk and
    // keeps the files found so far.
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && isFontFile(it->path()))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified. Sorting fixes the entry order, which settles ties in
    // bestOf() and the order of fallback families in chain().
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        scanFile(f);
}

void FontContext::scanFile(const std::string& path) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == path)
            return; // found through two folders
    // The real count is known only once a face is open, so the loop starts with 1 and takes
    // num_faces from the first face. A collection of four faces thus gives up to four entries.
    FT_Long count = 1;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face f = nullptr;
        if (FT_New_Face(lib_.get(), path.c_str(), i, &f) != 0 || !f)
            return;
        // Closes the face at the end of each pass, also on continue; only its description is kept
        // until open() needs it.
        std::unique_ptr<std::remove_pointer_t<FT_Face>, void (*)(FT_Face)> hold(
            f, [](FT_Face x) { FT_Done_Face(x); });
        count = f->num_faces;
        if (!FT_IS_SCALABLE(f) || !f->family_name)
            continue;
        Entry e;
        e.path = path;
        e.index = int(i);
        e.family = lower(f->family_name);
        e.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        e.weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        // The OS/2 table tells finer weights than the bold flag, such as 300 or 600, so it
        // replaces the 400 or 700 guess when its value is in range.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
            if (os2->usWeightClass >= 100 && os2->usWeightClass <= 1000)
                e.weight = os2->usWeightClass;
            if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9)
                e.width = os2->usWidthClass;
        }
        entries_.push_back(std::move(e));
    }
}

int FontContext::bestOf(const std::string& family, bool bold, bool italic) const {
    int best = -1;
    int bestScore = 0;
    int wantWeight = bold ? 700 : 400;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.family != family)
            continue;
        // Lowest score wins, and the earlier entry on a tie. A wrong slant costs 2000, more than
        // any weight gap (at most 600), and each width step away from 5 costs 500. For bold
        // italic, an upright 700 scores 2000 and an italic 400 scores 300, so the italic is taken
        // and chain() marks it for synthetic bold.
        int score = std::abs(e.weight - wantWeight) + 2000 * (e.italic != italic) +
                    500 * std::abs(e.width - 5);
        if (best < 0 || score < bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

const FontFace* FontContext::open(int entry) {
    Entry& e = entries_[std::size_t(entry)];
    // A face that failed to open is kept too, so its file isn't tried again.
    if (!e.face)
        e.face = std::make_unique<FontFace>(lib_.get(), e.path, e.index);
    return e.face->ok() ? e.face.get() : nullptr;
}

const std::vector<FontChoice>& FontContext::chain(std::string_view families, bool bold,
                                                  bool italic) {
    std::string key(families);
    // The last two bytes of the key are the style, so the same list in bold and in regular gets
    // separate chains.
    key += bold ? "\x01" : "\x02";
    key += italic ? "\x01" : "\x02";
    auto it = chains_.find(key);
    if (it != chains_.end())
        return it->second;

    std::vector<std::string> names;
    auto addList = [&](std::string_view list) {
        while (!list.empty()) {
            std::size_t c = list.find(',');
            std::string name = lower(trim(list.substr(0, c)));
            if (!name.empty())
                for (std::string& g : genericFamilies(name))
                    names.push_back(std::move(g));
            if (c == std::string_view::npos)
                break;
            list.remove_prefix(c + 1);
        }
    };
    addList(families);
    std::vector<FontChoice> out;
    std::vector<int> used;
    auto add = [&](int entry) {
        // A face keeps its first place in the chain: in "WenQuanYi Micro Hei,sans-serif" the
        // generic name expands to the same family again, and that repeat is skipped. Entries are
        // marked before opening, so a broken one is tried once per chain.
        if (entry < 0 || std::find(used.begin(), used.end(), entry) != used.end())
            return false;
        used.push_back(entry);
        const FontFace* face = open(entry);
        if (!face)
            return false;
        const Entry& e = entries_[std::size_t(entry)];
        // Weights from 600 up count as bold already and aren't emboldened further.
        out.push_back({face, bold && e.weight < 600, italic && !e.italic});
        return true;
    };
    bool any = false;
    // add() must stand before the ||; the other way round, the first success would stop the
    // remaining names from being added.
    for (const std::string& n : names)
        any = add(bestOf(n, bold, italic)) || any;
    if (!any) {
        // No family of the list is installed: the default list stands in for it.
        names.clear();
        addList(DEFAULT_FONT_FAMILY);
        for (const std::string& n : names)
            add(bestOf(n, bold, italic));
    }
    // Then every other family, for the characters none of those has.
    std::vector<std::string> seen;
    for (const Entry& e : entries_) {
        if (std::find(seen.begin(), seen.end(), e.family) != seen.end())
            continue;
        seen.push_back(e.family);
        // Opens a face of each installed family, which makes the first chain costly; later chains
        // reuse faces already open.
        add(bestOf(e.family, bold, italic));
    }
    // References to map elements survive later insertions, so callers may hold the returned chain
    // while others are built.
    return chains_.emplace(std::move(key), std::move(out)).first->second;
}

const FontChoice* FontContext::pick(const std::vector<FontChoice>& chain, char32_t c) {
    if (chain.empty())
        return nullptr;
    for (const FontChoice& f : chain)
        if (f.face->hasGlyph(c))
            return &f;
    // No face has the character, so the preferred one is given and text always has a face to draw
    // with.
    return &chain.front();
}

// ---------------------------------------------------------------- the shared context

namespace {
std::unique_ptr<FontContext> makeContext(bool warm) {
    auto ctx = std::make_unique<FontContext>();
    if (warm) {
        // Opens the default faces and reads the tables shaping needs.
        const auto& chain = ctx->chain(DEFAULT_FONT_FAMILY, false, false);
        std::string_view sample = "登陆注册 Varnok 0123456789";
        // The index has no step of its own here because next() moves it past each character. The
        // lookups make the faces load their character maps.
        for (std::size_t i = 0; i < sample.size();)
            FontContext::pick(chain, utf8::next(sample, i));
        if (!chain.empty()) {
            hb_buffer_t* buf = ctx->buffer();
            hb_buffer_reset(buf);
            hb_buffer_add_utf8(buf, sample.data(), int(sample.size()), 0, int(sample.size()));
            hb_buffer_guess_segment_properties(buf);
            hb_shape(chain.front().face->hbFont(), buf, nullptr, 0);
        }
    }
    return ctx;
}

std::mutex g_mutex;
// Valid only between the start of the preparation and its hand-over. If nobody takes the result,
// the future's destructor waits for the thread at exit.
std::future<std::unique_ptr<FontContext>> g_preparing;
std::unique_ptr<FontContext> g_fonts; // for the life of the process
} // namespace

void prepareFontsInBackground() {
#ifdef __EMSCRIPTEN__
    return; // the browser build has no threads: the context is made at its first use
#endif
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fonts || g_preparing.valid())
        return;
    // The explicit async policy matters: the default one may defer the work to get(), and nothing
    // would overlap.
    g_preparing = std::async(std::launch::async, [] { return makeContext(true); });
}

FontContext& sharedFontContext() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_fonts) {
        // get() waits with the mutex held, so a second caller blocks until the context is in
        // place. It also empties the future, and an exception from the thread is rethrown here.
        if (g_preparing.valid())
            g_fonts = g_preparing.get();
        else
            g_fonts = makeContext(false);
    }
    return *g_fonts;
}

} // namespace engine
