#include "bindings/nodejs/src/binding/runtime.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace qel::bindings {

Runtime::Runtime(std::size_t threads) : pool_(threads) {}

Runtime::~Runtime() {
  pool_.stop();
  pool_.join();
}

std::shared_ptr<Runtime> acquire_runtime() {
  // The process-wide runtime is the only shared state the binding layer keeps. Only a
  // weak pointer lives here: a process that ends without tearing its environments down (as
  // process.exit() does) must not join threads from a static destructor.
  static std::mutex mutex;
  static std::weak_ptr<Runtime> current;
  const std::scoped_lock lock(mutex);
  if (std::shared_ptr<Runtime> runtime = current.lock()) return runtime;
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  auto runtime = std::make_shared<Runtime>(threads);
  current = runtime;
  return runtime;
}

}  // namespace qel::bindings
