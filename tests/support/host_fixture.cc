/*
 * Switches the process's host and current directory around each test: SetUp notes the old
 * directory before it moves, and TearDown moves back before it deletes. The file helpers hand
 * names on unchanged, so a relative name lands in the scratch directory because that is the
 * current one.
 */
#include "support/host_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_failures.h"
#include "platform/host.h"

namespace qsotrak {

void HostTest::SetUp() {
  clear_file_failure();
  set_host(&sim);
  old_dir_ = std::filesystem::current_path().string();
  char tmpl[] = "/tmp/qsotrak-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  ASSERT_NE(made, nullptr);
  dir = made;
  std::filesystem::current_path(dir);
}

void HostTest::TearDown() {
  std::filesystem::current_path(old_dir_);
  std::error_code ec;
  // Deleting the directory's entries needs the owner's rights on it, which a test may have
  // removed.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir, ec);
  set_host(nullptr);
}

void HostTest::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string HostTest::read_file(const std::string& name) const {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool HostTest::file_exists(const std::string& name) const {
  return std::filesystem::exists(name);
}

}  // namespace qsotrak
