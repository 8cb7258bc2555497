#pragma once
// The packer of the skin library: the readable sources of a skin (one XML file per area, whose
// bitmaps and sounds name their files with src="...") become the one self-contained library file
// the game loads, with every file's bytes inlined as base64. The same sources give the same
// bytes, so the packed file can be committed and checked against its sources.
#include "engine/skin/SkinReader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine::skin {

struct PackedSkin {
    std::string text;                  // the library file
    std::vector<std::string> problems; // faults of the sources or of the packed library
    int symbols = 0;
};

// Packs every *.xml of the folder (in name order) into one library of the given name.
PackedSkin packSkin(const std::filesystem::path& sourceDir, const std::string& libraryName);

} // namespace engine::skin
