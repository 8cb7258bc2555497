#pragma once
// The skin library: our own XML file of named symbols (see FORMAT.md next to this file). A symbol
// is a vector clip (frames of shapes, images, text fields and named child instances), a bitmap
// (PNG) or a sound (MP3). The reader (SkinReader) checks the whole file - every shape, every
// reference between symbols; the builder (SkinBuilder) makes display objects of the symbols; the
// class space (ClassSpace) is where code creates instances by name.
#include "engine/core/Geometry.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Clip.h"
#include "engine/loader/SoundBytes.h"
#include "engine/skin/ClassSpace.h"
#include "engine/skin/SkinReader.h"
#include "engine/skin/SymbolData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::skin {

class SkinLibrary : public std::enable_shared_from_this<SkinLibrary> {
public:
    // Whether the bytes are a skin library (an XML document whose root is <skin>), by a look at
    // their start.
    static bool looksLikeLibrary(std::string_view bytes);
    // Reads a whole library and accepts it only without a fault: throws SkinError naming the
    // first one.
    static std::shared_ptr<SkinLibrary> parse(std::string_view bytes, const std::string& fileName);
    // Reads a whole library and keeps every symbol without a fault; the faults of the others are
    // added to problems. Throws SkinError only when the bytes are no library at all.
    static std::shared_ptr<SkinLibrary> load(std::string_view bytes, const std::string& fileName,
                                             std::vector<SkinProblem>& problems);
    ~SkinLibrary();

    const std::string& name() const { return name_; }
    const std::string& fileName() const { return file_; }
    // The library as a display object (a container named after the library, with no children).
    std::shared_ptr<DisplayContainer> root();

    std::vector<std::string> symbolNames() const; // in file order
    bool has(const std::string& symbol) const;
    std::optional<SymbolKind> kind(const std::string& symbol) const;
    // The parsed form of a symbol (for tools and checks), or none.
    std::shared_ptr<const SymbolData> data(const std::string& symbol) const;
    // The named children a clip symbol places in any of its frames (the parts code binds), each
    // name once, in order of first appearance.
    std::vector<const ChildData*> parts(const std::string& symbol) const;
    // A new instance; none when the name is not a symbol of that kind.
    std::shared_ptr<Clip> createClip(const std::string& symbol) const;
    std::shared_ptr<BitmapData> createBitmapData(const std::string& symbol) const;
    std::shared_ptr<SoundBytes> createSound(const std::string& symbol) const;
    // The nine-slice grid of a clip symbol, in its own coordinates.
    std::optional<Rectangle> scale9Grid(const std::string& symbol) const;

    // Only the library's own loader makes libraries (the key is private to it).
    struct Key {
    private:
        friend class SkinLibrary;
        Key() = default;
    };
    explicit SkinLibrary(Key);

private:
    std::shared_ptr<DisplayObject> createChild(const std::string& symbol) const;

    std::string name_, file_;
    std::vector<std::string> order_;
    std::map<std::string, std::shared_ptr<SymbolData>> symbols_;
    std::shared_ptr<DisplayContainer> root_;
};

} // namespace engine::skin
