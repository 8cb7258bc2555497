/*
 * Builds a small settings document naming the server and chat host, makes it the source of
 * ServerSettings, then sets the picture prefix and chat relay directly on the client.
 */
#include "WorldAddress.h"

#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/net/ServerSettings.h"

#include <optional>

namespace bot {
namespace {

// One pass over the input, so the "&" of an inserted entity is not escaped again: "a&b" gives
// "a&amp;b". Quotes stay, so the result suits element text, not attributes.
std::string xmlText(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else
            out += ch;
    }
    return out;
}

} // namespace

void pointClientAt(mygame::GameModule& game, const std::string& server, const std::string& pics,
                   const std::string& chatHost, int chatPort) {
    std::string xml = "<setting><serverHeader>" + xmlText(server) +
                      "/index.php?/</serverHeader><serverFooter></serverFooter>";
    if (!chatHost.empty())
        xml += "<chatServer>" + xmlText(chatHost) + "</chatServer>";
    xml += "</setting>";
    // The lambda owns a copy of the text because it outlives this call.
    mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };
    mygame::ServerSettings::reset();
    mygame::Setting::imgSecurity = pics;
    if (!chatHost.empty())
        game.context()->injector()->get<mygame::ChatModel>()->setServer(chatHost, chatPort);
}

} // namespace bot
