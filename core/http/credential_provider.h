#pragma once

// Credential providers: one chain per cloud for the whole process, each member asked in turn.
// A member that finds nothing answers none and the next is asked; a member that finds its source
// but cannot use it answers an error, which ends the chain.
//
// Providers are shared by every thread and may be asked by several requests at once. A signer
// asks again for each request; members that fetch tokens (session tokens of the instance
// metadata service, Google and Azure access tokens) keep them until shortly before they expire.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/http/credentials.h"
#include "core/http/signing_context.h"

namespace qel::http {

struct ProviderError {
  std::string text;  // never holds a secret
};

template <class Credential>
class CredentialProvider {
 public:
  using Outcome = std::expected<std::optional<Credential>, ProviderError>;
  virtual ~CredentialProvider() = default;
  virtual Outcome provide(const SigningContext& context) const = 0;
  virtual std::string debug_text() const = 0;
};

using AwsProvider = CredentialProvider<AwsCredentials>;
using GoogleProvider = CredentialProvider<GoogleToken>;
using AzureProvider = CredentialProvider<AzureCredential>;

// The process-wide providers, each made on first use.
std::shared_ptr<const AwsProvider> aws_provider();
std::shared_ptr<const GoogleProvider> google_provider();
std::shared_ptr<const AzureProvider> azure_provider();

// Which of them have been made (for tests and diagnostics).
struct ProvidersMade {
  bool aws = false;
  bool google = false;
  bool azure = false;
};
ProvidersMade providers_made();

// The wrapper a signer holds: one reference to the process-wide provider, forwarded to as is.
template <class Credential>
class CachedProvider final : public CredentialProvider<Credential> {
 public:
  explicit CachedProvider(std::shared_ptr<const CredentialProvider<Credential>> inner)
      : inner_(std::move(inner)) {}
  typename CredentialProvider<Credential>::Outcome provide(
      const SigningContext& context) const override {
    return inner_->provide(context);
  }
  std::string debug_text() const override { return "CachedProvider(" + inner_->debug_text() + ")"; }
  const CredentialProvider<Credential>* inner() const noexcept { return inner_.get(); }

 private:
  std::shared_ptr<const CredentialProvider<Credential>> inner_;
};

// Asks each member in turn: the first credential or error ends the chain.
template <class Credential>
class ProviderChain final : public CredentialProvider<Credential> {
 public:
  using Member = std::unique_ptr<CredentialProvider<Credential>>;
  ProviderChain(std::string name, std::vector<Member> members)
      : name_(std::move(name)), members_(std::move(members)) {}
  typename CredentialProvider<Credential>::Outcome provide(
      const SigningContext& context) const override {
    for (const Member& member : members_) {
      auto outcome = member->provide(context);
      if (!outcome || *outcome) return outcome;
    }
    return std::nullopt;
  }
  std::string debug_text() const override {
    std::string text = name_ + " [";
    for (std::size_t i = 0; i < members_.size(); ++i) {
      text += (i > 0 ? ", " : "") + members_[i]->debug_text();
    }
    return text + "]";
  }

 private:
  std::string name_;
  std::vector<Member> members_;
};

// The members, for tests: each chain in its order.
std::unique_ptr<AwsProvider> make_aws_chain();
std::unique_ptr<GoogleProvider> make_google_chain();
std::unique_ptr<AzureProvider> make_azure_chain();

}  // namespace qel::http
