#pragma once
// The fonts every text field lays out with: one set per process, used on the loop's thread.
//
// The font files of the font folders are listed once (FreeType reads each face's family and
// style); a face is opened when a text first needs it, with a HarfBuzz font for shaping and cairo
// faces for drawing. A family list ("WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif") gives each
// character the first face of the list that has it, then any other installed face that has it
// (so a glyph missing from the chosen families still shows). Bold and italic take the family's
// bold and italic faces; where a family has none they are synthesised (emboldened outlines, a
// slanted font matrix). No font configuration service is needed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct hb_buffer_t hb_buffer_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace engine {

// The folders searched (with their sub-folders) for font files, in order: those of the
// environment variable VARNOK_FONT_PATH (folders joined by ':'), then the user's and the system's
// font folders.
std::vector<std::string> fontFolders();

// One face of a font file, opened.
class FontFace {
public:
    FontFace(FT_Library lib, const std::string& path, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool ok() const { return face_ && hb_; }
    // Unscaled: positions and advances in font units.
    hb_font_t* hbFont() const { return hb_.get(); }
    double unitsPerEm() const { return upem_; }
    bool hasGlyph(char32_t c) const;
    // Per pixel of font size: multiply by the size.
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    double underlinePosition() const { return underlinePos_; } // below the baseline: positive
    double underlineThickness() const { return underlineThickness_; }
    // The face cairo draws with; `emboldened` draws synthetic bold.
    cairo_font_face_t* cairoFace(bool emboldened) const;

private:
    struct FaceDone {
        void operator()(FT_Face f) const;
    };
    struct HbDestroy {
        void operator()(hb_font_t* f) const;
    };
    struct CairoFaceDestroy {
        void operator()(cairo_font_face_t* f) const;
    };
    std::string path_;
    int index_;
    FT_Library lib_;
    std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone> face_;
    std::unique_ptr<hb_font_t, HbDestroy> hb_;
    mutable std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone> boldFace_;
    mutable std::unique_ptr<cairo_font_face_t, CairoFaceDestroy> cairo_, cairoBold_;
    double upem_ = 1000;
    double ascent_ = 0.8, descent_ = 0.2, underlinePos_ = 0.1, underlineThickness_ = 0.05;
};

// A face chosen for a style: what it lacks of the style is synthesised.
struct FontChoice {
    const FontFace* face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
};

class FontContext {
public:
    FontContext();
    ~FontContext();
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

    // The faces for a family list and a style, in order of preference: the list's families
    // (generic names such as sans-serif included), then every other installed family. Never
    // empty while any font is installed; entries stay valid for the life of the context.
    const std::vector<FontChoice>& chain(std::string_view families, bool bold, bool italic);
    // The first face of the chain that has `c`, else the chain's first face.
    static const FontChoice* pick(const std::vector<FontChoice>& chain, char32_t c);

    // Drawing options of every text: metrics not hinted, slight hinting, grey antialiasing.
    const cairo_font_options_t* drawOptions() const { return options_.get(); }
    // One shaping buffer, reused.
    hb_buffer_t* buffer() const { return buffer_.get(); }
    // How many face files were found.
    std::size_t installedFaces() const { return entries_.size(); }

private:
    struct Entry {
        std::string path;
        int index = 0;
        std::string family; // lower case
        int weight = 400, width = 5;
        bool italic = false;
        std::unique_ptr<FontFace> face; // opened when first chosen
    };
    struct LibraryDone {
        void operator()(FT_Library l) const;
    };
    struct BufferDestroy {
        void operator()(hb_buffer_t* b) const;
    };
    struct OptionsDestroy {
        void operator()(cairo_font_options_t* o) const;
    };
    void scan(const std::string& folder);
    void scanFile(const std::string& path);
    // The best face of a family for a style; -1 when the family is not installed.
    int bestOf(const std::string& family, bool bold, bool italic) const;
    const FontFace* open(int entry);

    std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone> lib_;
    std::unique_ptr<hb_buffer_t, BufferDestroy> buffer_;
    std::unique_ptr<cairo_font_options_t, OptionsDestroy> options_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::vector<FontChoice>> chains_;
};

// The context of the process (made on first use, or taken from prepareFontsInBackground).
FontContext& sharedFontContext();

// Makes the shared context on a thread of its own and lays out a line of CJK text with it, so
// that listing the font files and opening the default faces overlaps the start-up's file loading
// instead of stalling the first frame that shows text. sharedFontContext() waits for it if it is
// still running; the context is used by the loop's thread only after that. Calling it again, or
// after the context exists, does nothing.
void prepareFontsInBackground();
} // namespace engine
