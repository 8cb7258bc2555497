/*
 * Merges the XML sources of one folder under a single root and swaps the src of each bitmap and
 * sound for the file's bytes. A fault does not stop the run: the symbol or source concerned is
 * left out, a problem is noted and packing goes on; a folder that cannot be listed ends it early.
 * The finished text then goes through readSkin, so faults that show only across sources, such as a
 * reference to a missing symbol, join the same list.
 */
#include "engine/skin/SkinPacker.h"

#include "engine/skin/Base64.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine::skin {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps PNG and MP3 bytes unchanged on every platform. On false, out keeps its old
// content; an empty file counts as read.
bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream os;
    os << in.rdbuf();
    out = os.str();
    return true;
}

// Base64 in lines of 100 characters, indented like the element's content.
std::string wrapped(const std::string& b64) {
    // 250 characters give lines of 100, 100 and 50. As 100 is a multiple of 4, no base64 group is
    // split between lines.
    std::string out;
    for (std::size_t i = 0; i < b64.size(); i += 100)
        out += "\n    " + b64.substr(i, 100);
    return out + "\n  ";
}

// A file named by src stays inside the source folder: no absolute paths, no way up.
bool insideFolder(const std::string& src) {
    fs::path p(src);
    if (src.empty() || p.is_absolute())
        return false;
    // Whole path parts are compared, without a look at the disk: "img/../a.png" is refused
    // although it would end inside the folder, while "a..b.png" passes.
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

} // namespace

PackedSkin packSkin(const fs::path& dir, const std::string& libraryName) {
    PackedSkin out;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".xml")
            files.push_back(e.path());
    if (ec) {
        out.problems.push_back(dir.string() + ": cannot list the folder (" + ec.message() + ")");
        return out;
    }
    // A directory is listed in no particular order; sorting is what makes the output repeatable.
    std::sort(files.begin(), files.end());
    std::ostringstream os;
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- Packed from assets-src/skin by skinpack: edit the sources there and rebuild the\n"
          "     target skin_pack; the packed file is never edited by hand. -->\n"
          "<skin version=\"1\" name=\""
       << libraryName << "\">\n";
    for (auto& file : files) {
        std::string bytes;
        std::string fileName = file.filename().string();
        if (!readFile(file, bytes)) {
            out.problems.push_back(fileName + ": cannot be read");
            continue;
        }
        // Comments are dropped by pugixml's default parsing, so they are asked for here to reach
        // the packed file.
        pugi::xml_document doc;
        auto res =
            doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments);
        if (!res) {
            out.problems.push_back(fileName + ": not well-formed XML (" + res.description() + ")");
            continue;
        }
        auto root = doc.document_element();
        if (std::string(root.name()) != "skin") {
            out.problems.push_back(fileName + ": the root element must be <skin>");
            continue;
        }
        os << "\n  <!-- " << fileName << " -->\n";
        for (auto node : root.children()) {
            if (node.type() == pugi::node_element) {
                std::string tag = node.name();
                auto src = node.attribute("src");
                if ((tag == "bitmap" || tag == "sound") && src) {
                    std::string name = node.attribute("name").value();
                    std::string data;
                    if (!insideFolder(src.value())) {
                        out.problems.push_back(fileName + ", symbol " + name + ": src \"" +
                                               src.value() +
                                               "\" must name a file inside the source folder");
                        continue;
                    }
                    if (!readFile(dir / src.value(), data)) {
                        out.problems.push_back(fileName + ", symbol " + name +
                                               ": names the missing file \"" + src.value() + "\"");
                        continue;
                    }
                    // The packed element carries its content as text, so src has to go; readSymbol
                    // decodes that text and never looks at src.
                    node.remove_attribute("src");
                    node.text().set(wrapped(encodeBase64(data)).c_str());
                }
            }
            if (node.type() != pugi::node_element && node.type() != pugi::node_comment)
                continue;
            std::ostringstream part;
            node.print(part, "  ", pugi::format_indent | pugi::format_no_escapes,
                       pugi::encoding_utf8, 1);
            os << part.str();
        }
    }
    os << "</skin>\n";
    out.text = os.str();
    try {
        // The count covers symbols that passed every check. Problems found here give lines of the
        // packed text, not of the source files.
        SkinDocument check = readSkin(out.text, libraryName + ".skin");
        out.symbols = static_cast<int>(check.symbols.size());
        for (auto& p : check.problems)
            out.problems.push_back(p.text());
    } catch (const SkinError& e) {
        out.problems.push_back(e.what());
    }
    return out;
}

} // namespace engine::skin
