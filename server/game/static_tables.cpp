/*
 * Turns the two CSV rule tables into checked in-memory maps and answers look-ups from them. load()
 * reads each file whole and hands its text to parse(), which keys every row by its first field and
 * every cell by its header name; load() then converts the cells it needs with toInt(). A required
 * row or cell that is missing or is no whole number throws TableError, so load() returns a
 * complete object or none. The look-ups build on that and change nothing.
 */
#include "game/static_tables.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace server {

namespace {

// A last line without an ending still counts, and a final ending adds no empty line: "a\r\nb" and
// "a\r\nb\r\n" both give two lines. Blank lines in between are kept as empty strings.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            lines.push_back(cur);
            cur.clear();
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

// Empty cells are kept so that positions still match the header: "1,,5" gives three fields. There
// is at least one field even for an empty line, and quotes have no special meaning.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The number must take up the whole string: "12" and "-3" pass, while "", "+5", "12a" and values
// outside int throw. `where` only serves the message.
int toInt(const std::string& s, const std::string& where) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        throw TableError(where + ": \"" + s + "\" is not a whole number");
    return v;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the CRs that parse() splits on; text mode on Windows would drop them.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TableError("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

std::map<std::string, std::map<std::string, std::string>>
StaticTables::parse(const std::string& rawText, const std::string& fileName) {
    std::string text = rawText;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (text.find('\n') != std::string::npos && text.find('\r') == std::string::npos)
        throw TableError(fileName + ": lines must end in CR LF");
    auto lines = splitLines(text);
    if (lines.size() < 2)
        throw TableError(fileName + ": missing header or description line");
    auto header = splitFields(lines[0]);
    std::map<std::string, std::map<std::string, std::string>> rows;
    // Data starts at index 2, after the header and description lines. A short row simply lacks its
    // last columns, cells beyond the header are ignored, and a repeated key overwrites the earlier
    // cells.
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        auto fields = splitFields(lines[i]);
        auto& row = rows[fields[0]];
        for (size_t j = 0; j < header.size() && j < fields.size(); ++j)
            row[header[j]] = fields[j];
    }
    return rows;
}

StaticTables StaticTables::load(const std::filesystem::path& dir) {
    StaticTables t;
    const std::string levelName = "level_static_table.csv";
    for (auto& [key, row] : parse(readFile(dir / levelName), levelName)) {
        auto it = row.find("exp");
        if (it == row.end())
            throw TableError(levelName + ": row " + key + " has no exp");
        int level = toInt(key, levelName + " level");
        int need = toInt(it->second, levelName + " row " + key);
        if (level < 1 || need <= 0)
            throw TableError(levelName + ": row " + key + " must have a level >= 1 and exp > 0");
        t.levels_[level] = need;
    }
    if (t.levels_.empty() || t.levels_.begin()->first != 1)
        throw TableError(levelName + ": the table must start at level 1");
    // The map runs in ascending order, so one counter finds a gap: levels 1, 2, 4 fail at 4, where
    // 3 is expected.
    int expect = 1;
    for (auto& [level, need] : t.levels_) {
        if (level != expect++)
            throw TableError(levelName + ": levels must follow one another");
        (void)need;
    }

    const std::string pointName = "point_static_table.csv";
    auto rows = parse(readFile(dir / pointName), pointName);
    for (const char* kind : {"ad", "ap", "def", "dex", "levelup"}) {
        auto it = rows.find(kind);
        if (it == rows.end())
            throw TableError(pointName + ": row " + kind + " is missing");
        auto col = [&](const char* name) {
            auto c = it->second.find(name);
            if (c == it->second.end())
                throw TableError(pointName + ": row " + kind + " has no column " + name);
            return toInt(c->second, pointName + " row " + kind);
        };
        t.points_[kind] = PointRow{col("ad"), col("ap"), col("def"), col("dex"), col("hp")};
    }
    return t;
}

int StaticTables::expToLeave(int level) const {
    auto it = levels_.find(level);
    return it == levels_.end() ? 0 : it->second;
}

// One past the last row: with rows 1 to 9 a player can still leave level 9, so the cap is 10,
// where expToLeave() gives 0.
int StaticTables::levelCap() const {
    return levels_.empty() ? 1 : levels_.rbegin()->first + 1;
}

const PointRow& StaticTables::point(const std::string& kind) const {
    auto it = points_.find(kind);
    if (it == points_.end())
        throw TableError("no point row " + kind);
    return it->second;
}

} // namespace server
