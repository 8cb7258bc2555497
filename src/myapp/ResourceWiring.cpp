/*
 * Passes the loaded settings document on in two forms: the whole text goes to the server settings,
 * and two single elements set the certificate authority and the picture prefix. A process-wide
 * flag lets pinAuthority() block the document's authority, so it must be called before
 * wireSettings().
 */
#include "myapp/ResourceWiring.h"

#include "common/manager/resource/RM.h"
#include "engine/loader/Fetcher.h"
#include "engine/net/HttpClient.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/Setting.h"
#include "mygame/net/ServerSettings.h"

#include <pugixml.hpp>

#include <optional>
#include <sstream>
#include <string>

namespace myapp {
namespace {

constexpr const char* kSettingId = "setting";

std::string trim(const std::string& s) {
    // An all-blank text returns early, since substr would throw on npos. For " a b " b is 1 and
    // the last kept index 3, so 3 characters remain: "a b".
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool isHttpAddress(const std::string& s) {
    return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

bool& pinned() {
    static bool p = false;
    return p;
}

// setting.xml's private authority, unless the command line named one.
void wireAuthority(const std::string& caFile) {
    if (pinned() || caFile.empty())
        return;
    std::string path = caFile;
    if (path.front() != '/') {
        if (!engine::Fetcher::isLocal(path)) {
            mkit::CT::trace("setting.xml的caFile须是绝对路径:", caFile);
        } else {
            path = engine::Fetcher::resolve(path);
            if (path.rfind("file://", 0) == 0)
                path.erase(0, 7);
        }
    }
    engine::HttpClient::setAuthorityFile(path);
}

} // namespace

void pinAuthority(const std::string& pemFile) {
    pinned() = true;
    engine::HttpClient::setAuthorityFile(pemFile);
}

void wireSettings() {
    auto doc = common::RM::XML()->getXML(kSettingId);
    pugi::xml_node root = doc->child("setting");
    if (!root)
        root = doc->document_element();

    std::optional<std::string> text;
    if (root) {
        std::ostringstream out;
        doc->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        text = out.str();
    }
    // The lambda owns a copy of the text, because the local is gone when the settings are read
    // later. With no root element it yields nullopt.
    mygame::ServerSettings::source = [text] { return text; };
    mygame::ServerSettings::reset(); // read the new values at the next use

    if (!root)
        return;
    wireAuthority(trim(root.child("caFile").text().get()));
    const std::string prefix = trim(root.child("imgSecurity").text().get());
    if (prefix.empty())
        return;
    // A refused prefix leaves imgSecurity at its earlier value.
    if (!isHttpAddress(prefix)) {
        mkit::CT::trace("setting.xml的imgSecurity不是http(s)地址:", prefix);
        return;
    }
    mygame::Setting::imgSecurity = prefix;
}

} // namespace myapp
