#include "mygame/net/ServerSettings.h"

#include "mkit/utils/debug/CT.h"

#include <pugixml.hpp>

#include <memory>
#include <stdexcept>

namespace mygame {
namespace {
std::unique_ptr<ServerSettings>& slot() {
    static std::unique_ptr<ServerSettings> s;
    return s;
}
std::string trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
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
    if (!root)
        root = doc.document_element();
    ServerSettings s;
    s.serverHeader = trim(root.child("serverHeader").text().get());
    s.serverFooter = trim(root.child("serverFooter").text().get());
    if (std::string chat = trim(root.child("chatServer").text().get()); !chat.empty())
        s.chatServer = chat;
    if (pugi::xml_node tls = root.child("chatTls")) {
        std::string v = trim(tls.text().get());
        if (v != "true" && v != "false")
            throw std::runtime_error("setting.xml's chatTls must be true or false, not \"" + v +
                                     "\"");
        s.chatTls = v == "true";
    }
    return s;
}

const ServerSettings& ServerSettings::current() {
    auto& s = slot();
    if (s)
        return *s;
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
    slot().reset();
}

} // namespace mygame
