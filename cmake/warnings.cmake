# Warnings are errors on our own code only; third-party headers come in as SYSTEM.
add_library(qel_warnings INTERFACE)
target_compile_options(qel_warnings INTERFACE -Wall -Wextra -Werror
  # GCC 12 reports std::variant and std::optional members as "maybe uninitialized", and
  # std::string concatenations as overlapping copies (-Wrestrict), in optimised builds where
  # neither is the case; the sanitizer build checks the real thing.
  -Wno-maybe-uninitialized -Wno-restrict)
