#pragma once
// What the models require of a reply before they change anything.
//
// A reply that is no reply (the call centre's stand-in for a body that is not JSON: `s` holding
// text that is not a number), or one that lacks a data member the handler uses, or holds it in a
// form that cannot be read as what it stands for (a list where a record is), fails like a call
// that never returned.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mygame::reply {

// Not an object, or `s` is a text that does not read as a number.
bool isGarbage(const nlohmann::json& r);
// `s` is there and reads as a number: the reply says how the call went.
bool hasResult(const nlohmann::json& r);
// `s` reads as a number greater than 0 (the number 1 and the text "1" alike): the one rule of
// "this call succeeded", for the models and the screens that show their replies.
bool succeeded(const nlohmann::json& r);
// `s` reads as code::busy, the game server's refusal of a registration or login when too many
// wait for it at once: the player is told to try again (not that his name or password is wrong).
bool busy(const nlohmann::json& r);
// The member as a number; 0 when it is missing or does not read as one.
double number(const nlohmann::json& r, const char* member);
// The same, truncated to a whole number and held within the 32-bit range.
int integer(const nlohmann::json& r, const char* member);

// An object with a `user_id` given as a non-empty text or a number.
bool isUserRecord(const nlohmann::json& v);
// A list of user records.
bool isUserList(const nlohmann::json& v);
// A list of fight turns: each an object (or anything else, which plays as a turn of nothing)
// whose `hurtUser`, when it is a number, is a whole number a fighter's id can be.
bool isFightTurnList(const nlohmann::json& v);
// A list of objects (map summaries).
bool isMapList(const nlohmann::json& v);
// An object with `userList` (a list of user records) and `map` (an object).
bool isSiteContent(const nlohmann::json& v);
// A fighter's id as text: a text as it is, a number as its whole digits, nothing (null, a list…)
// as "". No value at all for a number out of the range of an id (no turn can name one).
std::optional<std::string> idText(const nlohmann::json& v);
// v[member] when v is an object that has it, otherwise null.
const nlohmann::json& member(const nlohmann::json& v, const char* name);

} // namespace mygame::reply
