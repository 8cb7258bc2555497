#pragma once
// Copies a world from a SQLite file into an empty PostgreSQL database (varnok-server
// --migrate-to): players with their password hashes, monsters, maps and live sessions, ids kept,
// in one transaction that is committed only when the counts and sums of both sides agree.
#include <string>

namespace server {

struct WorldCounts {
    long long players = 0;
    long long monsters = 0;
    long long maps = 0;
    long long sessions = 0;
    long long gold = 0; // sum over all users
    long long exp = 0;
    long long rankSum = 0; // over players

    bool operator==(const WorldCounts&) const = default;
    std::string describe() const;
};

// Throws std::invalid_argument when `from` (--db) is not a SQLite file's path or `to`
// (--migrate-to) not a postgresql:// URL, in the options' words.
void checkWorldCopy(const std::string& from, const std::string& to);

// Throws std::runtime_error with a plain message (no SQLite world there, the target not empty or
// unreachable, counts that differ); the target is left as it was then.
WorldCounts copyWorldToPostgres(const std::string& sqlitePath, const std::string& pgUrl);

} // namespace server
