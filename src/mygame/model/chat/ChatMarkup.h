#pragma once
// Every line of HTML the game writes for the chat: the player's join and chat lines, the
// notices in a colour (bold or not), the connection's failures in red. Text a player typed, and a
// player's name, are escaped before they go in ("<" and ">"; nothing else).
#include <optional>
#include <string>

namespace mygame::chatmarkup {

// "<" -> "&lt;", ">" -> "&gt;"; nothing else.
std::string escape(const std::string& text);
// A player's colour as "#" and six lower-case hexadecimal digits.
std::string colour(int rgb);
// "[ <b>name</b> 进入了游戏! ]" and "[ <b>name</b> ]：text" in the player's colour.
std::string joinLine(const std::string& name, int rgb);
std::string chatLine(const std::string& name, int rgb, const std::string& text);
// A notice in a colour ("#rrggbb"; none: the panel's own), bold or not.
std::string notice(const std::string& text, std::optional<std::string> colour, bool bold = false);
// A failure of the chat connection: <font color='#ff0000'>text</font>.
std::string red(const std::string& text);

} // namespace mygame::chatmarkup
