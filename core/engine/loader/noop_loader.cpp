#include "core/engine/loader/loader.h"

namespace qel::engine {
namespace {

// Holds only the copied key, so dropping the operation before it runs releases nothing else.
asio::awaitable<LoadResult> fail_as_noop(std::string key) {
  co_return std::unexpected(
      LoaderError::internal(std::move(key), BoxedError::message("Loader is no-op")));
}

}  // namespace

void NoopLoader::debug(std::string& out) const { out += "NoopLoader"; }

asio::awaitable<LoadResult> NoopLoader::load(std::string_view key) {
  return fail_as_noop(std::string(key));
}

}  // namespace qel::engine
