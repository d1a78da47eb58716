#include "core/http/credential_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <thread>

extern char** environ;

namespace qel::http {

std::expected<std::vector<std::string>, std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      if (++at == line.size()) return std::unexpected(std::string("a trailing backslash"));
      word += line[at];
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', at + 1);
      if (close == std::string_view::npos) return std::unexpected(std::string("an unclosed quote"));
      word += line.substr(at + 1, close - at - 1);
      at = close;
    } else if (c == '"') {
      for (++at;; ++at) {
        if (at == line.size()) return std::unexpected(std::string("an unclosed quote"));
        if (line[at] == '"') break;
        if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
        word += line[at];
      }
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const noexcept { return fd_; }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

using SteadyClock = std::chrono::steady_clock;

int milliseconds_until(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left.count(), 1000));
}

// Waits for the child until the deadline; a child still running then is killed with its group.
std::optional<int> wait_for_exit(pid_t child, SteadyClock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 && errno != EINTR) return -1;
    if (SteadyClock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void kill_and_reap(pid_t child) {
  ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

CommandOutcome run_credential_command(const std::vector<std::string>& argv, CommandLimits limits) {
  CommandOutcome outcome;
  if (argv.empty() || argv[0].empty()) return outcome;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return outcome;
  FileDescriptor read_end(ends[0]);
  FileDescriptor write_end(ends[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else of this process (sockets, files) reaches the command.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // Its own process group, so that a timeout ends whatever it started too; default signal
  // handling, whatever this process has set up.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigmask(&setup.attributes, &no_mask);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> arguments;
  for (const std::string& word : argv) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0].c_str(), &setup.actions, &setup.attributes,
                                     arguments.data(), environ);
  write_end.reset();  // the child holds the only writing end now
  if (spawned != 0) {
    outcome.ending = spawned == ENOENT || spawned == EACCES || spawned == ENOTDIR
                         ? CommandOutcome::Ending::NotFound
                         : CommandOutcome::Ending::Failed;
    return outcome;
  }

  const SteadyClock::time_point deadline = SteadyClock::now() + limits.timeout;
  char buffer[4096];
  for (;;) {
    if (SteadyClock::now() >= deadline) {
      kill_and_reap(child);
      outcome.ending = CommandOutcome::Ending::TimedOut;
      return outcome;
    }
    pollfd waiting{read_end.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, milliseconds_until(deadline));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t count = ::read(read_end.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // the end of its output
    if (outcome.output.size() + static_cast<std::size_t>(count) > limits.max_output) {
      kill_and_reap(child);
      outcome.output.clear();
      outcome.ending = CommandOutcome::Ending::TooMuchOutput;
      return outcome;
    }
    outcome.output.append(buffer, static_cast<std::size_t>(count));
  }
  const std::optional<int> exit_code = wait_for_exit(child, deadline);
  if (!exit_code) {
    kill_and_reap(child);
    outcome.ending = CommandOutcome::Ending::TimedOut;
    return outcome;
  }
  outcome.exit_code = *exit_code;
  outcome.ending = CommandOutcome::Ending::Exited;
  return outcome;
}

}  // namespace qel::http
