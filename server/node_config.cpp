/*
 * Turns parsed command-line options into the settings the server starts with. The chat bus is the
 * one part with logic: it is set only when a URL was given, and its password may come from the
 * environment.
 */
#include "node_config.h"

#include <cstdlib>

namespace server {

ServerConfig serverConfig(const Options& opt) {
    ServerConfig config;
    if (!opt.chatBus.empty()) {
        ChatBusConfig bus;
        // parseOptions refuses a URL that parseRedisUrl cannot read, so this dereference relies on
        // options that came through it.
        bus.redis = *parseRedisUrl(opt.chatBus);
        // A password in the URL wins over the variable, and an empty variable counts as unset.
        if (const char* password = std::getenv("VARNOK_REDIS_PASSWORD");
            bus.redis.password.empty() && password && *password)
            bus.redis.password = password;
        config.chatBus = bus;
    }
    config.db = opt.db;
    config.tables = opt.tables;
    config.http.host = opt.http.host;
    config.http.port = opt.http.port;
    config.http.pics = opt.pics;
    config.http.client = opt.client;
    config.http.tls = {opt.tlsCert, opt.tlsKey};
    config.chat.host = opt.chat.host;
    config.chat.port = opt.chat.port;
    config.chat.tls = {opt.tlsCert, opt.tlsKey};
    config.chat.trustedProxies = opt.trustedProxies;
    config.game.imgPrefix = opt.imgPrefix;
    config.game.hashCost = opt.hashCost;
    config.http.threads = opt.threads;
    config.http.hashThreads = opt.hashThreads;
    config.http.hashQueue = opt.hashQueue;
    config.http.hashPerAddress = opt.hashPerAddress;
    config.http.callThreads = opt.callThreads;
    config.chat.maxConnections = opt.chatConnections;
    config.http.perAddress = opt.httpPerAddress;
    config.chat.perAddress = opt.chatPerAddress;
    return config;
}

} // namespace server
