#pragma once
// A file named by outside text, found only inside the folder it must stay in. Whatever serves or
// checks a name from a request (the image site, the portrait a player registers) goes through it.
#include <filesystem>
#include <optional>
#include <string>

namespace server {

// The regular file `relative` names under `root`, or none when the path is empty, has an empty,
// hidden, "." or ".." segment or a backslash, does not exist, is not a regular file, or leads
// (through links) out of the root.
std::optional<std::filesystem::path> resolveUnder(const std::filesystem::path& root,
                                                  const std::string& relative);

} // namespace server
