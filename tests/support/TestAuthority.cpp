/*
 * Builds certificates by running openssl as a child process and leaving the results as files in
 * one temp folder. The constructor makes the folder and the root pair that issue() signs with,
 * while selfSigned() uses only the folder. Both share one counter for their file names, so their
 * files do not overwrite each other. A child that fails becomes an exception, so a certificate is
 * returned only after its commands exited with 0.
 */
#include "tests/support/TestAuthority.h"

#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

void runProgram(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("no pipe for " + argv.at(0));
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + argv.at(0));
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    // Reads to end of file before waiting: a child with more output than the pipe holds would
    // block, and waiting first would then hang. The end comes only because the parent has closed
    // its own write end.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that could not be started also lands here, through the child's exit code 127, as
    // does one ended by a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        throw std::runtime_error(line + "failed: " + text);
    }
}

namespace {
std::vector<std::string> newKey(const fs::path& key) {
    return {"-newkey", "ec",      "-pkeyopt",  "ec_paramgen_curve:prime256v1",
            "-nodes",  "-keyout", key.string()};
}
std::string altName(const std::string& name) {
    bool ip = name.find_first_not_of("0123456789.") == std::string::npos;
    return "subjectAltName=" + (ip ? "IP:" + name + ",DNS:localhost" : "DNS:" + name);
}
} // namespace

TestAuthority::TestAuthority() {
    auto base = fs::temp_directory_path();
    for (int i = 0;; ++i) {
        dir_ = base / ("varnok-ca-" + std::to_string(::getpid()) + "-" + std::to_string(i));
        // False means the folder already exists, so the next number is tried; a second authority
        // alive in the same process gets "-1" after "-0".
        if (fs::create_directory(dir_))
            break;
    }
    caCert_ = dir_ / "ca.pem";
    caKey_ = dir_ / "ca.key";
    std::vector<std::string> args = {"openssl", "req", "-x509"};
    for (auto& a : newKey(caKey_))
        args.push_back(a);
    args.insert(args.end(),
                {"-out", caCert_.string(), "-days", "2", "-subj", "/CN=Varnok test authority",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"});
    runProgram(args);
}

TestAuthority::~TestAuthority() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

TestCertificate TestAuthority::issue(const std::string& name, int days) {
    std::string stem = "server" + std::to_string(++serial_);
    TestCertificate c{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
    fs::path csr = dir_ / (stem + ".csr"), ext = dir_ / (stem + ".ext");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // openssl reads it.
    std::ofstream(ext) << altName(name) << "\nbasicConstraints=CA:FALSE\n"
                       << "extendedKeyUsage=serverAuth\n";
    std::vector<std::string> req = {"openssl", "req"};
    for (auto& a : newKey(c.key))
        req.push_back(a);
    req.insert(req.end(), {"-out", csr.string(), "-subj", "/CN=" + name});
    runProgram(req);
    // The extensions come from the file because signing a request does not copy them by default.
    // The first certificate gets serial number 1001.
    runProgram({"openssl", "x509", "-req", "-in", csr.string(), "-CA", caCert_.string(), "-CAkey",
                caKey_.string(), "-set_serial", std::to_string(1000 + serial_), "-out",
                c.cert.string(), "-days", std::to_string(days), "-extfile", ext.string()});
    return c;
}

TestCertificate TestAuthority::selfSigned(const std::string& name) {
    std::string stem = "self" + std::to_string(++serial_);
    TestCertificate c{dir_ / (stem + ".pem"), dir_ / (stem + ".key")};
    std::vector<std::string> args = {"openssl", "req", "-x509"};
    for (auto& a : newKey(c.key))
        args.push_back(a);
    args.insert(args.end(), {"-out", c.cert.string(), "-days", "2", "-subj", "/CN=" + name,
                             "-addext", altName(name)});
    runProgram(args);
    return c;
}

} // namespace testsupport
