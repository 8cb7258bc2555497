/*
 * Loads a PEM file whole into a string, after checks that turn a wrong path or a foreign file into
 * a plain message: the size is asked first, then the text is read and searched for a PEM marker.
 */
#include "net/pem_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

std::string readPemFile(const std::filesystem::path& path, const std::string& what) {
    // Certificates and keys are small; anything far larger is not one.
    constexpr std::uintmax_t kMaxPem = 1024 * 1024;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec)
        throw std::runtime_error("cannot read the " + what + " " + path.string() + ": " +
                                 ec.message());
    if (size > kMaxPem)
        throw std::runtime_error("the " + what + " " + path.string() +
                                 " is too large to be a PEM file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the " + what + " " + path.string() + ": " +
                                 std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    std::string pem = text.str();
    // An empty file ends here too, since its text holds no marker. The marker may stand anywhere,
    // so text before the first block is allowed.
    if (pem.find("-----BEGIN ") == std::string::npos)
        throw std::runtime_error("the " + what + " " + path.string() + " is not a PEM file");
    return pem;
}

} // namespace server
