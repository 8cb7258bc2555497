#include "game/reply_json.h"

namespace server {

std::string clientJson(const nlohmann::json& reply) {
    // Non-ASCII stays as UTF-8 bytes (the client leaves those alone); invalid UTF-8 cannot occur
    // because every stored text was checked, but is replaced rather than thrown on.
    std::string text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            out += "\\u0025";
        } else if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == '\\') {
                out += "\\u005c\\u005c";
                ++i;
            } else if (next == 'u') {
                out += "\\u005cu";
                ++i;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string clientDecode(const std::string& in) {
    std::string text;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == 'u') {
            text += "%u";
            ++i;
        } else {
            text += in[i];
        }
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 5 < text.size() && text[i + 1] == 'u') {
                int v = 0;
                bool ok = true;
                for (size_t k = 2; k < 6; ++k) {
                    int h = hexValue(text[i + k]);
                    ok = ok && h >= 0;
                    v = v * 16 + (h < 0 ? 0 : h);
                }
                if (ok) {
                    appendUtf8(out, static_cast<char32_t>(v));
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < text.size()) {
                int a = hexValue(text[i + 1]), b = hexValue(text[i + 2]);
                if (a >= 0 && b >= 0) {
                    appendUtf8(out, static_cast<char32_t>(a * 16 + b));
                    i += 2;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace server
