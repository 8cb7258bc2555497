/*
 * Turns delimited text into records of trimmed, unquoted fields and joins records back into text.
 * csvDecode() and decode() both run decodeText(), but the first stores its result in arr and the
 * second in data, which the fetching constructor fills when the text arrives. Lookup, editing,
 * sorting and encode() work on data and leave arr alone. Both paths share one header, so a header
 * taken by one decode stays in force for the next.
 */
#include "mkit/utils/csv/Csv.h"

#include "engine/loader/Decode.h"
#include "mkit/utils/StringUtils.h"
#include "mkit/utils/debug/CT.h"

#include <algorithm>
#include <optional>

namespace mkit {

Csv::Csv(const std::string& request) {
    engine::FetchHandlers h;
    h.done = [this](std::string bytes) {
        dataText = engine::decodeText(std::move(bytes));
        decode();
    };
    h.error = [request](const std::string& e) { CT::trace("加载" + request + "出错!:" + e); };
    fetch_ = engine::Fetcher::fetch(request, std::move(h));
}

// With the default flags (embedded header, no overwrite) the call is ignored without notice.
void Csv::setHeader(std::vector<std::string> h) {
    if (headerOverwrite || (!embededHeader && header_.empty()))
        header_ = std::move(h);
}

std::vector<Csv::Record> Csv::decodeText(const std::string& text) {
    // Records: a piece after an odd number of enclosure tokens continues the record before it.
    std::vector<std::string> lines;
    int tokens = 0;
    for (auto& piece : StringUtils::split(text, recordsetDelimiter)) {
        if (tokens % 2 == 0 || lines.empty())
            lines.push_back(piece);
        else
            lines.back() += piece;
        tokens += StringUtils::count(piece, fieldEnclosureToken);
    }
    std::vector<Record> records;
    for (auto& line : lines) {
        if (StringUtils::trim(line).empty())
            continue;
        Record fields;
        int n = 0;
        // For the line a,"1,2",b the count is 1 after the piece "1, so the piece 2" is glued back
        // with its separator and three fields result, not four.
        for (auto& piece : StringUtils::split(line, fieldSeperator)) {
            if (n % 2 == 0 || fields.empty())
                fields.push_back(StringUtils::trim(piece));
            else
                fields.back() += fieldSeperator + piece;
            n += StringUtils::count(piece, fieldEnclosureToken);
        }
        for (auto& f : fields) {
            // The size check keeps a lone quote from passing as both ends. The field "say ""hi"""
            // becomes say "hi".
            if (f.size() >= 2 && f.front() == '"' && f.back() == '"')
                f = StringUtils::replaceAll(f.substr(1, f.size() - 2), "\"\"", "\"");
        }
        records.push_back(std::move(fields));
    }
    // The first record is removed whenever embededHeader is set, but it becomes the header only if
    // none is held yet and headerOverwrite is off.
    if (embededHeader && !records.empty()) {
        if (!headerOverwrite && !headerHasValues())
            header_ = records.front();
        records.erase(records.begin());
    }
    return records;
}

// The result refers to arr itself, so the next call overwrites it; copy the records to keep them.
const std::vector<Csv::Record>& Csv::csvDecode(const std::string& text) {
    arr = decodeText(text);
    return arr;
}

// Replaces data as a whole, so edits made to the records since the last decode are lost.
void Csv::decode() {
    data = decodeText(dataText);
}

// The pointer leads into data: adding, deleting, sorting or encoding records can make it stale.
const Csv::Record* Csv::getRecordSet(std::size_t index) const {
    if (data.empty() || index >= data.size())
        return nullptr;
    return &data[index];
}

// Inserts before the record at index; without an index, or with one at or past the end, the record
// is appended.
void Csv::addRecordSet(Record r, std::optional<std::size_t> index) {
    if (!index || *index >= data.size())
        data.push_back(std::move(r));
    else
        data.insert(data.begin() + static_cast<long>(*index), std::move(r));
}

// A negative start counts from the end and a range past the end is cut short: with 5 records,
// start -2 and count 10 remove records 3 and 4. False means nothing was removed.
bool Csv::deleteRecordSet(long start, long count) {
    long len = static_cast<long>(data.size());
    if (data.empty() || start >= len || count <= 0)
        return false;
    if (start < 0)
        start = std::max(0L, len + start);
    long end = std::min(len, start + count);
    data.erase(data.begin() + start, data.begin() + end);
    return true;
}

std::vector<Csv::Record> Csv::search(const std::string& needle, bool removeDuplicates) const {
    return search(std::vector<std::string>{needle}, removeDuplicates);
}

// A needle must equal a whole field. A record is noted once for each needle it holds, so
// duplicates are repeated indexes, not records with equal contents: needles a and b on record 0
// holding both give 0, 0, reduced to 0.
std::vector<Csv::Record> Csv::search(const std::vector<std::string>& needles,
                                     bool removeDuplicates) const {
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < data.size(); ++i)
        for (auto& n : needles)
            if (std::find(data[i].begin(), data[i].end(), n) != data[i].end())
                hits.push_back(i);
    if (removeDuplicates && hits.size() >= 2) {
        std::vector<std::size_t> unique;
        for (auto i : hits)
            if (std::find(unique.begin(), unique.end(), i) == unique.end())
                unique.push_back(i);
        hits = std::move(unique);
    }
    std::vector<Record> out;
    for (auto i : hits)
        out.push_back(data[i]);
    return out;
}

// A text is looked up as a column name first and read as an index only if the header lacks it.
// Fields compare as text, so "10" sorts before "9".
void Csv::sort(const std::variant<std::string, std::size_t>& field, const std::string& sequence) {
    std::size_t col = 0;
    if (auto* name = std::get_if<std::string>(&field)) {
        auto it = std::find(header_.begin(), header_.end(), *name);
        if (it != header_.end()) {
            col = static_cast<std::size_t>(it - header_.begin());
        } else {
            try {
                col = std::stoul(*name);
            } catch (const std::exception&) {
                return; // neither a column name nor an index
            }
        }
    } else {
        col = std::get<std::size_t>(field);
    }
    // Any sequence other than exactly "ASC" sorts descending.
    bool asc = sequence == "ASC";
    // Records without the column go last either way.
    std::stable_sort(data.begin(), data.end(), [&](const Record& a, const Record& b) {
        bool ha = col < a.size(), hb = col < b.size();
        if (ha != hb)
            return ha;
        if (!ha)
            return false;
        return asc ? a[col] < b[col] : b[col] < a[col];
    });
}

// Empties data and leaves the text in dataText, from which decode() can refill it. With neither
// header nor records, the earlier dataText is returned unchanged.
std::string Csv::encode() {
    if (headerHasValues()) {
        // The header goes out as the first record, so the flag must be on for a later decode() to
        // take it off again.
        embededHeader = true;
        data.insert(data.begin(), header_);
    }
    if (data.empty())
        return dataText;
    std::string out;
    for (auto& r : data) {
        for (std::size_t j = 0; j < r.size(); ++j) {
            if (j)
                out += fieldSeperator;
            out += r[j];
        }
        out += recordsetDelimiter;
    }
    data.clear();
    dataText = out;
    return out;
}

std::string Csv::dump() const {
    std::string out = "data:Array -> [\r";
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += "\t[" + std::to_string(i) + "]:Array -> [\r";
        for (std::size_t j = 0; j < data[i].size(); ++j)
            out += "\t\t[" + std::to_string(j) + "]:String -> " + data[i][j] + "\r";
        out += "\t]\r";
    }
    out += "]\r";
    return out;
}

} // namespace mkit
