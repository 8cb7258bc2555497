#pragma once
// Hands the settings file that the start-up group brought (resource "setting", `setting.xml`) to
// the parts of the game that read it: the server settings behind the URLs of remote calls and
// the chat host (read once, at their first use), and the address prefix that portrait and map
// pictures must begin with.
//
// The launcher calls this once the start-up group has arrived, before the game module starts.
namespace myapp {

// Points `mygame::ServerSettings::source` at the settings document and sets
// `mygame::Setting::imgSecurity` from its `imgSecurity` element when that is present and an
// http(s) address. Without the resource (or with one that is not XML) the defaults stay; the
// resource managers trace what is missing or wrong.
void wireSettings();

} // namespace myapp
