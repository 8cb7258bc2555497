#pragma once
// Hands the settings file that the start-up group brought (resource "setting", `setting.xml`) to
// the parts of the game that read it: the server settings behind the URLs of remote calls and
// the chat host (read once, at their first use), and the address prefix that portrait and map
// pictures must begin with.
//
// The launcher calls this once the start-up group has arrived, before the game module starts.
#include <string>

namespace myapp {

// Points `mygame::ServerSettings::source` at the settings document and sets
// `mygame::Setting::imgSecurity` from its `imgSecurity` element when that is present and an
// http(s) address. Without the resource (or with one that is not XML) the defaults stay; the
// resource managers trace what is missing or wrong.
//
// `caFile`, when present, names the PEM file of a private certificate authority: the https
// servers (game, pictures) and the chat over TLS are then verified against it instead of the
// system's store. A relative path is taken from a local resource folder; from a web base it must
// be absolute. Unless the command line named one (`--ca`, pinAuthority), which wins. A file that
// cannot be read is still set, so that every secure connection fails rather than trusting less.
void wireSettings();

// The authority of the command line (`--ca FILE`): set at once, and setting.xml's `caFile` no
// longer changes it.
void pinAuthority(const std::string& pemFile);

} // namespace myapp
