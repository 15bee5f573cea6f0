// A scratch door directory for one end-to-end test: the configuration, the
// drop file and the data files that the test writes, the door started in it,
// and the data files read back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door_process.h"
#include "records/data_files.h"

namespace qsotrak::e2e {

// The lines of DORINFO1.DEF that the tests vary.
struct Caller {
  std::string first = "JOHN";
  std::string last = "SMITH";
  std::string com = "COM0";
  std::string line = "0 BAUD,N,8,1";
  int graphics = 1;
  int minutes = 60;
};

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;

  // QSOTRAK.CFG with DOS line ends; the drop file is looked for in the
  // door's own directory.
  void write_config(const std::string& title = "Test BBS WAS Competition", const std::string& eighth = "RTTY",
                    const std::string& begin_date = "01/01/26") const;
  void write_drop_file(const Caller& caller = Caller()) const;
  // Both of the above with their defaults.
  void write_setup(const Caller& caller = Caller()) const {
    write_config();
    write_drop_file(caller);
  }

  // A player record as registration makes it, without marks, on category 0.
  static PlayerRecord make_player(const std::string& first, const std::string& last,
                                  const std::string& display_first, const std::string& display_last,
                                  const std::string& call);
  void write_players(const std::vector<PlayerRecord>& players) const;
  std::vector<PlayerRecord> read_players() const;

  // Starts the door in the scratch directory.
  DoorProcess& start(const std::vector<std::string>& args = {});

  std::string dir_;
  std::unique_ptr<DoorProcess> door_;
};

// The text of a fixed-width field up to its terminator.
template <size_t N>
std::string field(const char (&f)[N]) {
  size_t n = 0;
  while (n < N && f[n] != '\0') ++n;
  return std::string(f, n);
}

}  // namespace qsotrak::e2e
