#pragma once
// The game server's result codes, a reply's `s`, by the names the server gives them (its
// code:: namespace; a test holds the two lists together). A call succeeded when `s` is greater
// than 0 (reply::succeeded); the models tell the failures below apart by these names.
namespace mygame::code {

inline constexpr int ok = 1;
inline constexpr int badRequest = -1;
inline constexpr int monsterBeaten = -2;
inline constexpr int targetLeft = -3;
inline constexpr int targetProtected = -4;
inline constexpr int nameTaken = -5;
inline constexpr int wrongLogin = -6;
inline constexpr int selfChallenge = -7;
inline constexpr int notEnoughPoints = -8;
inline constexpr int cannotLevelUp = -9;
inline constexpr int notLoggedIn = -10;
inline constexpr int badSite = -11;
inline constexpr int siteTaken = -12;
inline constexpr int notEnoughGold = -13;
inline constexpr int coolingDown = -101;
inline constexpr int unknownEndpoint = -404;
inline constexpr int internal = -500;
// Registration or login: too many at once, try again.
inline constexpr int busy = -503;

} // namespace mygame::code
