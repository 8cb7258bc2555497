#pragma once
// The deployment values of the settings file "setting.xml" that the network code uses: the game
// server's base and footer, and the chat server's host. Read once, at first use, from the text
// that `source` yields (the launcher points it at the loaded settings resource); without a source,
// or while the settings file is not loaded, the built-in defaults hold.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mygame {

struct ServerSettings {
    static constexpr const char* DEFAULT_HEADER = "http://127.0.0.1:8080/index.php?/";
    static constexpr const char* DEFAULT_CHAT_SERVER = "127.0.0.1";

    std::string serverHeader = DEFAULT_HEADER;
    std::string serverFooter;
    std::string chatServer = DEFAULT_CHAT_SERVER;
    // `chatTls` "true": the chat goes over TLS (the relay's certificate and name verified).
    bool chatTls = false;
    // `chatWs`: the browser's chat, a WebSocket to the relay's --chat-ws port (a page has no TCP):
    // "ws://HOST:PORT/", or "wss://HOST:PORT/" (TLS; the one a page served over https may open).
    // Read as written; webChat() checks it when the browser's chat starts.
    std::string chatWs;

    // Where the browser's chat connects, from `chatWs`.
    struct WebChat {
        std::string host; // a name, an IPv4 address or an IPv6 address (without its brackets)
        int port = 0;     // as written, or 80 for ws:// and 443 for wss://
        bool secure = false;
    };
    // The parts of a chatWs address. Throws std::runtime_error saying in plain words what is
    // wrong: none given, another scheme, no host or one that is no host name or address, a port
    // that is no number from 1 to 65535, a user, a path other than "/", a query or a fragment.
    static WebChat webChat(std::string_view url);

    // The values of a settings document. A missing `serverHeader` or `serverFooter` element reads
    // as an empty text; a missing `chatServer` keeps the default. Malformed XML, or a `chatTls`
    // other than "true" or "false", throws std::runtime_error (a typo must not mean clear text).
    static ServerSettings fromXml(std::string_view xml);

    // The values for this run, read on the first call.
    static const ServerSettings& current();
    // Where current() reads the settings text from; none yields the defaults.
    static inline std::function<std::optional<std::string>()> source;
    // Forgets what was read (tests, or a new settings file).
    static void reset();
};

} // namespace mygame
