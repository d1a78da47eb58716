#include "core/http/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qel::http::testing {

namespace {

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

struct LoopbackServer::Tls {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{SSL_CTX_new(TLS_server_method()), SSL_CTX_free};
};

// One accepted connection, plain or TLS: bytes in with a short wait, bytes out.
class LoopbackServer::Connection {
 public:
  Connection(int socket, const Tls* tls) : socket_(socket) {
    if (tls == nullptr) return;
    ssl_.reset(SSL_new(tls->context.get()));
    // The handshake blocks; a client that never finishes it must not hold the server forever.
    timeval limit{5, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (!ssl_ || SSL_set_fd(ssl_.get(), socket_) != 1 || SSL_accept(ssl_.get()) != 1) failed_ = true;
  }
  bool failed() const noexcept { return failed_; }

  // >0 bytes read, 0 nothing yet, <0 closed.
  ssize_t receive(char* buffer, std::size_t size) {
    if (!ssl_ || SSL_pending(ssl_.get()) == 0) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) return 0;
    }
    if (!ssl_) {
      const ssize_t count = ::recv(socket_, buffer, size, 0);
      return count <= 0 ? -1 : count;
    }
    const int count = SSL_read(ssl_.get(), buffer, static_cast<int>(size));
    return count <= 0 ? -1 : count;
  }

  bool send_all(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t count =
          ssl_ ? SSL_write(ssl_.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent))
               : ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return false;
      sent += static_cast<std::size_t>(count);
    }
    if (ssl_) SSL_shutdown(ssl_.get());
    return true;
  }

 private:
  int socket_;
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_{nullptr, SSL_free};
  bool failed_ = false;
};

std::vector<std::string> SeenRequest::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers) {
    if (key == name) out.push_back(value);
  }
  return out;
}

std::string http_answer(int status, std::string_view body,
                        std::vector<std::pair<std::string, std::string>> headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

LoopbackServer::LoopbackServer(Handler handler, const TlsIdentity& identity)
    : LoopbackServer(std::move(handler)) {
  auto tls = std::make_shared<Tls>();
  const std::unique_ptr<BIO, decltype(&BIO_free)> certificate(
      BIO_new_mem_buf(identity.certificate_pem.data(), static_cast<int>(identity.certificate_pem.size())), BIO_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> key(
      BIO_new_mem_buf(identity.private_key_pem.data(), static_cast<int>(identity.private_key_pem.size())), BIO_free);
  X509* read_certificate = PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr);
  EVP_PKEY* read_key = PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr);
  if (tls->context && read_certificate != nullptr && read_key != nullptr) {
    SSL_CTX_use_certificate(tls->context.get(), read_certificate);
    SSL_CTX_use_PrivateKey(tls->context.get(), read_key);
  }
  X509_free(read_certificate);
  EVP_PKEY_free(read_key);
  // The serving thread reads tls_ only for connections accepted after this store.
  const std::lock_guard lock(mutex_);
  tls_ = std::move(tls);
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 64);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  thread_.join();
  for (std::thread& connection : connections_) connection.join();
  ::close(listener_);
}

std::string LoopbackServer::url(std::string_view path) const {
  const std::lock_guard lock(mutex_);
  return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + std::string(path);
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    connections_.emplace_back([this, connection] {
      answer(connection);
      ::close(connection);
    });
  }
}

void LoopbackServer::answer(int socket) {
  std::shared_ptr<Tls> tls;
  {
    const std::lock_guard lock(mutex_);
    tls = tls_;
  }
  Connection connection(socket, tls.get());
  std::string received;
  std::size_t header_end = std::string::npos;
  std::size_t body_length = 0;
  char buffer[4096];
  while (!stopping_) {
    if (header_end != std::string::npos && received.size() >= header_end + 4 + body_length) break;
    const ssize_t count = connection.failed() ? -1 : connection.receive(buffer, sizeof buffer);
    if (count == 0) continue;
    if (count < 0) {
      if (header_end == std::string::npos) ++unanswered_;
      return;
    }
    received.append(buffer, static_cast<std::size_t>(count));
    if (header_end == std::string::npos) {
      header_end = received.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        const std::string head = lower(received.substr(0, header_end));
        const std::size_t at = head.find("\r\ncontent-length:");
        if (at != std::string::npos) body_length = std::stoul(head.substr(at + 17));
      }
    }
  }
  if (header_end == std::string::npos) return;
  SeenRequest request;
  std::string_view head = std::string_view(received).substr(0, header_end);
  const std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const std::size_t first_space = request_line.find(' ');
  const std::size_t second_space = request_line.find(' ', first_space + 1);
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      request.headers.emplace_back(lower(std::string(line.substr(0, colon))),
                                   std::string(trim(line.substr(colon + 1))));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  request.body = received.substr(header_end + 4, body_length);
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const std::string response = handler_(request);
  if (connection.send_all(response)) ::shutdown(socket, SHUT_WR);
}

}  // namespace qel::http::testing
