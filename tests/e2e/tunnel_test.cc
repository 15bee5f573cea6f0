// A member BBS reaching the door server through a tunnel, as the sysop
// guide sets one up: an SSH tunnel with a key for the member that may open
// the door's port and nothing else, and stunnel with a pre-shared key. The
// door listens on a loopback port through systemd-socket-activate, as its
// systemd socket hands connections over; sshd, stunnel and ssh run on
// loopback ports of their own with every file in the test's scratch
// directory. The key line, the ssh command and the stunnel files are the
// guide's own, read from it, with the test's ports and paths in place of
// the guide's.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "network.h"
#include "visit_fixture.h"

#ifndef QSOTRAK_GUIDE
#error "QSOTRAK_GUIDE must name the sysop guide"
#endif

namespace qsotrak::e2e {
namespace {

using namespace std::string_literals;

constexpr const char* SOCKET_ACTIVATE = "/usr/bin/systemd-socket-activate";
constexpr const char* SSHD = "/usr/sbin/sshd";
constexpr const char* SSH = "/usr/bin/ssh";
constexpr const char* SSH_KEYGEN = "/usr/bin/ssh-keygen";
constexpr const char* STUNNEL = "/usr/bin/stunnel4";

std::string shell_word(const std::string& word) { return "'" + word + "'"; }

// A listening socket, closed when it goes.
struct Listener {
  int fd;
  ~Listener() {
    if (fd >= 0) close(fd);
  }
};

// The indented blocks of the guide's section "### rlogin travels in the
// clear", each without its indent, continued lines ("\" at the end) joined.
std::vector<std::string> guide_blocks() {
  std::ifstream in(QSOTRAK_GUIDE);
  std::vector<std::string> blocks;
  bool inside = false;
  bool in_block = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) {
      inside = line == "### rlogin travels in the clear";
      in_block = false;
      continue;
    }
    if (!inside) continue;
    if (!line.starts_with("    ")) {
      in_block = false;
      continue;
    }
    if (!in_block) blocks.emplace_back();
    in_block = true;
    std::string& block = blocks.back();
    if (block.ends_with("\\")) {
      block.pop_back();
      block += " " + line.substr(line.find_first_not_of(' '));
    } else {
      block += (block.empty() ? "" : "\n") + line.substr(4);
    }
  }
  return blocks;
}

// The guide's block that begins with `start`; "" when it has none.
std::string guide_block(const std::string& start) {
  for (const std::string& block : guide_blocks()) {
    if (block.starts_with(start)) return block;
  }
  ADD_FAILURE() << "no block beginning \"" << start << "\" in " << QSOTRAK_GUIDE;
  return "";
}

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// `text` with `from` in place of `to`, which must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no " << from << " in " << text;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// An stunnel file of the guide's with the test's values for its accept,
// connect and PSKsecrets lines, each of which the guide's value must name.
std::string stunnel_file(const std::string& guide, const std::map<std::string, std::string>& values) {
  std::istringstream in(guide);
  std::string file = "debug = info\n";  // "Accepting new connections" says it listens
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find(" = ");
    const std::string key = line.substr(0, equals);
    if (equals != std::string::npos && (key == "accept" || key == "connect" || key == "PSKsecrets")) {
      const auto value = values.find(line.substr(equals + 3));
      EXPECT_NE(value, values.end()) << "the test has no value for " << line;
      if (value != values.end()) line = key + " = " + value->second;
    }
    file += line + "\n";
  }
  return file;
}

class TunnelTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    for (const char* program : {SOCKET_ACTIVATE, SSHD, SSH, SSH_KEYGEN, STUNNEL}) {
      ASSERT_EQ(access(program, X_OK), 0) << program << " is missing: scripts/ensure-packages.sh installs it";
    }
    write_config();
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
    PlayerRecord john = make_player("John", "Smith@W1AW", "John", "Smith@W1AW", "KB9XYZ");
    john.band_select = 0x10;  // 20 m
    john.mode_select = 0x00;
    write_players({john});
    const CommandRun added = run_command(shell_word(QSOTRAK_SYSOP_BINARY) + " -C " + shell_word(dir_) + " member add W1AW 'The Hub'");
    ASSERT_EQ(added.code, 0) << added.out;
    const std::string said = "Secret of W1AW: ";
    const size_t at = added.out.find(said);
    ASSERT_NE(at, std::string::npos) << added.out;
    secret_ = added.out.substr(at + said.size(), added.out.find('\n', at) - at - said.size());
    // The door server on a loopback port: one door for each connection,
    // handed over as descriptor 3.
    ports_ = free_ports(6);
    door_port_ = std::to_string(next_port());
    ASSERT_TRUE(serve(SOCKET_ACTIVATE,
                      {"-l", "127.0.0.1:" + door_port_, "-a", QSOTRAK_BINARY, "--rlogin", "--socket", "3"}, dir_)
                    .wait_for("Listening on"));
  }
  void TearDown() override {
    // The member's end first, the door server last.
    while (!servers_.empty()) servers_.pop_back();
    VisitTest::TearDown();
  }

  Server& serve(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "") {
    servers_.push_back(std::make_unique<Server>(program, args, dir));
    return *servers_.back();
  }
  Server& door_server() { return *servers_.front(); }
  // A port of those that nothing listened on when the test began.
  int next_port() { return ports_.at(given_ports_++); }

  // John's whole visit through the tunnel's end at `port`: he signs on,
  // marks Texas on 20 m, leaves the board and the honor roll, and the door
  // closes the line.
  void visit(int port) {
    RloginClient client(port);
    ASSERT_TRUE(client.connected());
    client.send("\0John Smith\0W1AW:"s + secret_ + "\0ansi/38400\0"s);
    ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 26));
    EXPECT_EQ(client.output()[0], '\0') << "the door's answer";
    client.send(" ");
    ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 41));
    client.send("TX\r");
    ASSERT_TRUE(client.wait_until(
        [&] { return client.screen().text_at(11, 62, 5) == "TEXAS" && client.screen().fg(11, 62) == 32; },
        "TEXAS marked"));
    ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 41));
    client.send("q\r");
    ASSERT_TRUE(client.wait_until([&] { return client.screen().row_contains(9, "Overall Leader"); }, "honor roll"));
    ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 26));
    client.send(" ");
    ASSERT_TRUE(client.wait_for_close());
    ASSERT_TRUE(door_server().wait_for("died with code 0"));
    EXPECT_EQ(read_players().at(0).band_marks[TEXAS], 0x10) << "Texas is marked on 20 m";
    const std::string log = read_file("QSOTRAK.LOG");
    EXPECT_NE(log.find("start: rlogin from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find(", member W1AW, caller John Smith@W1AW, rlogin socket 3\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("end: exit 0, quit\r\n"), std::string::npos) << log;
  }

  std::string secret_;
  std::vector<int> ports_;
  size_t given_ports_ = 0;
  std::string door_port_;
  std::vector<std::unique_ptr<Server>> servers_;
};

TEST_F(TunnelTest, SshTunnelWithAKeyThatOpensTheDoorsPortOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "sshd serves other users only when it runs as root";
  // sshd wants its (empty) privilege separation directory, which its
  // service makes at boot.
  ASSERT_TRUE(mkdir("/run/sshd", 0755) == 0 || errno == EEXIST);
  const CommandRun keys = run_command(std::string(SSH_KEYGEN) + " -q -t ed25519 -N '' -f " + shell_word(path("host_key")) + " && " +
                       SSH_KEYGEN + " -q -t ed25519 -N '' -C W1AW -f " + shell_word(path("member_key")));
  ASSERT_EQ(keys.code, 0) << keys.out;

  // The guide's key line, opening the door's port here.
  const std::string options = words_of(guide_block("restrict,")).at(0);
  write_file("authorized_keys", replaced(options, "\"127.0.0.1:513\"", "\"127.0.0.1:" + door_port_ + "\"") + " " +
                                    read_file("member_key.pub"));
  const std::string sshd_port = std::to_string(next_port());
  write_file("sshd_config", "Port " + sshd_port +
                                "\nListenAddress 127.0.0.1\n"
                                "HostKey " + path("host_key") + "\n"
                                "AuthorizedKeysFile " + path("authorized_keys") + "\n"
                                "PidFile none\nUsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                                "PasswordAuthentication no\nKbdInteractiveAuthentication no\n");
  Server& sshd = serve(SSHD, {"-D", "-e", "-f", path("sshd_config")});
  ASSERT_TRUE(sshd.wait_for("Server listening on 127.0.0.1 port " + sshd_port + "."));

  // The guide's ssh command, as the test's user, with the test's key and
  // ports, a second forward to a listener of the test's, and the client's
  // own files in the scratch directory.
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  write_file("ssh_config", "");
  const std::vector<std::string> own{"-F", path("ssh_config"), "-p", sshd_port, "-o", "BatchMode=yes",
                                     "-o", "StrictHostKeyChecking=no", "-o",
                                     "UserKnownHostsFile=" + path("known_hosts"), "-o",
                                     "GlobalKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes"};
  const int tunnel_port = next_port();
  int other_port = next_port();
  const Listener other{listen_localhost(other_port)};
  ASSERT_GE(other.fd, 0);
  const int other_tunnel_port = next_port();
  const std::map<std::string, std::string> values{
      {"~/.ssh/qsotrak", path("member_key")},
      {"127.0.0.1:5130:127.0.0.1:513", "127.0.0.1:" + std::to_string(tunnel_port) + ":127.0.0.1:" + door_port_},
      {"qsotrak-tunnel@doors.example.org", std::string(me->pw_name) + "@127.0.0.1"}};
  std::vector<std::string> words = words_of(guide_block("ssh "));
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0], "ssh");
  std::vector<std::string> args = own;
  args.insert(args.end(), {"-v", "-L",
                           "127.0.0.1:" + std::to_string(other_tunnel_port) + ":127.0.0.1:" +
                               std::to_string(other_port)});
  size_t mapped = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const auto value = values.find(words[i]);
    mapped += value != values.end();
    args.push_back(value != values.end() ? value->second : words[i]);
  }
  EXPECT_EQ(mapped, values.size()) << "the guide's key, forward and server are the test's";
  EXPECT_NE(std::find(args.begin(), args.end(), "ExitOnForwardFailure=yes"), args.end());
  Server& ssh = serve(SSH, args);
  ASSERT_TRUE(ssh.wait_for("Local forwarding listening on 127.0.0.1 port " + std::to_string(tunnel_port) + "."));
  ASSERT_TRUE(
      ssh.wait_for("Local forwarding listening on 127.0.0.1 port " + std::to_string(other_tunnel_port) + "."));

  visit(tunnel_port);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(sshd.wait_for("Accepted publickey for " + std::string(me->pw_name)));

  // The key opens no other port: sshd refuses the forward before it
  // connects anywhere, and the connection through it closes.
  {
    RloginClient probe(other_tunnel_port);
    ASSERT_TRUE(probe.connected());
    probe.send("\0John Smith\0W1AW:"s + secret_ + "\0ansi/38400\0"s);
    ASSERT_TRUE(probe.wait_for_close());
    EXPECT_EQ(probe.output(), "");
  }
  ASSERT_TRUE(ssh.wait_for("administratively prohibited"));
  ASSERT_TRUE(sshd.wait_for("port " + std::to_string(other_port) + ", but the request was denied."));
  pollfd reached{other.fd, POLLIN, 0};
  EXPECT_EQ(poll(&reached, 1, 0), 0) << "the other listener was never called";

  // Nor does it run a command: the key's own command answers whatever is
  // asked.
  std::string line = std::string(SSH) + " -n";
  for (const std::string& a : own) line += " " + shell_word(a);
  line += " -i " + shell_word(path("member_key")) + " " + shell_word(values.at("qsotrak-tunnel@doors.example.org"));
  const CommandRun command = run_command(line + " echo command-ran");
  EXPECT_NE(command.code, 0) << command.out;
  EXPECT_EQ(command.out.find("command-ran"), std::string::npos) << command.out;
  EXPECT_NE(command.out.find("This account is currently not available."), std::string::npos) << command.out;
}

TEST_F(TunnelTest, StunnelWithAPreSharedKeyForTheMember) {
  const std::string key = "W1AW:c2VjcmV0IGtleSBvZiB0aGUgaHViIGZvciBxc28=";
  write_file("server.psk", key + "\n");
  write_file("member.psk", key + "\n");
  const std::string server_port = std::to_string(next_port());
  const std::string server_file =
      stunnel_file(guide_block("foreground = yes\n[qsotrak-rlogin]"),
                   {{"5131", "127.0.0.1:" + server_port},
                    {"127.0.0.1:513", "127.0.0.1:" + door_port_},
                    {"/etc/stunnel/qsotrak.psk", path("server.psk")}});
  write_file("server.conf", server_file);
  Server& server = serve(STUNNEL, {path("server.conf")});
  ASSERT_TRUE(server.wait_for("Accepting new connections"));
  const std::string member_guide = guide_block("foreground = yes\n[qsotrak]");
  // A member's stunnel with this key file, listening on a port of its own.
  auto member = [&](const std::string& psk) {
    const int port = next_port();
    write_file(psk + ".conf", stunnel_file(member_guide, {{"127.0.0.1:5130", "127.0.0.1:" + std::to_string(port)},
                                                          {"doors.example.org:5131", "127.0.0.1:" + server_port},
                                                          {"/etc/stunnel/qsotrak.psk", path(psk)}}));
    EXPECT_TRUE(serve(STUNNEL, {path(psk + ".conf")}).wait_for("Accepting new connections"));
    return port;
  };

  // A member whose key is not the server's, and one whose tag the server
  // has no key for: the handshake fails and no door is started.
  write_file("wrong.psk", "W1AW:d3Jvbmcga2V5IG9mIHRoZSBodWIgZm9yIHFzbw==\n");
  write_file("unknown.psk", "K9XX:c2VjcmV0IGtleSBvZiB0aGUgaHViIGZvciBxc28=\n");
  int refused = 0;
  for (const char* psk : {"wrong.psk", "unknown.psk"}) {
    SCOPED_TRACE(psk);
    RloginClient client(member(psk));
    ASSERT_TRUE(client.connected());
    client.send("\0John Smith\0W1AW:"s + secret_ + "\0ansi/38400\0"s);
    ASSERT_TRUE(client.wait_for_close());
    EXPECT_EQ(client.output(), "");
    ASSERT_TRUE(server.wait_for("SSL_accept: ", ++refused));
  }
  door_server().take_ready();
  EXPECT_EQ(door_server().errors().find("Connection from"), std::string::npos) << door_server().errors();
  EXPECT_EQ(read_file("QSOTRAK.LOG").find("rlogin"), std::string::npos) << read_file("QSOTRAK.LOG");

  visit(member("member.psk"));
  if (HasFatalFailure()) return;
  EXPECT_TRUE(server.wait_for("Key configured for PSK identity \"W1AW\"", 2)) << "the wrong key's and John's";
}

}  // namespace
}  // namespace qsotrak::e2e
