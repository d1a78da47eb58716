#include "core/http/credential_provider.h"

#include <atomic>

#include "core/types/support/never_destroyed.h"

namespace qel::http {

namespace {

std::atomic<bool> aws_made{false};
std::atomic<bool> google_made{false};
std::atomic<bool> azure_made{false};

// Each slot is filled once, behind the run-once guard of a function-local static, and never
// emptied: a signing still running when the process ends goes on using it.
template <class Provider, class Make>
std::shared_ptr<const Provider> made_once(std::atomic<bool>& made, Make make) {
  static const types::NeverDestroyed<std::shared_ptr<const Provider>> provider([&] {
    made = true;
    return std::shared_ptr<const Provider>(make());
  }());
  return *provider;
}

}  // namespace

std::shared_ptr<const AwsProvider> aws_provider() {
  return made_once<AwsProvider>(aws_made, make_aws_chain);
}
std::shared_ptr<const GoogleProvider> google_provider() {
  return made_once<GoogleProvider>(google_made, make_google_chain);
}
std::shared_ptr<const AzureProvider> azure_provider() {
  return made_once<AzureProvider>(azure_made, make_azure_chain);
}

ProvidersMade providers_made() { return {aws_made, google_made, azure_made}; }

}  // namespace qel::http
