#pragma once
// A throw-away certificate authority for the TLS tests, made at test time with the `openssl`
// command line in a temp folder of its own (removed with the object):
//
//   testsupport::TestAuthority ca;
//   auto good = ca.issue("127.0.0.1");          // signed by ca, for that address (and localhost)
//   auto other = ca.issue("other.example");     // signed, for another name
//   auto old = ca.issue("127.0.0.1", -1);       // signed, expired
//   auto self = ca.selfSigned("127.0.0.1");     // nobody's
//   ca.pem();                                   // what a client trusts with --ca
//
// Keys are P-256 (quick to make). A failing openssl command throws std::runtime_error with its
// output.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct TestCertificate {
    std::filesystem::path cert, key; // PEM files
};

class TestAuthority {
public:
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's own certificate.
    const std::filesystem::path& pem() const { return caCert_; }
    const std::filesystem::path& folder() const { return dir_; }
    // A server certificate for `name` (an IP address or a DNS name), valid for `days` from now;
    // a negative number of days gives one that has expired.
    TestCertificate issue(const std::string& name, int days = 2);
    TestCertificate selfSigned(const std::string& name);

private:
    std::filesystem::path dir_, caCert_, caKey_;
    int serial_ = 0;
};

// Runs a program with its arguments (no shell); throws with its output when it fails.
void runProgram(const std::vector<std::string>& argv);

} // namespace testsupport
