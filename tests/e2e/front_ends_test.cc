// The front-ends that the package ships for a door without a BBS, run as
// the sysop sets them up and called with Debian's telnet client under a
// pseudo-terminal: the systemd socket and service (through
// systemd-socket-activate, which starts the service's command for each
// connection as systemd does), and the inetd line and the xinetd file with
// inetutils' telnetd (through systemd-socket-activate --inetd, which hands
// each connection over as inetd's nowait services have it). Each runs the
// installed wrapper qsotrak-node from the examples, which gives every
// connection a node and a drop file of its own.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "network.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr const char* SOCKET_ACTIVATE = "/usr/bin/systemd-socket-activate";
constexpr const char* TELNET = "/usr/bin/telnet";
constexpr const char* TELNETD = "/usr/sbin/telnetd";
// Where the guide has the sysop install the wrapper, as the examples name it.
constexpr const char* WRAPPER_PLACE = "/usr/local/sbin/qsotrak-node";

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string text_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of `key` in a file of "key=value" (systemd) or "key = value"
// (xinetd) lines, comments aside; "" when it has none.
std::string setting(const std::string& file, const std::string& key) {
  std::istringstream in(text_of(file));
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t equals = line.find('=', start);
    if (equals == std::string::npos) continue;
    std::string name = line.substr(start, equals - start);
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name != key) continue;
    const size_t value = line.find_first_not_of(" \t", equals + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

class FrontEndTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    if (access(SOCKET_ACTIVATE, X_OK) != 0) GTEST_SKIP() << "no systemd-socket-activate (Debian package systemd)";
    if (access(TELNET, X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian package inetutils-telnet)";
    // The package's files as an install puts them, the wrapper naming the
    // door installed beside it.
    const std::string install = std::string(QSOTRAK_CMAKE) + " --install " + QSOTRAK_BUILD_DIR + " --prefix " +
                                path("prefix") + " >" + path("install.txt") + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << read_file("install.txt");
    examples_ = path("prefix/share/doc/qsotrak/examples");
    door_dir_ = path("door");
    std::filesystem::create_directory(door_dir_);
  }
  void TearDown() override {
    callers_.clear();
    server_.reset();
    VisitTest::TearDown();
  }

  std::string example(const std::string& name) const { return examples_ + "/" + name; }
  // The wrapper where the example expects it, with the door's directory of
  // the test.
  std::vector<std::string> wrapper_for(const std::string& named) const {
    EXPECT_EQ(named, WRAPPER_PLACE);
    return {example("qsotrak-node"), "-C", door_dir_};
  }

  // Starts the superserver on a free port with these arguments before the
  // command, and waits until it listens.
  ::testing::AssertionResult serve(std::vector<std::string> args, const std::vector<std::string>& command) {
    port_ = std::to_string(free_port());
    args.insert(args.begin(), {"-l", "127.0.0.1:" + port_});
    args.insert(args.end(), command.begin(), command.end());
    server_ = std::make_unique<Server>(SOCKET_ACTIVATE, args);
    return server_->wait_for("Listening on");
  }

  // A caller's telnet client, connected, at the wrapper's first question.
  DoorProcess& call() {
    Launch client;
    client.program = TELNET;
    callers_.push_back(std::make_unique<DoorProcess>(dir_, std::vector<std::string>{"127.0.0.1", port_}, client));
    return *callers_.back();
  }
  static ::testing::AssertionResult gives_names(DoorProcess& caller, const std::string& first,
                                               const std::string& last) {
    auto r = caller.wait_for_text("Your first name: ");
    if (!r) return r;
    caller.send(first + "\r");
    r = caller.wait_for_text("Your last name: ");
    if (!r) return r;
    caller.send(last + "\r");
    return ::testing::AssertionSuccess();
  }
  static ::testing::AssertionResult at_title(DoorProcess& caller) {
    auto r = caller.wait_for_text("Welcome to", 3);
    return r ? caller.wait_for_prompt(ANY_KEY, 24, 24, 26) : r;
  }
  // A new caller on the title screen registers, leaves the board at once
  // and sees the honor roll and the goodbye; the door then closes the line.
  static void registers_and_quits(DoorProcess& caller, const std::string& call) {
    caller.send(" ");
    ASSERT_TRUE(caller.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
    caller.send(call + "\r");
    ASSERT_TRUE(caller.wait_for_prompt(BOARD_PROMPT_ALL, 21, 21, 30));
    caller.send("q\r");
    ASSERT_TRUE(caller.wait_for_text("Overall Leader", 9));
    ASSERT_TRUE(caller.wait_for_prompt(ANY_KEY, 24, 24, 26));
    caller.send(" ");
    ASSERT_TRUE(caller.wait_for_text("CHAMPIONSHIP!", 17));
    closes(caller);
  }
  // The door closes the line, and the client ends.
  static void closes(DoorProcess& caller) {
    EXPECT_EQ(caller.wait_for_exit(), 0) << caller.failure_context();
    EXPECT_NE(caller.error_output().find("Connection closed by foreign host."), std::string::npos)
        << caller.failure_context();
  }
  std::string door_file(const std::string& name) const { return text_of(door_dir_ + "/" + name); }

  std::string examples_;
  std::string door_dir_;
  std::string port_;
  std::unique_ptr<Server> server_;
  std::vector<std::unique_ptr<DoorProcess>> callers_;
};

TEST_F(FrontEndTest, SystemdSocketGivesEachCallerANodeOfHisOwn) {
  // The socket hands each connection over (Accept=yes); the service runs
  // the wrapper on it with the door told the descriptor, standard input and
  // output on nothing.
  EXPECT_EQ(setting(example("qsotrak.socket"), "Accept"), "yes");
  EXPECT_EQ(setting(example("qsotrak.socket"), "ListenStream"), "23");
  const std::string service = example("qsotrak@.service");
  EXPECT_EQ(setting(service, "StandardInput"), "null");
  EXPECT_EQ(setting(service, "StandardOutput"), "null");
  EXPECT_EQ(setting(service, "StandardError"), "journal");
  std::vector<std::string> command = words_of(setting(service, "ExecStart"));
  ASSERT_FALSE(command.empty());
  std::vector<std::string> run = wrapper_for(command[0]);
  run.insert(run.end(), command.begin() + 1, command.end());
  EXPECT_NE(std::find(run.begin(), run.end(), "--socket"), run.end());
  std::ofstream(door_dir_ + "/QSOTRAK.CFG") << "Test BBS WAS Competition\r\n.\r\nRTTY\r\n01/01/26\r\n";
  ASSERT_TRUE(serve({"--accept"}, run));

  DoorProcess& john = call();
  ASSERT_TRUE(john.wait_for_text("QSOTRAK, node 1."));
  ASSERT_TRUE(gives_names(john, "John", "Smith"));
  ASSERT_TRUE(at_title(john));
  DoorProcess& mary = call();
  ASSERT_TRUE(mary.wait_for_text("QSOTRAK, node 2.")) << "node 1 is John's";
  ASSERT_TRUE(gives_names(mary, "Mary", "Jones"));
  ASSERT_TRUE(at_title(mary));
  EXPECT_NE(door_file("nodes/DORINFO1.DEF").find("\r\nJohn\r\nSmith\r\n"), std::string::npos);
  EXPECT_NE(door_file("nodes/DORINFO2.DEF").find("\r\nMary\r\nJones\r\n"), std::string::npos);

  mary.hang_up();
  registers_and_quits(john, "kb9xyz");
  if (HasFatalFailure()) return;
  // Node 1 is free again once John's door has ended.
  ASSERT_TRUE(server_->wait_for("died with code 0"));
  DoorProcess& next = call();
  ASSERT_TRUE(next.wait_for_text("QSOTRAK, node 1."));
  next.hang_up();

  const std::string log = door_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("start: drop file " + door_dir_ + "/nodes/DORINFO1.DEF, caller John Smith, telnet socket 3"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("start: drop file " + door_dir_ + "/nodes/DORINFO2.DEF, caller Mary Jones, telnet socket 3"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("end: exit 0, quit"), std::string::npos) << log;
  EXPECT_NE(log.find("registered John Smith as KB9XYZ"), std::string::npos) << log;
  // The door's messages went to the journal, never to a caller.
  EXPECT_NE(server_->errors().find("Creating necessary System files"), std::string::npos) << server_->errors();
  EXPECT_EQ(john.output().find("Creating necessary"), std::string::npos);
}

// The inetd line and the xinetd file run the same command: telnetd, which
// runs the wrapper in place of login on a pseudo-terminal of its own.
struct TelnetdExample {
  const char* file;
  bool configured;  // the door's directory has its QSOTRAK.CFG
};

void PrintTo(const TelnetdExample& e, std::ostream* out) {
  *out << e.file << (e.configured ? "" : " without QSOTRAK.CFG");
}

class TelnetdFrontEndTest : public FrontEndTest, public ::testing::WithParamInterface<TelnetdExample> {};

// telnetd and its arguments as the example gives them.
std::vector<std::string> telnetd_command(const std::string& file) {
  if (file.ends_with(".xinetd")) {
    EXPECT_EQ(setting(file, "socket_type"), "stream");
    EXPECT_EQ(setting(file, "wait"), "no");
    std::vector<std::string> command{setting(file, "server")};
    for (const std::string& w : words_of(setting(file, "server_args"))) command.push_back(w);
    return command;
  }
  // An inetd.conf line: service, socket type, protocol, wait, user, server,
  // then the server's arguments from its name on.
  std::istringstream in(text_of(file));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields = words_of(line);
    if (fields.empty() || fields[0][0] == '#') continue;
    EXPECT_GE(fields.size(), 7u) << line;
    if (fields.size() < 7) return {};
    EXPECT_EQ(fields[1], "stream");
    EXPECT_EQ(fields[3], "nowait");
    std::vector<std::string> command{fields[5]};
    command.insert(command.end(), fields.begin() + 7, fields.end());
    return command;
  }
  ADD_FAILURE() << "no service line in " << file;
  return {};
}

TEST_P(TelnetdFrontEndTest, TelnetdRunsTheWrapperAndKeepsTheSysopsMessagesFromTheCaller) {
  if (access(TELNETD, X_OK) != 0) GTEST_SKIP() << "no telnetd (Debian package inetutils-telnetd)";
  std::vector<std::string> command = telnetd_command(example(GetParam().file));
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(command[0], TELNETD);
  // telnetd takes the wrapper's command line as one argument of -E.
  auto e = std::find(command.begin(), command.end(), "-E");
  ASSERT_NE(e, command.end());
  ASSERT_NE(e + 1, command.end());
  std::string wrapper;
  for (const std::string& w : wrapper_for(*(e + 1))) wrapper += (wrapper.empty() ? "" : " ") + w;
  *(e + 1) = wrapper;
  if (GetParam().configured) {
    std::ofstream(door_dir_ + "/QSOTRAK.CFG") << "Test BBS WAS Competition\r\n.\r\nRTTY\r\n01/01/26\r\n";
  }
  ASSERT_TRUE(serve({"--accept", "--inetd"}, command));

  DoorProcess& john = call();
  ASSERT_TRUE(john.wait_for_text("QSOTRAK, node 1."));
  ASSERT_TRUE(gives_names(john, "John", "Smith"));
  if (GetParam().configured) {
    ASSERT_TRUE(at_title(john));
    registers_and_quits(john, "kb9xyz");
    const std::string log = door_file("QSOTRAK.LOG");
    EXPECT_NE(log.find("caller John Smith, COM1 38400 baud N-8-1"), std::string::npos) << log;
    EXPECT_NE(log.find("end: exit 0, quit"), std::string::npos) << log;
    EXPECT_NE(door_file("nodes/errors.log").find("Creating necessary System files"), std::string::npos);
  } else {
    // The configuration error: the sysop's message is in the wrapper's
    // log, and the caller sees the connection close.
    closes(john);
    EXPECT_NE(door_file("nodes/errors.log").find("SysOp: There is a configuration error!"), std::string::npos)
        << door_file("nodes/errors.log");
    EXPECT_EQ(john.output().find("configuration error"), std::string::npos) << john.output();
  }
  EXPECT_EQ(john.output().find("Creating necessary"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, TelnetdFrontEndTest,
                         ::testing::Values(TelnetdExample{"qsotrak.inetd", true},
                                           TelnetdExample{"qsotrak.xinetd", false}),
                         [](const auto& p) {
                           return std::string(p.param.file).ends_with("xinetd") ? "XinetdFileNotConfigured"
                                                                                  : "InetdLineConfigured";
                         });

}  // namespace
}  // namespace qsotrak::e2e
