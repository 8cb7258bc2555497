// server/README.md's list of endpoints is the route table's: the same paths in the same order,
// each with a request of members exactly where its row reads some, and how it runs (hashes,
// reads, writes) as its row says.
#include "game/routes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Listed {
    std::string path, runs, request;
};

// Only spaces are cut. A blank cell returns early, because substr() would throw on the npos that
// the search gives.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The length check keeps a single backquote from counting as both the opening and the closing one.
std::string unquoted(const std::string& s) {
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`')
        return s.substr(1, s.size() - 2);
    return s;
}

// The rows of the table under "### Endpoints": path, runs, request.
std::vector<Listed> listedEndpoints(const std::string& readme) {
    std::istringstream in(readme);
    std::vector<Listed> out;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        // Any heading, of whatever depth, ends the section once it has begun.
        if (line.rfind("#", 0) == 0) {
            if (inSection)
                break;
            inSection = line == "### Endpoints";
            continue;
        }
        // Endpoint rows open with a backquoted path, which leaves out the table's header and its
        // separator line.
        if (!inSection || line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        // The leading bar is dropped so that the first cell is not an empty one: "| `a/b` | reads
        // | — |" gives "`a/b`", "reads" and "—".
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(trimmed(cell));
        if (cells.size() < 3)
            continue;
        out.push_back({unquoted(cells[0]), unquoted(cells[1]), cells[2]});
    }
    return out;
}

// Hashing is looked at first, so a route that hashes is listed as such whatever its storage
// access.
std::string runsOf(const server::Route& r) {
    if (r.hashes)
        return "hashes";
    return r.access == server::Storage::Access::read ? "reads" : "writes";
}

} // namespace

TEST(RouteTable, TheServerReadmeListsExactlyTheTablesEndpoints) {
    std::ifstream file(std::string(VARNOK_SOURCE_DIR) + "/server/README.md");
    ASSERT_TRUE(file) << "server/README.md cannot be read";
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<Listed> listed = listedEndpoints(text.str());

    std::vector<std::string> listedPaths, tablePaths;
    for (const Listed& l : listed)
        listedPaths.push_back(l.path);
    for (const server::Route& r : server::routes())
        tablePaths.push_back(std::string(r.path));
    // This has to stop the test on a difference, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(listedPaths, tablePaths)
        << "server/README.md's \"### Endpoints\" lists other paths than game/routes.cpp";

    for (size_t i = 0; i < listed.size(); ++i) {
        const server::Route& r = server::routes()[i];
        EXPECT_EQ(listed[i].runs, runsOf(r)) << r.path;
        // A dash must stand in the request cell exactly when the route takes no body. Both sides
        // are compared as truth values, so a missing and a surplus dash both fail.
        EXPECT_EQ(listed[i].request == "—", r.body == server::Route::Body::none)
            << r.path << ": the README says its request is " << listed[i].request;
    }
}
