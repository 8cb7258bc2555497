/*
 * Holds the symbols of one skin document and makes new objects from them. load() reads the
 * document and fills the name index; the create methods look a symbol up, check its kind and leave
 * clips and pixels to the builder. Nested clips come about step by step: a clip's factory calls
 * back into createChild(), which may call createClip() again. An unknown name gives null or none
 * throughout.
 */
#include "engine/skin/SkinLibrary.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Sprite.h"
#include "engine/loader/Decode.h"
#include "engine/skin/SkinBuilder.h"

#include <cctype>
#include <set>

namespace engine::skin {

// Instances must be owned by a shared_ptr, as load() arranges with make_shared, because
// createClip() calls shared_from_this().
SkinLibrary::SkinLibrary(Key) {}
SkinLibrary::~SkinLibrary() = default;

// Looks only at the start of the text, without parsing it, so a true result does not mean that the
// document will load without problems.
bool SkinLibrary::looksLikeLibrary(std::string_view b) {
    if (hasUtf8Bom(b))
        b.remove_prefix(3);
    std::size_t i = 0;
    // Skip the XML declaration, comments and blanks before the root.
    for (;;) {
        while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i])))
            ++i;
        // i never passes the end of b, so substr() cannot throw; at the very end it gives an empty
        // view and the loop stops.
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
    // The character after the name must end it: "<skin>" and "<skin/>" match, "<skins>" does not,
    // nor does text that stops right after "<skin".
    return b.substr(i, 5) == "<skin" && i + 5 < b.size() &&
           (std::isspace(static_cast<unsigned char>(b[i + 5])) || b[i + 5] == '>' ||
            b[i + 5] == '/');
}

// Tolerant loading: problems are appended to the caller's list, and a library is returned even
// when there are some.
std::shared_ptr<SkinLibrary> SkinLibrary::load(std::string_view bytes, const std::string& file,
                                               std::vector<SkinProblem>& problems) {
    SkinDocument doc = readSkin(bytes, file);
    auto lib = std::make_shared<SkinLibrary>(Key{});
    lib->file_ = file;
    lib->name_ = doc.name;
    for (auto& s : doc.symbols) {
        // order_ keeps the document's order for symbolNames(), while symbols_ serves the lookups
        // by name.
        lib->order_.push_back(s->name);
        lib->symbols_[s->name] = s;
    }
    problems.insert(problems.end(), doc.problems.begin(), doc.problems.end());
    return lib;
}

// The strict form of load(): a single problem discards the library and throws, with the text of
// the first one only.
std::shared_ptr<SkinLibrary> SkinLibrary::parse(std::string_view bytes, const std::string& file) {
    std::vector<SkinProblem> problems;
    auto lib = load(bytes, file, problems);
    if (!problems.empty())
        throw SkinError(problems.front().text());
    return lib;
}

std::shared_ptr<const SymbolData> SkinLibrary::data(const std::string& s) const {
    auto it = symbols_.find(s);
    return it == symbols_.end() ? nullptr : it->second;
}

// The pointers lead into the symbol's own data, so they are valid only while that data lives; the
// caller must not keep them beyond the library.
std::vector<const ChildData*> SkinLibrary::parts(const std::string& symbol) const {
    std::vector<const ChildData*> out;
    auto s = data(symbol);
    if (!s)
        return out;
    std::set<std::string> seen;
    // The first child with a name wins: if "icon" stands in frames 1 and 3, the one from frame 1
    // is returned. Unnamed children are left out.
    for (auto& f : s->frames)
        for (auto& ch : f.children)
            if (!ch.name.empty() && seen.insert(ch.name).second)
                out.push_back(&ch);
    return out;
}

// Made on the first call and kept, so later calls return the same container with whatever was
// added to it.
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

std::shared_ptr<BitmapData> SkinLibrary::createBitmapData(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end() || it->second->kind != SymbolKind::Bitmap)
        return nullptr;
    return buildPixels(*it->second);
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
    // Each instance gets its own copy of the pixels, so changing one leaves the symbol and its
    // other instances as they were.
    if (it->second->kind == SymbolKind::Bitmap)
        return make<Bitmap>(buildPixels(*it->second));
    // A sound symbol also ends up here and gives null, since createClip() accepts clips only.
    return createClip(symbol);
}

std::shared_ptr<Clip> SkinLibrary::createClip(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end() || it->second->kind != SymbolKind::Clip)
        return nullptr;
    // Children are made through the library while it lives; a clip kept longer makes none.
    std::weak_ptr<const SkinLibrary> weak = shared_from_this();
    return buildClip(it->second, [weak](const std::string& ref) -> std::shared_ptr<DisplayObject> {
        // The locked pointer keeps the library alive until createChild() returns, even if its last
        // other owner lets go meanwhile.
        auto lib = weak.lock();
        return lib ? lib->createChild(ref) : nullptr;
    });
}

} // namespace engine::skin
