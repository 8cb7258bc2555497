#pragma once
// The PEM files of a TLS listener: a certificate (with its chain) and its private key.
#include <filesystem>
#include <string>

namespace server {

struct TlsFiles {
    std::filesystem::path cert, key; // both empty: clear text
    bool enabled() const { return !cert.empty(); }
};

// The text of a PEM file; throws std::runtime_error naming the file and what is wrong with it
// (missing, unreadable, empty, no "-----BEGIN"). `what` says what the file is for.
std::string readPemFile(const std::filesystem::path& path, const std::string& what);

} // namespace server
