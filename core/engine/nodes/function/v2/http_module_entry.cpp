#include "core/engine/nodes/function/v2/http_module_entry.h"

#include "core/engine/config/engine_config.h"
#include "core/http/http_module.h"

namespace qel::engine {

js::NativeModule http_module_entry(std::shared_ptr<SpawnedTasks::Inbox> inbox) {
  auto host = std::make_shared<http::HttpModuleHost>();
  host->post = [inbox](std::function<void()> task) { inbox->post(std::move(task)); };
  host->request_started = [inbox] { inbox->work_started(); };
  host->request_settled = [inbox] { inbox->work_ended(); };
  host->http_auth_enabled = [] { return engine_config().http_auth(); };
  return http::http_native_module(std::move(host));
}

}  // namespace qel::engine
