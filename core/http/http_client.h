#pragma once

// The HTTP client of the process: one curl multi handle driven on an I/O thread of its own, so
// that connections are pooled across requests and evaluations while no worker thread blocks.
//
// A transfer reports once, through its callback, on the client's I/O thread; whoever awaits it
// hands the outcome over to its own executor. Dropping the Transfer cancels it: afterwards the
// callback is not called, and if it was running the drop waits for it to return.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/http/http_request.h"
#include "core/types/limits.h"

namespace qel::http {

struct ClientOptions {
  std::int64_t connect_timeout_ms = types::limits::http_connect_timeout_ms;
  std::int64_t total_timeout_ms = types::limits::http_total_timeout_ms;
  std::size_t max_response_bytes = types::limits::http_max_response_bytes;
  long max_redirects = types::limits::http_max_redirects;
};

struct ReceivedResponse {
  std::uint16_t status = 0;
  std::vector<HttpHeader> headers;  // of the final response, in the order received
  std::string body;
};

// What went wrong with a transfer, as the script is told it: "error sending request for url
// (...)", "error following redirect for url (...)", "request or response body error", or
// "builder error for url (...)". URLs are always the redacted form.
struct TransferError {
  std::string text;
};

using TransferOutcome = std::expected<ReceivedResponse, TransferError>;
using TransferCallback = std::function<void(TransferOutcome)>;

class HttpClient {
 public:
  class Transfer;

  explicit HttpClient(ClientOptions options = {});
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();  // cancels what is in flight and joins the I/O thread

  // Starts sending. A request the client cannot take (a scheme other than http or https) reports
  // through the callback at once, on the calling thread.
  [[nodiscard]] std::unique_ptr<Transfer> start(HttpRequest request, TransferCallback done);

  // Starts and blocks the calling thread until the outcome is there (for credential endpoints,
  // which are asked off the evaluation's thread).
  TransferOutcome send_and_wait(HttpRequest request);

  const ClientOptions& options() const noexcept;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class HttpClient::Transfer {
 public:
  struct Shared;
  explicit Transfer(std::shared_ptr<Shared> shared) noexcept : shared_(std::move(shared)) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

 private:
  std::shared_ptr<Shared> shared_;
};

// The one client of the process, made on first use and kept to the end.
HttpClient& shared_http_client();

}  // namespace qel::http
