#include "core/js/module_path.h"

#include <vector>

namespace qel::js {
namespace {

void append_components(std::string_view path, std::vector<std::string_view>& components) {
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (component == "..") {
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
      } else {
        components.push_back(component);
      }
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    if (slash == std::string_view::npos) return;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string join_module_path(std::string_view base, std::string_view requested) {
  std::vector<std::string_view> components;
  const std::size_t last_slash = base.rfind('/');
  if (last_slash != std::string_view::npos) append_components(base.substr(0, last_slash), components);
  append_components(requested, components);
  std::string joined;
  for (const std::string_view component : components) {
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  return joined;
}

}  // namespace qel::js
