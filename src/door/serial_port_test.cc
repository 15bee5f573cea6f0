/*
 * Drives the line set-up, the UART take-over and the session clock against a simulated host and
 * checks what they leave behind. The fixture's sim logs port accesses, which small helpers turn
 * into strings, and counts claims, releases and line set-ups. A test fills drop_file, line_options
 * and the simulated registers or descriptors first, then calls set_up_line or door_open, since
 * both read that shared state at the moment of the call. Tables that go through set_up_line reset
 * the layers for each row, because set_up_line may rewrite the drop file's record.
 */
#include "door/serial_port.h"

#include <cstdio>
#include <string>
#include <vector>

#include "support/door_line_fixture.h"
#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/terminal_output.h"

namespace qsotrak {
namespace {

// Register accesses written as "r 2FC=0B" or "w 2FC=03", so that a wrong
// sequence shows in full.
std::string access(bool write, uint16_t address, uint8_t value) {
  // Room for the longest result: a four-digit address gives "w FFFF=FF", nine characters and the
  // NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%c %03X=%02X", write ? 'w' : 'r', address, value);
  return text;
}
std::string rd(uint16_t address, uint8_t value) { return access(false, address, value); }
std::string wr(uint16_t address, uint8_t value) { return access(true, address, value); }

// Keeps the order and the number of accesses, so comparing the whole vector also catches an extra,
// missing or swapped access. It covers what was logged since port_log was last cleared.
std::vector<std::string> log_of(const SimHost& sim) {
  std::vector<std::string> out;
  for (const auto& a : sim.port_log) out.push_back(access(a.write, a.address, a.value));
  return out;
}

using SerialPortTest = DoorLineTest;

// Numbers outside 1..4 give 0, which door_open takes to mean that there is no port.
TEST_F(SerialPortTest, PortBaseOfComNumber) {
  struct Case {
    int com;
    uint16_t base;
  } cases[] = {{1, 0x3F8}, {2, 0x2F8}, {3, 0x3E8}, {4, 0x2E8}, {0, 0}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(port_base_of(c.com), c.base) << c.com;
}

// Each row has at least one ground for local mode: port 0, rate 0, or a port number without a base
// address, such as 5 at 2400.
TEST_F(SerialPortTest, LocalModeTouchesNoRegister) {
  struct Case {
    int com;
    uint32_t baud;
  } cases[] = {{0, 2400}, {0, 0}, {2, 0}, {5, 2400}, {9, 38400}};
  for (const auto& c : cases) {
    door_state = DoorState{};
    sim.port_log.clear();
    // Differs from the colour door_open sets in foreground and attribute, so the checks below see
    // a real reset.
    current_color = Color{31, 40, 1};
    drop_file.com_port = static_cast<int16_t>(c.com);
    drop_file.baud_rate = c.baud;
    drop_file.minutes_left = 60;
    session_time_cap = 15;
    door_open();
    EXPECT_TRUE(door_state.local) << c.com << " " << c.baud;
    EXPECT_TRUE(door_state.local_echo);
    EXPECT_EQ(current_color.foreground, 37);
    EXPECT_EQ(current_color.background, 40);
    EXPECT_EQ(current_color.attribute, 0);
    // In remote mode these three calls would reach the UART; here each must turn back on
    // door_state.local.
    send_text("hi\n");
    carrier_check();
    door_close();
    EXPECT_TRUE(sim.port_log.empty()) << c.com << " " << c.baud;
    EXPECT_EQ(sim.claim_count, 0);
    EXPECT_EQ(sim.release_count, 0);
  }
  // The window is min(60 - 2, 15) = 15 minutes from the start, so the end time is above 0.
  EXPECT_FALSE(session_over());
}

// The window is the minutes left less 2, capped at 15: 17 gives 15 * 60 = 900, 16 gives 14 * 60 =
// 840, and 0 gives -2 * 60 = -120. The end time itself is compared because session_over only tests
// it against 0 and does not read the clock.
TEST_F(SerialPortTest, SessionWindowFromMinutesLeft) {
  struct Case {
    int32_t minutes_left;
    int32_t window_seconds;
  } cases[] = {{60, 900}, {17, 900}, {16, 840}, {10, 480}, {3, 60},
               {2, 0},    {0, -120}, {-5, -420}};
  for (const auto& c : cases) {
    open_local(1, c.minutes_left);
    EXPECT_EQ(door_state.session_end_time - SimHost::start_seconds(), c.window_seconds)
        << c.minutes_left;
  }
  // An absurd figure still gives a window that is over, not a long one.
  open_local(1, -2'000'000'000);
  // About -120,000,000,000 seconds does not fit 32 bits. The sum is made in 64 bits and clamped to
  // the lowest value, which is negative; a wrapped value could have come out positive.
  EXPECT_TRUE(session_over());
}

TEST_F(SerialPortTest, RemoteOpenTakesTheUartOverAndCloseGivesItBack) {
  sim.mcr = 0x0B;  // DTR, RTS, OUT2
  sim.ier = 0x05;
  sim.line_receive("x");  // left in the receiver by the BBS
  drop_file.com_port = 2;
  drop_file.baud_rate = 2400;
  door_open();
  EXPECT_FALSE(door_state.local);
  EXPECT_EQ(door_state.port_base, 0x2F8);
  EXPECT_EQ(sim.claim_count, 1);
  // OUT2 (08) goes first, 0B becoming 03 with DTR and RTS kept, then the interrupt enable is saved
  // and zeroed. The last two reads discard a pending indication and the stale byte, which would
  // otherwise pass for the caller's first key.
  std::vector<std::string> expected = {rd(0x2FC, 0x0B), wr(0x2FC, 0x03), rd(0x2F9, 0x05),
                                  wr(0x2F9, 0x00), rd(0x2FA, 0x01), rd(0x2F8, 'x')};
  EXPECT_EQ(log_of(sim), expected);
  EXPECT_EQ(sim.line_pending(), 0u);
  EXPECT_EQ(sim.ier, 0);

  sim.port_log.clear();
  door_close();
  // The modem control register is read again before OUT2 is put back, so changes made to its other
  // bits during the session survive: 03 | 08 = 0B.
  expected = {wr(0x2F9, 0x05), rd(0x2FC, 0x03), wr(0x2FC, 0x0B)};
  EXPECT_EQ(log_of(sim), expected);
  EXPECT_EQ(sim.release_count, 1);
  EXPECT_FALSE(sim.line_claimed);
}

// A line handed over on a descriptor is the caller's, whatever the drop
// file's port and rate say; its UART is that of the port named, or COM1's.
TEST_F(SerialPortTest, ALineHandedOverIsRemoteOnAnyPortAndRate) {
  struct Case {
    LineKind kind;
    int com;
    uint32_t baud;
    uint16_t base;
    bool telnet;
  } cases[] = {{LineKind::telnet_socket, 1, 0, 0x3F8, true},
               {LineKind::telnet_socket, 0, 0, 0x3F8, true},
               {LineKind::serial, 2, 19200, 0x2F8, false},
               {LineKind::serial, 7, 0, 0x3F8, false}};
  for (const Case& c : cases) {
    reset_layers_under_test();
    drop_file.line_kind = c.kind;
    drop_file.line_handle = 6;
    // set_up_line asks the host for the kind of descriptor, so it must be in place before the
    // call.
    sim.descriptors[6] = c.telnet ? DescriptorKind::stream_socket : DescriptorKind::terminal;
    drop_file.com_port = static_cast<int16_t>(c.com);
    drop_file.baud_rate = c.baud;
    drop_file.minutes_left = 60;
    session_time_cap = 15;
    ASSERT_EQ(set_up_line(), "");
    EXPECT_EQ(sim.line_setup.descriptor, 6);
    EXPECT_EQ(sim.line_setup.telnet, c.telnet);
    door_open();
    EXPECT_FALSE(door_state.local) << c.com << " " << c.baud;
    EXPECT_EQ(door_state.port_base, c.base);
    // Telnet keys come decoded. The serial rows do not, as no character set is given and the line
    // falls back to code page 437.
    EXPECT_EQ(door_state.keys_decoded, c.telnet);
    door_close();
  }
  // The sim's counts run on through the resets: four rows, one claim and one release each.
  EXPECT_EQ(sim.claim_count, 4);
  EXPECT_EQ(sim.release_count, 4);
}

// --telnet-negotiate asks for character mode on a telnet socket, whether
// the drop file or --socket names it, and nowhere else.
TEST_F(SerialPortTest, OnlyATelnetSocketIsNegotiated) {
  struct Case {
    LineKind kind;
    std::optional<int32_t> socket;
    bool option;
    bool negotiated;
  } cases[] = {{LineKind::telnet_socket, std::nullopt, true, true},
               {LineKind::standard_io, 0, true, true},
               {LineKind::telnet_socket, std::nullopt, false, false},
               {LineKind::serial, std::nullopt, true, false},
               {LineKind::standard_io, std::nullopt, true, false}};
  for (const Case& c : cases) {
    reset_layers_under_test();
    drop_file.line_kind = c.kind;
    drop_file.line_handle = 6;
    line_options.socket = c.socket;
    line_options.telnet_negotiate = c.option;
    sim.descriptors[6] = c.kind == LineKind::serial ? DescriptorKind::terminal
                                                    : DescriptorKind::stream_socket;
    // Used by the row with --socket 0, which turns standard_io into a telnet socket on descriptor
    // 0 in place of 6.
    sim.descriptors[0] = DescriptorKind::stream_socket;
    ASSERT_EQ(set_up_line(), "");
    EXPECT_EQ(sim.line_setup.telnet_negotiate, c.negotiated)
        << static_cast<int>(c.kind) << " " << c.socket.has_value() << " " << c.option;
    EXPECT_EQ(door_state.line.telnet_negotiate, c.negotiated);
  }
}

// A telnet socket handed over must be a connected stream socket, a serial
// line a terminal; any other descriptor, or none, is refused with its
// reason, and the host is not told of it.
TEST_F(SerialPortTest, OnlyAConnectedStreamSocketOrATerminalIsTakenForTheLine) {
  // The ending follows the wanted kind; a descriptor that is not open gets no such ending.
  const std::string socket = "not a connected stream socket";
  const std::string terminal = "not a terminal";
  struct Case {
    LineKind kind;
    DescriptorKind found;
    std::string refusal;  // after "the caller's line, descriptor 4, is "; empty: taken
  } cases[] = {
      {LineKind::telnet_socket, DescriptorKind::stream_socket, ""},
      {LineKind::telnet_socket, DescriptorKind::terminal, "a terminal, " + socket},
      {LineKind::telnet_socket, DescriptorKind::listening_socket, "a listening socket, " + socket},
      {LineKind::telnet_socket, DescriptorKind::unconnected_socket,
       "a stream socket without a peer, " + socket},
      {LineKind::telnet_socket, DescriptorKind::other_socket,
       "a socket that is no stream (a datagram socket), " + socket},
      {LineKind::telnet_socket, DescriptorKind::regular_file, "a regular file, " + socket},
      {LineKind::telnet_socket, DescriptorKind::directory, "a directory, " + socket},
      {LineKind::telnet_socket, DescriptorKind::pipe, "a pipe, " + socket},
      {LineKind::telnet_socket, DescriptorKind::device, "a device that is no terminal, " + socket},
      {LineKind::telnet_socket, DescriptorKind::other, "neither a terminal nor a socket, " + socket},
      {LineKind::telnet_socket, DescriptorKind::not_open, "not open"},
      {LineKind::serial, DescriptorKind::terminal, ""},
      {LineKind::serial, DescriptorKind::stream_socket, "a connected stream socket, " + terminal},
      {LineKind::serial, DescriptorKind::pipe, "a pipe, " + terminal},
      {LineKind::serial, DescriptorKind::device, "a device that is no terminal, " + terminal},
      {LineKind::serial, DescriptorKind::regular_file, "a regular file, " + terminal},
      {LineKind::serial, DescriptorKind::not_open, "not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    reset_layers_under_test();
    drop_file.line_kind = c.kind;
    drop_file.line_handle = 4;
    sim.descriptors[4] = c.found;
    // The count is compared as a difference because it runs on from row to row. A refusal must
    // return before set_line is called.
    const int setups_before = sim.set_line_count;
    EXPECT_EQ(set_up_line(), c.refusal.empty() ? "" : "the caller's line, descriptor 4, is " + c.refusal);
    EXPECT_EQ(sim.set_line_count, setups_before + (c.refusal.empty() ? 1 : 0));
  }
  // A handle no descriptor can have.
  drop_file.line_kind = LineKind::telnet_socket;
  drop_file.line_handle = -1;
  EXPECT_EQ(set_up_line(), "the caller's line, descriptor -1, is not open");
  // Standard input and output are always there, whatever they are.
  drop_file.line_kind = LineKind::standard_io;
  // The handle is still -1 here, but standard_io skips the descriptor check, so it is no ground
  // for refusal.
  EXPECT_EQ(set_up_line(), "");
  EXPECT_EQ(sim.line_setup.descriptor, -1);
}

// --socket takes the place of what the drop file says.
TEST_F(SerialPortTest, TheSocketOptionOverridesTheDropFile) {
  drop_file.line_kind = LineKind::serial;
  drop_file.line_handle = 3;
  line_options.socket = 0;
  // One option sets both character sets; without it the console would take the locale's.
  line_options.charset = Charset::utf8;
  sim.descriptors[0] = DescriptorKind::stream_socket;  // as inetd hands a connection over
  ASSERT_EQ(set_up_line(), "");
  EXPECT_EQ(drop_file.line_kind, LineKind::telnet_socket);
  EXPECT_EQ(drop_file.line_handle, 0);
  EXPECT_EQ(sim.line_setup.descriptor, 0);
  EXPECT_TRUE(sim.line_setup.telnet);
  EXPECT_EQ(sim.line_setup.line_charset, Charset::utf8);
  EXPECT_EQ(sim.line_setup.console_charset, Charset::utf8);
}

// The interrupt enable is written back even when it was 0, while modem control is not touched at
// all. The log holds door_close's access alone, as open_remote leaves it empty.
TEST_F(SerialPortTest, CloseLeavesOut2ClearWhenItWasClear) {
  sim.mcr = 0x03;
  sim.ier = 0x00;
  open_remote();
  EXPECT_FALSE(door_state.saved_out2);
  door_close();
  std::vector<std::string> expected = {wr(0x2F9, 0x00)};
  EXPECT_EQ(log_of(sim), expected);
  EXPECT_EQ(sim.mcr & MCR_OUT2, 0);
}

TEST_F(SerialPortTest, TxReadyRaisesRtsAndReportsCts) {
  sim.mcr = 0x09;  // DTR and OUT2, RTS down
  open_remote();
  EXPECT_EQ(tx_ready(), 16);
  EXPECT_NE(sim.mcr & MCR_RTS, 0);
  // door_open has already cleared OUT2, so 09 reads back as 01, and raising RTS makes it 03. The
  // status shows an empty transmitter at the first read, so there is no wait.
  std::vector<std::string> expected = {rd(0x2FD, 0x60), rd(0x2FC, 0x01), wr(0x2FC, 0x03),
                                  rd(0x2FE, 0x90)};
  EXPECT_EQ(log_of(sim), expected);
  sim.set_cts(false);
  // With CTS down tx_ready returns at once; waiting for CTS is left to its caller, send_byte.
  EXPECT_EQ(tx_ready(), 0);
}

TEST_F(SerialPortTest, ReceivesWhatIsWaiting) {
  open_remote();
  EXPECT_FALSE(rx_ready());
  sim.line_receive("Z");
  EXPECT_TRUE(rx_ready());
  EXPECT_EQ(rx_byte(), 'Z');
  // Taking the byte clears the data-ready bit. rx_byte does not wait, so rx_ready has to be asked
  // first.
  EXPECT_FALSE(rx_ready());
}

TEST_F(SerialPortTest, LostCarrierEndsTheSessionForGood) {
  open_remote();
  EXPECT_TRUE(carrier_check());
  EXPECT_FALSE(session_over());
  sim.set_carrier(false);
  EXPECT_FALSE(carrier_check());
  EXPECT_TRUE(session_over());
  EXPECT_EQ(door_state.session_end_time, 0);
  sim.set_carrier(true);
  // carrier_check reports the line as it is now, but a returning carrier does not reopen the
  // session: the end time stays 0.
  EXPECT_TRUE(carrier_check());
  EXPECT_EQ(door_state.session_end_time, 0);
}

}  // namespace
}  // namespace qsotrak
