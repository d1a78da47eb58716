#include "bindings/nodejs/src/binding/runtime.h"

#include <algorithm>
#include <asio/post.hpp>
#include <iterator>
#include <mutex>

#include "core/async/available_processors.h"

namespace qel::bindings {

Runtime::Runtime(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)), pool_(threads) {}

void Runtime::submit(Task task) {
  bool first = false;
  {
    const std::scoped_lock lock(inbox_mutex_);
    inbox_.push_back(std::move(task));
    first = inbox_.size() == 1;
  }
  // A take is already on its way for an inbox that held a task before.
  if (first) asio::post(pool_, [this] { take_inbox(); });
}

void Runtime::take_inbox() {
  std::vector<Task> taken;
  {
    const std::scoped_lock lock(inbox_mutex_);
    taken.swap(inbox_);
  }
  const std::size_t shares = std::min(threads_, taken.size());
  if (shares <= 1) {
    run_share(std::move(taken));
    return;
  }
  // The first share stays on this thread; each other one wakes a thread of its own.
  const std::size_t per_share = (taken.size() + shares - 1) / shares;
  for (std::size_t begin = per_share; begin < taken.size(); begin += per_share) {
    const std::size_t end = std::min(begin + per_share, taken.size());
    std::vector<Task> share(std::make_move_iterator(taken.begin() + begin),
                            std::make_move_iterator(taken.begin() + end));
    asio::post(pool_, [this, share = std::move(share)]() mutable { run_share(std::move(share)); });
  }
  taken.resize(std::min(per_share, taken.size()));
  run_share(std::move(taken));
}

void Runtime::run_share(std::vector<Task> share) noexcept {
  for (Task& task : share) {
    try {
      task();
    } catch (...) {
      // The task's own report (its promise's settler) has already gone out while unwinding.
    }
    task = nullptr;  // what the task held goes now, not when the whole share is done
  }
}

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
  auto runtime = std::make_shared<Runtime>(async::available_processors());
  current = runtime;
  return runtime;
}

}  // namespace qel::bindings
