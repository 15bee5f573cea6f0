// The fixture of the door's unit tests: a fresh simulated host, every global
// record back to its starting state, and a scratch directory as the current
// directory, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim_host.h"

namespace qsotrak {

// Puts every global of the door back to its state at program start.
void reset_door_globals();

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body`; returns the exit code it ended the program with, or -1 when
  // it returned normally.
  static int exit_code_of(const std::function<void()>& body);
  // Runs the whole program with these arguments (without the program's
  // name) and returns its exit code.
  int run_program(const std::vector<std::string>& args);

  // Files in the scratch directory, as raw bytes.
  void write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;

  // Writes QSOTRAK.CFG (drop file in the scratch directory itself) and a
  // DORINFO1.DEF for a caller, both with CR LF line ends.
  void write_config(const std::string& title = "Test BBS WAS Competition",
                    const std::string& eighth_mode = "RTTY",
                    const std::string& begin_date = "01/01/26");
  void write_drop_file(const std::string& first, const std::string& last,
                       int com_port = 0, int baud = 0, int graphics = 1,
                       int minutes_left = 60);

  SimHost sim;
  std::string dir;

 private:
  std::string old_dir_;
};

}  // namespace qsotrak
