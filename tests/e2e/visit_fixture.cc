#include "visit_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qsotrak::e2e {

void VisitTest::SetUp() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qsotrak-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
}

void VisitTest::TearDown() {
  door_.reset();  // a door still running is killed first
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void VisitTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "could not write " << name;
}

std::string VisitTest::read_file(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool VisitTest::file_exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

void VisitTest::write_config(const std::string& title, const std::string& eighth,
                             const std::string& begin_date) const {
  write_file("QSOTRAK.CFG", title + "\r\n.\r\n" + eighth + "\r\n" + begin_date + "\r\n");
}

void VisitTest::write_drop_file(const Caller& c) const {
  const std::string lines[] = {"QSOTRAK TEST BBS", "SYSOP", "PERSON", c.com, c.line, "0", c.first, c.last,
                               "ANYTOWN, USA", std::to_string(c.graphics), "100", std::to_string(c.minutes)};
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  write_file("DORINFO1.DEF", text);
}

PlayerRecord VisitTest::make_player(const std::string& first, const std::string& last,
                                    const std::string& display_first, const std::string& display_last,
                                    const std::string& call) {
  PlayerRecord p;
  std::memset(&p, 0, sizeof p);
  std::strncpy(p.first_name, first.c_str(), sizeof p.first_name - 1);
  std::strncpy(p.last_name, last.c_str(), sizeof p.last_name - 1);
  std::strncpy(p.display_first, display_first.c_str(), sizeof p.display_first - 1);
  std::strncpy(p.display_last, display_last.c_str(), sizeof p.display_last - 1);
  std::strncpy(p.call_sign, call.c_str(), sizeof p.call_sign - 1);
  p.band_select = 0xFF;
  p.mode_select = 0xFF;
  return p;
}

void VisitTest::write_players(const std::vector<PlayerRecord>& players) const {
  std::string bytes;
  for (const auto& p : players) bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
  write_file(PLAYER_FILE, bytes);
}

std::vector<PlayerRecord> VisitTest::read_players() const {
  std::string bytes = read_file(PLAYER_FILE);
  std::vector<PlayerRecord> players(bytes.size() / sizeof(PlayerRecord));
  if (!players.empty()) std::memcpy(players.data(), bytes.data(), players.size() * sizeof(PlayerRecord));
  return players;
}

DoorProcess& VisitTest::start(const std::vector<std::string>& args) {
  door_ = std::make_unique<DoorProcess>(dir_, args);
  return *door_;
}

}  // namespace qsotrak::e2e
