#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers each request with what the handler
// writes and closes the connection, over plain TCP or over TLS with a given identity. It stops
// (and joins its threads) when destroyed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/http/test_authority.h"

namespace qel::http::testing {

struct SeenRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower case, in order
  std::string body;

  std::vector<std::string> values(std::string_view name) const;
};

// The raw bytes to answer with; an empty text closes the connection without an answer.
using Handler = std::function<std::string(const SeenRequest&)>;

// "HTTP/1.1 <status> X\r\n" + the headers + Content-Length + the body.
std::string http_answer(int status, std::string_view body,
                        std::vector<std::pair<std::string, std::string>> headers = {});

class LoopbackServer {
 public:
  explicit LoopbackServer(Handler handler);
  // Speaks TLS with this certificate and key; url() is then https.
  LoopbackServer(Handler handler, const TlsIdentity& identity);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  std::uint16_t port() const noexcept { return port_; }
  std::string url(std::string_view path = "/") const;
  std::vector<SeenRequest> requests() const;
  // Connections that closed before a request was read (a client that gave up on the handshake).
  int unanswered() const noexcept { return unanswered_; }

 private:
  struct Tls;
  class Connection;

  void serve();
  void answer(int socket);

  Handler handler_;
  std::shared_ptr<Tls> tls_;
  std::atomic<int> unanswered_{0};
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

}  // namespace qel::http::testing
