#include "core/http/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/types/support/never_destroyed.h"

namespace qel::http {

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

void ensure_global_init() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

}  // namespace

// What the I/O thread and the owner of a Transfer share: the callback, until it has run or the
// owner dropped the transfer.
struct HttpClient::Transfer::Shared {
  std::mutex mutex;
  TransferCallback done;  // empty once reported or cancelled
  std::weak_ptr<HttpClient::State> client;
  std::uint64_t id = 0;

  // Calls the callback unless the transfer was dropped; holds the lock meanwhile, so a drop
  // waits until the callback has returned.
  void report(TransferOutcome outcome) {
    const std::lock_guard lock(mutex);
    if (!done) return;
    TransferCallback callback = std::move(done);
    done = nullptr;
    callback(std::move(outcome));
  }
};

namespace {

// One transfer on the I/O thread.
struct Running {
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  std::shared_ptr<HttpClient::Transfer::Shared> shared;
  HttpRequest request;
  std::string redacted_url;
  ReceivedResponse response;
  bool headers_complete = false;
  bool too_large = false;
  std::size_t max_bytes = 0;
  char error_buffer[CURL_ERROR_SIZE] = {};
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& running = *static_cast<Running*>(user);
  const std::size_t length = size * count;
  if (running.response.body.size() + length > running.max_bytes) {
    running.too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  running.response.body.append(data, length);
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& running = *static_cast<Running*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // Each response of a redirect chain (and an interim 100) starts afresh.
    running.response.headers.clear();
    running.headers_complete = false;
    return length;
  }
  if (trimmed(line).empty()) {
    running.headers_complete = true;
    return length;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  running.response.headers.push_back({ascii_lowercase(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1)))});
  return length;
}

// The redacted target of the redirect that was refused, or the request's own URL when the
// answer named none that reads as a URL.
std::string refused_redirect_url(const Running& transfer) {
  for (const HttpHeader& header : transfer.response.headers) {
    if (header.name != "location") continue;
    if (auto target = parse_url(header.value)) return target->redacted();
  }
  return transfer.redacted_url;
}

}  // namespace

struct HttpClient::State : std::enable_shared_from_this<HttpClient::State> {
  ClientOptions options;
  CURLM* multi = nullptr;
  std::thread thread;

  std::mutex mutex;  // guards the queues and `stopping`
  std::deque<std::unique_ptr<Running>> to_add;
  std::vector<std::uint64_t> to_cancel;
  bool stopping = false;
  std::atomic<std::uint64_t> next_id{1};

  // Only the I/O thread touches these.
  std::unordered_map<std::uint64_t, std::unique_ptr<Running>> running;
  std::unordered_map<CURL*, std::uint64_t> ids;

  void wake() { curl_multi_wakeup(multi); }

  void loop() {
    while (true) {
      std::deque<std::unique_ptr<Running>> adding;
      std::vector<std::uint64_t> cancelling;
      {
        const std::lock_guard lock(mutex);
        if (stopping) break;
        adding.swap(to_add);
        cancelling.swap(to_cancel);
      }
      for (auto& transfer : adding) {
        CURL* easy = transfer->easy.get();
        const std::uint64_t id = transfer->shared->id;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
          transfer->shared->report(std::unexpected(
              TransferError{"error sending request for url (" + transfer->redacted_url + ")"}));
          continue;
        }
        ids[easy] = id;
        running[id] = std::move(transfer);
      }
      for (const std::uint64_t id : cancelling) remove(id);

      int still_running = 0;
      curl_multi_perform(multi, &still_running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        const auto found = ids.find(message->easy_handle);
        if (found == ids.end()) continue;
        const std::uint64_t id = found->second;
        finish(*running.at(id), message->data.result);
        remove(id);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, transfer] : running) curl_multi_remove_handle(multi, transfer->easy.get());
    running.clear();
    ids.clear();
  }

  void remove(std::uint64_t id) {
    const auto found = running.find(id);
    if (found == running.end()) return;
    curl_multi_remove_handle(multi, found->second->easy.get());
    ids.erase(found->second->easy.get());
    running.erase(found);
  }

  void finish(Running& transfer, CURLcode result) {
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
      transfer.response.status = static_cast<std::uint16_t>(status);
      transfer.shared->report(std::move(transfer.response));
      return;
    }
    std::string text;
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
      text = "request or response body error";
    } else if (result == CURLE_TOO_MANY_REDIRECTS) {
      text = "error following redirect for url (" + transfer.redacted_url + ")";
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
      // Only a redirect gets here (a request's own scheme is checked before it starts): to a
      // scheme other than http and https, which curl is told to refuse. The text names where
      // the redirect led, so that the refused scheme shows.
      text = "error following redirect for url (" + refused_redirect_url(transfer) + ")";
    } else if (transfer.headers_complete) {
      // The answer began but its body broke off (a truncated body or a timeout while reading).
      text = "request or response body error";
    } else {
      text = "error sending request for url (" + transfer.redacted_url + ")";
    }
    transfer.shared->report(std::unexpected(TransferError{std::move(text)}));
  }
};

HttpClient::HttpClient(ClientOptions options) : state_(std::make_shared<State>()) {
  ensure_global_init();
  state_->options = options;
  state_->multi = curl_multi_init();
  if (state_->multi != nullptr) {
    state_->thread = std::thread([state = state_.get()] { state->loop(); });
  }
}

HttpClient::~HttpClient() {
  if (state_->multi == nullptr) return;
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake();
  state_->thread.join();
  curl_multi_cleanup(state_->multi);
}

const ClientOptions& HttpClient::options() const noexcept { return state_->options; }

HttpClient::Transfer::~Transfer() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->done = nullptr;
  }
  if (auto client = shared_->client.lock()) {
    {
      const std::lock_guard lock(client->mutex);
      client->to_cancel.push_back(shared_->id);
    }
    client->wake();
  }
}

std::unique_ptr<HttpClient::Transfer> HttpClient::start(HttpRequest request, TransferCallback done) {
  auto shared = std::make_shared<Transfer::Shared>();
  shared->done = std::move(done);
  shared->client = state_;
  shared->id = state_->next_id++;
  auto transfer = std::make_unique<Transfer>(shared);

  auto running = std::make_unique<Running>();
  running->shared = shared;
  running->redacted_url = request.url.redacted();
  running->max_bytes = state_->options.max_response_bytes;
  running->easy.reset(curl_easy_init());
  if (state_->multi == nullptr || !running->easy ||
      (request.url.scheme != "http" && request.url.scheme != "https")) {
    shared->report(std::unexpected(TransferError{"builder error for url (" + running->redacted_url + ")"}));
    return transfer;
  }
  running->request = std::move(request);
  const HttpRequest& sent = running->request;
  CURL* easy = running->easy.get();
  const ClientOptions& options = state_->options;

  const std::string url = sent.url.text();
  // The URL is already in the URL Standard's form: curl sends it as it is, without a second,
  // different reading of its dot segments.
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
  // Credentials set by us (Authorization, a user in the URL) go to the first host only.
  curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* roots = std::getenv("SSL_CERT_FILE"); roots != nullptr && *roots != '\0') {
    curl_easy_setopt(easy, CURLOPT_CAINFO, roots);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options.max_response_bytes));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, running->error_buffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, running.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, running.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, running.get());

  const bool sends_body = !sent.body.empty() || sent.method == "POST" || sent.method == "PUT" ||
                          sent.method == "PATCH";
  if (sent.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (sends_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, sent.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.body.size()));
    if (sent.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, sent.method.c_str());
  } else if (sent.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, sent.method.c_str());
  }

  curl_slist* list = nullptr;
  auto add = [&](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  };
  for (const HttpHeader& header : sent.headers) {
    // "name;" is curl's way to send a header with an empty value.
    add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // curl's own additions for a body: no form content type, no 100-continue round trip.
  if (!sent.has_header("content-type")) add("Content-Type:");
  if (!sent.has_header("expect")) add("Expect:");
  running->headers.reset(list);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  {
    const std::lock_guard lock(state_->mutex);
    state_->to_add.push_back(std::move(running));
  }
  state_->wake();
  return transfer;
}

TransferOutcome HttpClient::send_and_wait(HttpRequest request) {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<TransferOutcome> outcome;
  const auto transfer = start(std::move(request), [&](TransferOutcome result) {
    const std::lock_guard lock(mutex);
    outcome = std::move(result);
    ready.notify_one();
  });
  std::unique_lock lock(mutex);
  ready.wait(lock, [&] { return outcome.has_value(); });
  return std::move(*outcome);
}

HttpClient& shared_http_client() {
  static types::NeverDestroyed<HttpClient> client;
  return *client;
}

}  // namespace qel::http
