/*
 * Gives a test its own directory to fill with files, links and copies at relative paths. The
 * constructor creates it and the destructor deletes it, so paths taken from the object are useful
 * only during its lifetime.
 */
#pragma once

// A fresh directory under the system's temporary directory, removed with everything in it when
// the test is done.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qel::expression::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-date-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer and
    // path_ is set afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  // A copy would share the path, and the first destructor to run would delete the directory under
  // the other.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing from the destructor. Links
    // are removed themselves, not their targets.
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  void write(const std::filesystem::path& relative, std::string_view content) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << content;
  }
  void link(const std::filesystem::path& relative, const std::filesystem::path& target) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::filesystem::create_symlink(target, path_ / relative);
  }
  void copy_from(const std::filesystem::path& source, const std::filesystem::path& relative) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::filesystem::copy_file(source, path_ / relative);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qel::expression::testing
