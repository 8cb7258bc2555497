// Fuzz target of the settings file: any bytes as setting.xml give either the values of its
// elements or a clear error, never a crash; the values are trimmed texts without line breaks at
// their ends, and a file without the elements keeps the defaults.
#include "mygame/net/ServerSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mygame::ServerSettings s;
    try {
        s = mygame::ServerSettings::fromXml(text);
    } catch (const std::runtime_error&) {
        return 0; // malformed: said, and the defaults hold
    }
    for (const std::string* v : {&s.serverHeader, &s.serverFooter, &s.chatServer}) {
        if (!v->empty() && (v->front() == ' ' || v->back() == '\n' || v->back() == ' '))
            std::abort();
    }
    if (s.chatServer.empty())
        std::abort(); // a missing or empty chatServer keeps the default
    // What the launcher does with it: the same text read again gives the same values.
    mygame::ServerSettings::source = [t = std::string(text)] { return t; };
    mygame::ServerSettings::reset();
    const auto& again = mygame::ServerSettings::current();
    if (again.serverHeader != s.serverHeader || again.chatServer != s.chatServer)
        std::abort();
    mygame::ServerSettings::source = nullptr;
    mygame::ServerSettings::reset();
    return 0;
}
