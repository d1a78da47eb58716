#include "core/engine/nodes/function/v2/module/http/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qel::engine::http::testing {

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

// Compares exactly, and answer stores names in lower case, so `name` must be lower case too:
// "metadata" finds the header, "Metadata" does not. Repeated headers come back in order of
// arrival.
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

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, so servers can run side by side; getsockname then
  // tells which one it was.
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 64);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once the socket is listening and port_ is known.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The accepting thread must be joined first, since it appends to connections_ and the loop below
  // walks that vector. The waits are short because both loops poll with a 50 ms timeout and then
  // look at stopping_ again.
  stopping_ = true;
  thread_.join();
  for (std::thread& connection : connections_) connection.join();
  ::close(listener_);
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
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

void LoopbackServer::answer(int connection) {
  std::string received;
  std::size_t header_end = std::string::npos;
  std::size_t body_length = 0;
  char buffer[4096];
  while (!stopping_) {
    // The 4 is the blank line "\r\n\r\n" after the headers. With header_end at 100 and a body of 7
    // bytes, reading goes on until 111 bytes are in.
    if (header_end != std::string::npos && received.size() >= header_end + 4 + body_length) break;
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    received.append(buffer, static_cast<std::size_t>(count));
    if (header_end == std::string::npos) {
      header_end = received.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        const std::string head = lower(received.substr(0, header_end));
        // The leading "\r\n" keeps a name such as "x-content-length" from matching. The searched
        // text is 17 characters long, hence at + 17; stoul skips the space and stops at the line
        // end. Without this header the body counts as empty.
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
  // For "PUT /latest/api/token HTTP/1.1" the spaces are at 3 and 21, so 21 - 3 - 1 = 17 characters
  // are taken from position 4.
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
    // Recorded before the reply goes out, so a client that has its answer can count on finding the
    // request in requests(). The lock ends before the handler runs; handlers may run at the same
    // time and must guard their own shared state.
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const std::string response = handler_(request);
  std::size_t sent = 0;
  while (sent < response.size()) {
    // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone away into an error return instead of a SIGPIPE that would end the process.
    const ssize_t count = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
  ::shutdown(connection, SHUT_WR);
}

}  // namespace qel::engine::http::testing
