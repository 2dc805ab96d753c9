// Certificates the web view may accept for the local origin: only those of the test authority.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/test_authority.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

// Runs a shell command with its output hidden. A failure is recorded with the command's text, but
// the test goes on.
std::string run(const std::string& command) {
  EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  return command;
}

// Binary mode keeps the DER bytes as they are. A missing file reads as an empty string, which the
// authority check would reject, so the rejection cases rely on `run` having reported any failed
// openssl command.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TestAuthority, AcceptsOnlyCertificatesItSigned) {
  testing::TempDir dir;
  auto at = [&](const char* name) { return (dir.path() / name).string(); };
  auto makeCa = [&](const char* name) {
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=test-ca -keyout " + at(name) + ".key -out " +
        at(name) + ".pem");
  };
  makeCa("ca");
  makeCa("other");  // same name, another key: a look-alike authority
  // Makes a key and a signing request, then lets the named authority sign it. The result is
  // written as DER, the form issuedByTestAuthority takes.
  auto makeLeaf = [&](const char* name, const char* ca, const char* days) {
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + at(name) + ".key -out " + at(name) +
        ".csr");
    run(std::string("openssl x509 -req -in ") + at(name) + ".csr -CA " + at(ca) + ".pem -CAkey " + at(ca) +
        ".key -CAcreateserial -days " + days + " -outform DER -out " + at(name) + ".der");
  };
  makeLeaf("leaf", "ca", "30");
  // Its issuer name equals that of the accepted authority, so comparing names alone would let it
  // through.
  makeLeaf("foreign", "other", "30");
  // Signed with its own key, so its issuer is "localhost" and not the authority, although the
  // subject is the same as the good leaf's.
  run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=localhost -keyout " + at("self") +
      ".key -outform DER -out " + at("self") + ".der");

  EXPECT_TRUE(issuedByTestAuthority(readFile(at("leaf") + std::string(".der")), at("ca") + std::string(".pem")));
  EXPECT_FALSE(issuedByTestAuthority(readFile(at("foreign") + std::string(".der")), at("ca") + std::string(".pem")));
  EXPECT_FALSE(issuedByTestAuthority(readFile(at("self") + std::string(".der")), at("ca") + std::string(".pem")));
  // The last two cases cover unreadable input: bytes that are no certificate, then an authority
  // file that does not exist. Both must give false rather than crash.
  EXPECT_FALSE(issuedByTestAuthority("not a certificate", at("ca") + std::string(".pem")));
  EXPECT_FALSE(issuedByTestAuthority(readFile(at("leaf") + std::string(".der")), at("missing.pem")));
}

}  // namespace
}  // namespace corvessa
