#pragma once

// Joins a relative import to the name of the module that makes it, the way paths are joined:
// the base name's last "/"-separated component is dropped, the requested name's components are
// appended, empty and "." components vanish, and ".." removes the component before it when there
// is one that is not itself "..", else it stays.

#include <string>
#include <string_view>

namespace qel::js {

std::string join_module_path(std::string_view base, std::string_view requested);

}  // namespace qel::js
