/*
 * Dirties the door layer's shared variables, calls the reset and checks that the starting values
 * are back.
 */
#include "door/door_globals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"

namespace qsotrak {
namespace {

TEST(DoorGlobals, ResetLeavesNothingOfARun) {
  // A nonzero fill lets the comparisons below notice a field that the reset passes over.
  std::memset(&door_config, 0x5A, sizeof door_config);
  std::memset(&drop_file, 0x5A, sizeof drop_file);
  session_time_cap = 15;
  drop_file_used = "/bbs/node1/DORINFO1.DEF";
  // The starting value is true, so only false can show that the reset touched it.
  door_state.local = false;
  door_state.port_base = 0x2F8;
  door_state.session_end_time = 1'000'000'900;
  door_state.line_after_cr = true;
  door_state.line_escape = EscapeStage::CSI;
  door_state.end_reason = SessionEnd::IDLE;
  current_color = Color{37, 40, 1};

  reset_door_globals();

  // Raw bytes are compared, which holds only while DoorConfig has no padding; a field that brings
  // some calls for checks field by field, as below.
  const DoorConfig no_config{};
  EXPECT_EQ(std::memcmp(&door_config, &no_config, sizeof door_config), 0);
  // The drop file's record has padding between its fields: each field.
  const DropFileInfo no_drop_file{};
  // This one comparison covers what is declared before com_port; a field added after it needs its
  // own check.
  EXPECT_EQ(std::memcmp(&drop_file, &no_drop_file, offsetof(DropFileInfo, com_port)), 0);
  EXPECT_EQ(drop_file.com_port, 0);
  EXPECT_EQ(drop_file.graphics, 0);
  EXPECT_EQ(drop_file.baud_rate, 0u);
  EXPECT_EQ(drop_file.minutes_left, 0);
  EXPECT_EQ(drop_file.line_kind, LineKind::standard_io);
  EXPECT_EQ(drop_file.line_handle, 0);
  EXPECT_EQ(session_time_cap, 0);
  EXPECT_TRUE(drop_file_used.empty());
  EXPECT_TRUE(door_state.local);  // a door is local until door_open decides
  EXPECT_EQ(door_state.port_base, 0);
  EXPECT_EQ(door_state.session_end_time, 0);
  EXPECT_FALSE(door_state.line_after_cr);
  EXPECT_EQ(door_state.line_escape, EscapeStage::NONE);
  EXPECT_EQ(door_state.end_reason, SessionEnd::NOT_ENDED);
  EXPECT_EQ(current_color.foreground, 0);
  EXPECT_EQ(current_color.background, 0);
  EXPECT_EQ(current_color.attribute, 0);
}

}  // namespace
}  // namespace qsotrak
