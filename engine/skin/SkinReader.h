#pragma once
// The reader of skin libraries: XML text to checked symbol data. A symbol with a fault (a missing
// bitmap or symbol, a duplicate name, a malformed grid, a bad shape...) is reported with its name
// and line and left out; the reader goes on with the rest. Only a document that is no library at
// all (not well-formed XML, another root, another format version) stops it.
#include "engine/skin/SymbolData.h"

#include <memory>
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

// One fault of one symbol (symbol empty for faults of the document itself).
struct SkinProblem {
    std::string file;
    int line = 0;
    std::string symbol;
    std::string message;
    // "FILE line N, symbol S: MESSAGE"
    std::string text() const;
};

struct SkinDocument {
    std::string name; // the library's name (the root's name attribute, else the file name)
    std::vector<std::shared_ptr<SymbolData>>
        symbols;                       // those that passed every check, in file order
    std::vector<SkinProblem> problems; // by line
};

// Reads a whole library. Throws SkinError only when the document is no skin library at all.
SkinDocument readSkin(std::string_view bytes, const std::string& fileName);

} // namespace engine::skin
