// The address guard every transfer shares: loopback, unspecified and
// link-local addresses are refused by the address connected to, whatever
// the URL spells, unless the test authority is configured.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/download.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

// Tries IPv4 first, then IPv6. Text that is neither fails the test, and the zeroed result keeps an
// unspecified family, which isRefusedAddress refuses.
sockaddr_storage addressOf(const std::string& text) {
  sockaddr_storage s{};
  auto* in = reinterpret_cast<sockaddr_in*>(&s);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&s);
  if (inet_pton(AF_INET, text.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
  } else if (inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
  } else {
    ADD_FAILURE() << "not an address: " << text;
  }
  return s;
}

TEST(AddressGuard, RefusesLoopbackUnspecifiedAndLinkLocalInEveryForm) {
  struct Case {
    const char* address;
    bool refused;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.200.3.4", true},
      {"0.0.0.0", true},
      {"0.1.2.3", true},
      {"169.254.1.1", true},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:7f00:1", true},
      {"::ffff:0.0.0.0", true},
      {"::ffff:169.254.9.9", true},
      {"::127.0.0.1", true},
      {"93.184.216.34", false},
      {"128.0.0.1", false},
      {"169.253.1.1", false},
      {"2001:db8::1", false},
      {"::ffff:93.184.216.34", false},
      {"fec0::1", false},
  };
  for (const auto& c : cases) {
    auto s = addressOf(c.address);
    EXPECT_EQ(isRefusedAddress(reinterpret_cast<const sockaddr*>(&s)), c.refused) << c.address;
  }
}

// A plain TCP listener on loopback that reports whether anyone connected.
class Listener {
 public:
  // Binds to port 0, so the system picks a free port; getsockname then tells which one. Tests can
  // thus run side by side without clashing.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  // Connections are never accepted, so one that arrived stays in the queue and keeps the socket
  // readable. The zero timeout makes this an immediate look, not a wait.
  bool wasReached() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Checks both the refusal's text and that no connection arrived, since an error alone could also
// come from the listener not speaking TLS.
TEST(AddressGuard, NoTransferReachesALoopbackListenerWithoutTheTestAuthority) {
  Listener listener;
  const std::string port = std::to_string(listener.port());
  NetworkPolicy policy;
  policy.connectTimeoutSeconds = 2;
  policy.stallTimeoutSeconds = 1;
  // A name the hosts file could point at loopback, as any resolver might.
  policy.pinnedAddresses = {"rebound.example:" + port + ":127.0.0.1"};
  // None of these spellings is caught by isLoopbackHost, so each URL passes the first check and
  // must be stopped when the socket is opened.
  for (const std::string host : {"0.0.0.0", "[::ffff:127.0.0.1]", "[::ffff:7f00:1]", "[::]", "rebound.example"}) {
    SCOPED_TRACE(host);
    testing::TempDir dir;
    const std::string url = "https://" + host + ":" + port + "/pikafish.nnue";
    auto outcome = downloadToFile({url, dir.path() / "partial", 1024, nullptr}, policy);
    auto* failure = std::get_if<DownloadFailure>(&outcome);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, DownloadFailure::Kind::Request);
    // Only the start is compared, up to the opening bracket, because the address after it is
    // printed in the system's own spelling.
    EXPECT_EQ(failure->text.rfind("loopback and local addresses are not allowed: " + url + " (", 0), 0u)
        << failure->text;
    EXPECT_FALSE(listener.wasReached());
  }
}

// Counterpart of the test above: the same kind of listener is reached once an extra CA file is
// set. Without it, a listener that could never be reached would let the other test pass for the
// wrong reason.
TEST(AddressGuard, TheTestAuthorityLetsTransfersReachLoopback) {
  Listener listener;
  NetworkPolicy policy;
  // Having a value is enough to allow loopback; the guard does not look at the file.
  policy.extraCaFile = "/nonexistent/ca.pem";  // never read: the listener speaks no TLS
  policy.connectTimeoutSeconds = 2;
  policy.stallTimeoutSeconds = 1;
  testing::TempDir dir;
  const std::string url = "https://0.0.0.0:" + std::to_string(listener.port()) + "/x";
  auto outcome = downloadToFile({url, dir.path() / "partial", 1024, nullptr}, policy);
  ASSERT_TRUE(std::holds_alternative<DownloadFailure>(outcome));
  // The download must still fail, as no TLS answer comes, but not through one of the address
  // refusals.
  EXPECT_EQ(std::get<DownloadFailure>(outcome).text.find("not allowed"), std::string::npos);
  EXPECT_TRUE(listener.wasReached());
}

}  // namespace
}  // namespace corvessa
