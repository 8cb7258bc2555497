/*
 * Turns the text of the settings file into the values the network code uses, and takes the chat's
 * WebSocket address apart. current() asks `source` once, passes the text to fromXml() and keeps
 * the result in slot() until reset(), so `source` has to be set before the first call. webChat()
 * works on its argument alone and touches none of that state. Both parsers report bad input by
 * throwing; current() turns that into a trace, while a caller of webChat() receives the exception.
 */
#include "mygame/net/ServerSettings.h"

#include "mkit/utils/debug/CT.h"

#include <pugixml.hpp>

#include <cctype>
#include <memory>
#include <stdexcept>

namespace mygame {
namespace {
// An empty pointer means "not read yet". Being local to the function, it is built at first use,
// whatever the order in which other statics are set up.
std::unique_ptr<ServerSettings>& slot() {
    static std::unique_ptr<ServerSettings> s;
    return s;
}
std::string trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    // A character that is no blank exists by now, so the second search succeeds: " ab " has b = 1
    // and last = 2, giving length 2.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
} // namespace

ServerSettings ServerSettings::fromXml(std::string_view xml) {
    pugi::xml_document doc;
    auto result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw std::runtime_error(std::string("setting.xml is malformed: ") + result.description() +
                                 " at offset " + std::to_string(result.offset));
    pugi::xml_node root = doc.child("setting");
    // A root element of another name is accepted as well.
    if (!root)
        root = doc.document_element();
    ServerSettings s;
    // Assigned even when empty, so a document without this element replaces the built-in header
    // with "".
    s.serverHeader = trim(root.child("serverHeader").text().get());
    s.serverFooter = trim(root.child("serverFooter").text().get());
    if (std::string chat = trim(root.child("chatServer").text().get()); !chat.empty())
        s.chatServer = chat;
    s.chatWs = trim(root.child("chatWs").text().get());
    // Without the element chatTls stays false; an element that is present but empty throws.
    if (pugi::xml_node tls = root.child("chatTls")) {
        std::string v = trim(tls.text().get());
        if (v != "true" && v != "false")
            throw std::runtime_error("setting.xml's chatTls must be true or false, not \"" + v +
                                     "\"");
        s.chatTls = v == "true";
    }
    return s;
}

ServerSettings::WebChat ServerSettings::webChat(std::string_view url) {
    // (Put together in place: g++ 12 warns falsely of an overlap in "\"" + std::string(url).)
    std::string shown(1, '"');
    shown.append(url).push_back('"');
    if (url.empty())
        throw std::runtime_error("setting.xml names no chatWs, the chat relay's WebSocket address "
                                 "(ws://HOST:PORT/ or wss://HOST:PORT/)");
    WebChat w;
    std::string_view rest;
    auto lowerStarts = [&](std::string_view scheme) {
        if (url.size() < scheme.size())
            return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
                return false;
        return true;
    };
    if (lowerStarts("wss://")) {
        w.secure = true;
        rest = url.substr(6);
    } else if (lowerStarts("ws://")) {
        rest = url.substr(5);
    } else {
        throw std::runtime_error("setting.xml's chatWs must begin with ws:// or wss://, not " +
                                 shown);
    }
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // substr(npos) would throw std::out_of_range, hence the test for an address that ends with its
    // authority.
    std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.find('@') != std::string_view::npos)
        throw std::runtime_error(
            "setting.xml's chatWs names a user, which the relay has none of: " + shown);
    if (!tail.empty() && tail != "/")
        throw std::runtime_error("setting.xml's chatWs must end after its port (the relay takes "
                                 "the WebSocket at \"/\"), not " +
                                 shown);
    std::string_view host = authority, port;
    // An IPv6 address holds colons itself, so its brackets are resolved before any port:
    // "[::1]:90" gives host "::1" and port "90".
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            throw std::runtime_error("setting.xml's chatWs has an IPv6 address without its "
                                     "closing \"]\": " +
                                     shown);
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            throw std::runtime_error("setting.xml's chatWs has something after its IPv6 address "
                                     "that is no port: " +
                                     shown);
        if (!after.empty())
            port = after.substr(1);
        bool hex = !host.empty() && host.find(':') != std::string_view::npos;
        for (char c : host)
            hex = hex && (std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.');
        if (!hex)
            throw std::runtime_error("setting.xml's chatWs has no IPv6 address between its "
                                     "brackets: " +
                                     shown);
    } else {
        // Splits at the first colon; with "a:1:2" the port becomes "1:2", which the digit loop
        // below rejects.
        if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        bool name = !host.empty();
        for (char c : host)
            name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-');
        if (!name)
            throw std::runtime_error(
                "setting.xml's chatWs must name a host (a name or an IP address), not " + shown);
    }
    w.host = std::string(host);
    // back() needs a non-empty authority; the host checks above have already thrown for an empty
    // one.
    if (port.empty() && authority.back() == ':')
        throw std::runtime_error("setting.xml's chatWs has a \":\" but no port: " + shown);
    if (port.empty()) {
        w.port = w.secure ? 443 : 80;
        return w;
    }
    int n = 0;
    for (char c : port) {
        // Testing n before it grows keeps it at 65535 * 10 + 9 or less, so a long run of digits
        // cannot overflow int.
        if (c < '0' || c > '9' || n > 65535) {
            n = -1;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535)
        throw std::runtime_error(
            "setting.xml's chatWs port must be a number from 1 to 65535, not " + shown);
    w.port = n;
    return w;
}

const ServerSettings& ServerSettings::current() {
    auto& s = slot();
    if (s)
        return *s;
    // The defaults are stored before reading: if `source` or fromXml() throws, they remain whole,
    // and later calls return them without asking again.
    s = std::make_unique<ServerSettings>();
    if (source) {
        try {
            if (auto text = source())
                *s = fromXml(*text);
        } catch (const std::exception& e) {
            mkit::CT::trace("setting.xml", e.what());
        }
    }
    return *s;
}

void ServerSettings::reset() {
    // Destroys the object that current() returned, so references to it or its strings
    // (RemoteList::header(), for instance) must not be kept across this call.
    slot().reset();
}

} // namespace mygame
