#pragma once
// The two rule tables the client ships too (level_static_table.csv, point_static_table.csv), read
// from the same files so that both sides level up and spend points alike.
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace server {

class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one point of a kind (or one level-up) adds.
struct PointRow {
    int ad = 0;
    int ap = 0;
    int def = 0;
    int dex = 0;
    int hp = 0;
};

class StaticTables {
public:
    // Reads both files from the folder; throws TableError naming the file and the fault.
    static StaticTables load(const std::filesystem::path& dir);

    // Experience needed to leave `level`; 0 when the table has no row for it (the level cap).
    int expToLeave(int level) const;
    int levelCap() const;
    // Row "ad", "ap", "def", "dex" or "levelup"; throws for another kind.
    const PointRow& point(const std::string& kind) const;

    // Parses the text of a table: a header line, a description line, then rows. Lines end in CR LF
    // (or a lone CR); a leading byte-order mark is skipped. Returns key -> (column -> value).
    static std::map<std::string, std::map<std::string, std::string>>
    parse(const std::string& text, const std::string& fileName);

private:
    std::map<int, int> levels_;
    std::map<std::string, PointRow> points_;
};

} // namespace server
