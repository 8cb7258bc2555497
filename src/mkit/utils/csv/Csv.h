#pragma once
// A comma-separated table: a header (field names) and records (lists of texts).
//
// csvDecode() is what the static tables use: split at the record delimiter, glue back records
// whose enclosure tokens are unbalanced, drop blank records, split fields the same way, trim and
// unquote them, then take the header from the first record. The second record list, `data`, is
// filled only when the reader fetches a file itself, and serves the record operations.
#include "engine/loader/Fetcher.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mkit {

class Csv {
public:
    using Record = std::vector<std::string>;

    Csv() = default;
    // Fetches the file as text itself and decodes it into `data` when it has arrived.
    explicit Csv(const std::string& request);

    std::string fieldSeperator = ",";
    std::string fieldEnclosureToken = "\"";
    std::string recordsetDelimiter = "\r";
    bool embededHeader = true;
    bool headerOverwrite = false;

    const std::vector<std::string>& header() const { return header_; }
    // Takes effect only with headerOverwrite, or without an embedded header while the header is
    // still empty.
    void setHeader(std::vector<std::string> h);
    bool headerHasValues() const { return !header_.empty(); }
    bool dataHasValues() const { return !data.empty(); }

    std::vector<Record> arr;  // records of the last csvDecode (header removed)
    std::vector<Record> data; // records of the self-fetch path and the record operations
    std::string dataText;     // the fetched text, and the text encode() produced

    const std::vector<Record>& csvDecode(const std::string& text);
    void decode();

    const Record* getRecordSet(std::size_t index) const;
    void addRecordSet(Record r, std::optional<std::size_t> index = {});
    bool deleteRecordSet(long startIndex, long count = 1);
    std::vector<Record> search(const std::string& needle, bool removeDuplicates = true) const;
    std::vector<Record> search(const std::vector<std::string>& needles,
                               bool removeDuplicates = true) const;
    void sort(const std::variant<std::string, std::size_t>& fieldNameOrIndex = std::size_t(0),
              const std::string& sequence = "ASC");
    std::string encode();
    std::string dump() const;

private:
    std::vector<Record> decodeText(const std::string& text);
    std::vector<std::string> header_;
    std::shared_ptr<engine::FetchHandle> fetch_;
};

} // namespace mkit
