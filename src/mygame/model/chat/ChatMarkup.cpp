/*
 * Builds HTML strings for chat lines without keeping any state. joinLine and chatLine pass the
 * name and typed text through escape and take the font colour from colour; notice and red insert
 * their text unchanged, so it may carry tags of its own.
 */
#include "mygame/model/chat/ChatMarkup.h"

#include "mkit/utils/Paster.h"

#include <cstdio>

namespace mygame::chatmarkup {

std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string colour(int rgb) {
    char buf[16];
    // The mask keeps the low 24 bits, so the result is six digits for any int: 255 gives
    // "#0000ff", -1 gives "#ffffff".
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgb) & 0xFFFFFFu);
    return buf;
}

std::string joinLine(const std::string& name, int rgb) {
    return mkit::Paster::font("[ <b>" + escape(name) + "</b> 进入了游戏! ]", colour(rgb));
}

std::string chatLine(const std::string& name, int rgb, const std::string& text) {
    return mkit::Paster::font("[ <b>" + escape(name) + "</b> ]：" + escape(text), colour(rgb));
}

std::string notice(const std::string& text, std::optional<std::string> colour, bool bold) {
    return mkit::Paster::font(text, std::move(colour), std::nullopt, bold);
}

std::string red(const std::string& text) {
    return "<font color='#ff0000'>" + text + "</font>";
}

} // namespace mygame::chatmarkup
