#pragma once
// The skin library: our own XML file of named symbols (see FORMAT.md next to this file). A symbol
// is a vector clip (frames of shapes, images, text fields and named child instances), a bitmap
// (PNG) or a sound (MP3). Loading checks the whole file - every shape, every reference between
// symbols - and registers the symbols in a class space, where code creates instances by name.
#include "engine/core/Geometry.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Clip.h"
#include "engine/loader/SoundBytes.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::skin {

// A malformed library: the message names the file, the line and the symbol.
class SkinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SymbolKind { Clip, Bitmap, Sound };

struct SymbolData; // parsed form, internal

class SkinLibrary : public std::enable_shared_from_this<SkinLibrary> {
public:
    // Whether the bytes are a skin library (an XML document whose root is <skin>), by a look at
    // their start.
    static bool looksLikeLibrary(std::string_view bytes);
    // Parses and checks a whole library. Throws SkinError.
    static std::shared_ptr<SkinLibrary> parse(std::string_view bytes, const std::string& fileName);
    ~SkinLibrary();

    const std::string& name() const { return name_; }
    const std::string& fileName() const { return file_; }
    // The library as a display object (a container named after the library, with no children).
    std::shared_ptr<DisplayContainer> root();

    std::vector<std::string> symbolNames() const; // in file order
    bool has(const std::string& symbol) const;
    std::optional<SymbolKind> kind(const std::string& symbol) const;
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
    struct Private;
    std::shared_ptr<DisplayObject> createChild(const std::string& symbol) const;
    std::shared_ptr<BitmapData> pixels(const SymbolData& s) const;

    std::string name_, file_;
    std::vector<std::string> order_;
    std::map<std::string, std::shared_ptr<SymbolData>> symbols_;
    std::shared_ptr<DisplayContainer> root_;
};

// Every symbol of every loaded library, by name: the application's class space.
class ClassSpace {
public:
    static ClassSpace& application();

    // Registers every symbol of the library; a name already defined keeps its first definition.
    void add(const std::shared_ptr<SkinLibrary>& library);
    void clear();

    struct Definition {
        SymbolKind kind;
        std::shared_ptr<const SkinLibrary> library;
    };
    std::optional<Definition> getDefinition(const std::string& name) const;
    bool hasDefinition(const std::string& name) const { return getDefinition(name).has_value(); }

    std::shared_ptr<Clip> createClip(const std::string& name) const;
    std::shared_ptr<BitmapData> createBitmapData(const std::string& name) const;
    std::shared_ptr<SoundBytes> createSound(const std::string& name) const;
    std::optional<Rectangle> scale9Grid(const std::string& name) const;

private:
    std::map<std::string, Definition> defs_;
    std::vector<std::shared_ptr<SkinLibrary>> libraries_;
};

} // namespace engine::skin
