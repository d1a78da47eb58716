#pragma once

// A certificate authority made by a test, and a server certificate it issues for 127.0.0.1, so
// that TLS with verification on can be tried against a loopback server.

#include <string>

namespace qel::http::testing {

struct TlsIdentity {
  std::string certificate_pem;
  std::string private_key_pem;
};

class TestAuthority {
 public:
  // A fresh RSA key and a self-signed CA certificate, valid for a day.
  TestAuthority();

  const std::string& certificate_pem() const noexcept { return authority_.certificate_pem; }
  // A certificate for IP 127.0.0.1 and the name "localhost", signed by this authority.
  TlsIdentity issue_server_identity() const;

 private:
  TlsIdentity authority_;
};

}  // namespace qel::http::testing
