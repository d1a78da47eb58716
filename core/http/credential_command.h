#pragma once

// Commands that hand out credentials (a profile's credential_process, the Azure command-line
// tool), run directly, never through a shell: no expansion, globbing, redirection or pipes.
// The command reads nothing (its input is /dev/null), its error output is dropped (it may hold
// secrets, and nothing here logs it), and what it writes is read up to a cap; a command that
// outlasts its time is killed with its whole process group.

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/limits.h"

namespace qel::http {

// The words of a command line as the credential_process entry writes them (POSIX shell
// quoting without any expansion): blanks separate words; a backslash outside quotes keeps the
// next character; single quotes keep everything up to the next single quote; double quotes
// keep everything but `\"` and `\\`, which stand for the quote and the backslash. An open quote
// or a trailing backslash is an error.
std::expected<std::vector<std::string>, std::string> split_command_line(std::string_view line);

struct CommandLimits {
  std::chrono::milliseconds timeout{types::limits::credential_command_timeout_ms};
  std::size_t max_output = types::limits::credential_command_max_output_bytes;
};

struct CommandOutcome {
  enum class Ending { Exited, NotFound, Failed, TimedOut, TooMuchOutput };
  Ending ending = Ending::Failed;
  int exit_code = -1;  // when it exited
  std::string output;  // what it wrote to its standard output
};

// Runs argv[0] (looked up on PATH when it holds no "/") with the process's environment and
// waits for it within the limits.
CommandOutcome run_credential_command(const std::vector<std::string>& argv, CommandLimits limits = {});

}  // namespace qel::http
