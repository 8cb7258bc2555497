#pragma once
// Writes the big, frequent replies (the site content of map/get) straight as text in the form
// clientJson gives, without building a JSON tree first: building and freeing the tree of every
// user on a site took most of a map/get. The text is the same JSON as the tree would give.
#include "game/fight.h"
#include "game/store.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

// A JSON string (quotes included) as clientJson writes it: "%" as \u0025, standard JSON escapes
// otherwise, invalid UTF-8 replaced.
void appendJsonString(std::string& out, std::string_view text);

// A user record / a map record, with picture paths under `imgPrefix`.
void appendUserJson(std::string& out, const UserRow& u, const std::string& imgPrefix);
void appendMapJson(std::string& out, const MapRow& m, const std::string& imgPrefix);

// {"s":1,"userList":[...],"map":{...}}
std::string siteContentText(const std::vector<UserRow>& users, const MapRow& map,
                            const std::string& imgPrefix);

// {"exp":..,"levelUp":..,"record":[...],"s":1,"userA":{...},"userB":{...},"winner":".."}: a
// fight (every fight goes through it, so it is written straight too). `a` and `b` are the
// fighters as they were before it.
std::string fightText(const UserRow& a, const UserRow& b, const std::vector<FightTurn>& turns,
                      int exp, int levelUp, std::int64_t winner, const std::string& imgPrefix);

} // namespace server
