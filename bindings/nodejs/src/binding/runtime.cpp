#include "bindings/nodejs/src/binding/runtime.h"

#include <sched.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace qel::bindings {

std::size_t available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // More processors than a cpu_set_t holds, or none reported: the machine's count.
  return std::max(1u, std::thread::hardware_concurrency());
}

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
  auto runtime = std::make_shared<Runtime>(available_processors());
  current = runtime;
  return runtime;
}

}  // namespace qel::bindings
