// The fixture of the tests on the simulated host: a fresh simulated host
// installed, and a scratch directory as the current directory, removed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sim_host.h"

namespace qsotrak {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files in the scratch directory, as raw bytes.
  void write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;

  SimHost sim;
  std::string dir;

 private:
  std::string old_dir_;
};

}  // namespace qsotrak
