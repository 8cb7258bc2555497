#pragma once
// What a node runs with, from varnok-server's command line.
#include "options.h"
#include "varnok_server.h"

namespace server {

// The server's settings for the options. A chat bus password missing from the URL is taken from
// VARNOK_REDIS_PASSWORD, so that it stays out of the process list.
ServerConfig serverConfig(const Options& opt);

} // namespace server
