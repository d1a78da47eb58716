#pragma once

// For the tests of credential sources: a process environment with no cloud set-up of the
// machine's own, a temporary HOME, and cases run in a child process each, since the
// process-wide providers are made once and the cases vary the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace qel::http::testing {

// Clears every variable a credential chain reads, switches the instance metadata off, points
// the other metadata hosts at a closed loopback port, makes a temporary HOME (with HOME/bin first
// on PATH, holding an Azure command-line tool that always fails) and sends whatever would leave
// the machine to a proxy at that closed port (loopback hosts go direct), so that no request of a
// test can reach another address.
void clear_cloud_environment();

// The (temporary) HOME of the case.
inline std::string home() { return std::getenv("HOME"); }

// Sends every request for another host to this proxy URL instead (loopback hosts go direct).
void set_proxy(const std::string& url);

// Writes the text to the file (replacing it); `executable` makes it a script one can run.
void write_file(const std::string& path, std::string_view text, bool executable = false);

// Logs the failure and answers `ok`, for the cases' checks.
bool report(bool ok, const std::string& what);

// Runs the body (a block that returns whether its checks passed) in a fresh child process with
// a cleared environment; the child's temporary HOME goes with it.
#define QEL_EXPECT_IN_CHILD(body)                                                  \
  do {                                                                             \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                \
    EXPECT_EXIT(                                                                   \
        {                                                                          \
          ::qel::http::testing::clear_cloud_environment();                 \
          const bool passed = [&]() -> bool { body }();                            \
          std::filesystem::remove_all(std::getenv("HOME"));                        \
          std::exit(passed ? 0 : 1);                                               \
        },                                                                         \
        ::testing::ExitedWithCode(0), "");                                         \
  } while (false)

}  // namespace qel::http::testing
