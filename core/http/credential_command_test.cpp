#include "core/http/credential_command.h"

#include <gtest/gtest.h>

namespace qel::http {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
  const char* error;  // when the line is refused
};

TEST(SplitCommandLineTest, QuotesWithoutExpansion) {
  const SplitCase cases[] = {
      {"  tool  --flag value ", {"tool", "--flag", "value"}, nullptr},
      {"'/opt/my tools/cred' 'a b' c", {"/opt/my tools/cred", "a b", "c"}, nullptr},
      {R"("say \"hi\" \\ \n" x)", {R"(say "hi" \ \n)", "x"}, nullptr},
      {R"(a\ b c\'d)", {"a b", "c'd"}, nullptr},
      {"pre'fix 'post", {"prefix post"}, nullptr},
      {"$HOME * `id` ; | > x", {"$HOME", "*", "`id`", ";", "|", ">", "x"}, nullptr},
      {"'' \"\"", {"", ""}, nullptr},
      {"", {}, nullptr},
      {"'open", {}, "an unclosed quote"},
      {"\"open \\\"", {}, "an unclosed quote"},
      {"trailing\\", {}, "a trailing backslash"},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(row.line);
    const auto words = split_command_line(row.line);
    if (row.error != nullptr) {
      ASSERT_FALSE(words.has_value());
      EXPECT_EQ(words.error(), row.error);
    } else {
      ASSERT_TRUE(words.has_value()) << words.error();
      EXPECT_EQ(*words, row.words);
    }
  }
}

using Ending = CommandOutcome::Ending;

struct RunCase {
  const char* name;
  std::vector<std::string> argv;
  Ending ending;
  int exit_code;
  const char* output;
};

TEST(RunCredentialCommandTest, EndingsOutputAndLimits) {
  const CommandLimits limits{std::chrono::milliseconds(300), 1000};
  const RunCase cases[] = {
      {"Output", {"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME"}, Ending::Exited, 0, "a b|$HOME|"},
      {"ExitCode", {"/bin/sh", "-c", "echo partial; exit 3"}, Ending::Exited, 3, "partial\n"},
      // Error output is dropped and input is empty, so a command reading it ends at once.
      {"ErrorOutputDropped", {"/bin/sh", "-c", "echo secret >&2; echo out"}, Ending::Exited, 0, "out\n"},
      {"InputIsEmpty", {"cat"}, Ending::Exited, 0, ""},
      {"FoundOnPath", {"true"}, Ending::Exited, 0, ""},
      {"NotOnPath", {"qel-no-such-command"}, Ending::NotFound, -1, ""},
      {"NoSuchFile", {"/nonexistent/tool"}, Ending::NotFound, -1, ""},
      {"Empty", {}, Ending::Failed, -1, ""},
      // Killed with whatever it started: the grandchild holds the output open as well.
      {"TimedOut", {"/bin/sh", "-c", "sleep 30 & sleep 30"}, Ending::TimedOut, -1, ""},
      {"ClosedOutputButRunning", {"/bin/sh", "-c", "exec >&-; sleep 30"}, Ending::TimedOut, -1, ""},
      {"TooMuchOutput", {"yes"}, Ending::TooMuchOutput, -1, ""},
  };
  for (const RunCase& row : cases) {
    SCOPED_TRACE(row.name);
    const CommandOutcome outcome = run_credential_command(row.argv, limits);
    EXPECT_EQ(outcome.ending, row.ending);
    EXPECT_EQ(outcome.exit_code, row.exit_code);
    EXPECT_EQ(outcome.output, row.output);
  }
}

}  // namespace
}  // namespace qel::http
