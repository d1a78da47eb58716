#pragma once

// The signing region of AWS requests whose configuration names none.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel::http {

// AWS_REGION when it is set and UTF-8 (an empty value counts as set), else AWS_DEFAULT_REGION
// under the same rule, else none. Computed once per process, on first need: later changes of the
// environment are not seen.
const std::optional<std::string>& default_region();

// The rule above over any environment; `lookup` answers a variable's value, or none when unset.
std::optional<std::string> region_from_environment(
    const std::function<std::optional<std::string>(std::string_view)>& lookup);

// The text of an environment variable, or none when it is unset or not valid UTF-8.
std::optional<std::string> environment_text(std::string_view name);

bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace qel::http
