#pragma once

// Tokens a credential source fetched, kept for the process until shortly before they expire
// (still_valid's margin), so that every signed request does not cost another exchange. Keyed by
// what the token was fetched for (the endpoint, identity and scope), so that a changed
// environment never receives a token meant for another. Safe for concurrent requests: two that
// miss at once both fetch, and the later answer is kept.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/http/credentials.h"

namespace qel::http {

template <class Token>
class TokenCache {
 public:
  std::optional<Token> find(const std::string& key, Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end() || !still_valid(found->second.expiry, now)) return std::nullopt;
    return found->second.token;
  }

  // A token whose expiry is unknown, or already within the margin, is not kept.
  void keep(const std::string& key, const Token& token, std::optional<Clock::time_point> expiry,
            Clock::time_point now) {
    if (!expiry || !still_valid(expiry, now)) return;
    const std::lock_guard lock(mutex_);
    entries_.insert_or_assign(key, Entry{token, *expiry});
  }

  void forget(const std::string& key) {
    const std::lock_guard lock(mutex_);
    entries_.erase(key);
  }

 private:
  struct Entry {
    Token token;
    std::optional<Clock::time_point> expiry;
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The token kept for the key, else what `fetch` answers (an expected optional token), which is
// kept when it is a token whose expiry `expiry_of` knows.
template <class Token, class Fetch, class ExpiryOf>
auto kept_or_fetched(TokenCache<Token>& cache, const std::string& key, Fetch&& fetch, ExpiryOf&& expiry_of)
    -> decltype(fetch()) {
  const Clock::time_point now = Clock::now();
  if (std::optional<Token> kept = cache.find(key, now)) return std::move(*kept);
  auto fetched = fetch();
  if (fetched && *fetched) cache.keep(key, **fetched, expiry_of(**fetched), now);
  return fetched;
}

}  // namespace qel::http
