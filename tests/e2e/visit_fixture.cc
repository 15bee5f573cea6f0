/*
 * Prepares a scratch directory for a door run, launches the door there, follows it through its
 * screens and reads back the files it leaves. A test first writes its input files, then calls
 * start(), and only then uses the waiting and checking helpers, which work on the process held in
 * door_. SystemFile and winner_file() build binary blocks from byte offsets of their own, so a
 * wrong layout in the door's code cannot hide itself. Player records, by contrast, are copied as
 * raw PlayerRecord memory.
 */
#include "visit_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "player_file.h"

namespace qsotrak::e2e {

namespace {
// Each table starts where the one before it ends, with room for 17 categories: 61 + 17 * 9 = 214
// for the dates, 576 + 17 * 4 = 644 for the competitors. The calls end at 214 + 17 * 21 = 571, and
// one filler byte puts the player count on a multiple of four.
constexpr size_t OVERALL_AT = 0, DATE_AT = 61, CALL_AT = 214, PLAYERS_AT = 572, COMPETITORS_AT = 576,
                 COUNT_AT = 644;
}  // namespace

// The block starts as zeros, so the overall leader reads as empty and the player and competitor
// counts as 0 until they are set.
SystemFile::SystemFile(const std::string& date) : bytes_(STANDINGS_BLOCK_SIZE, '\0') {
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    begin_date(c, date);
    leader(c, "-----", 0);
  }
}

// Bytes of any length are accepted: a short or empty string is filled up with zeros and a long one
// is cut, so the getters stay inside the block. A missing standings file therefore reads as zero
// counts and empty texts, not as an error.
SystemFile SystemFile::from_bytes(const std::string& bytes) {
  SystemFile f;
  f.bytes_ = bytes;
  f.bytes_.resize(STANDINGS_BLOCK_SIZE, '\0');
  return f;
}

// Text is cut to width - 1 so that a terminator always fits: "01/01/26" takes eight of a date's
// nine bytes. The rest of the field is zeroed, which leaves nothing of a longer earlier text, and
// replacing equal lengths keeps later offsets in place.
void SystemFile::put_text(size_t offset, size_t width, const std::string& text) {
  std::string field = text.substr(0, width - 1);
  field.resize(width, '\0');
  bytes_.replace(offset, width, field);
}

std::string SystemFile::text(size_t offset, size_t width) const {
  std::string field = bytes_.substr(offset, width);
  // Without a terminator find() gives npos, and the whole field is returned.
  return field.substr(0, field.find('\0'));
}

// Low byte first: 300 in two bytes is stored as 0x2C, 0x01.
void SystemFile::put_int(size_t offset, int size, int value) {
  for (int i = 0; i < size; ++i) bytes_[offset + i] = static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF);
}

int SystemFile::get_int(size_t offset, int size) const {
  uint32_t v = 0;
  // The step through unsigned char keeps a byte above 0x7F from being sign-extended over the
  // higher bytes.
  for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[offset + i])) << (8 * i);
  // Two-byte values are signed 16-bit numbers: 0xFF 0xFF reads as -1, not 65535.
  return size == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

SystemFile& SystemFile::overall_leader(const std::string& name) {
  put_text(OVERALL_AT, 61, name);
  return *this;
}
SystemFile& SystemFile::begin_date(int c, const std::string& date) {
  put_text(DATE_AT + 9 * c, 9, date);
  return *this;
}
SystemFile& SystemFile::leader(int c, const std::string& call, int count) {
  put_text(CALL_AT + 21 * c, 21, call);
  put_int(COUNT_AT + 2 * c, 2, count);
  return *this;
}
SystemFile& SystemFile::competitors(int c, int count) {
  put_int(COMPETITORS_AT + 4 * c, 4, count);
  return *this;
}
SystemFile& SystemFile::player_count(int count) {
  put_int(PLAYERS_AT, 4, count);
  return *this;
}
std::string SystemFile::overall_leader() const { return text(OVERALL_AT, 61); }
std::string SystemFile::begin_date(int c) const { return text(DATE_AT + 9 * c, 9); }
std::string SystemFile::leader_call(int c) const { return text(CALL_AT + 21 * c, 21); }
int SystemFile::leader_count(int c) const { return get_int(COUNT_AT + 2 * c, 2); }
int SystemFile::competitors(int c) const { return get_int(COMPETITORS_AT + 4 * c, 4); }
int SystemFile::player_count() const { return get_int(PLAYERS_AT, 4); }

// The texts are not cut here, so each must fit before the next offset with its terminator: 60
// characters for the name, 10 for the call, 9 for the date. The category follows at 82, low byte
// first.
std::string winner_file(const std::string& name, const std::string& call, const std::string& date,
                        int category) {
  std::string bytes(WINNER_BLOCK_SIZE, '\0');
  bytes.replace(0, name.size(), name);
  bytes.replace(61, call.size(), call);
  bytes.replace(72, date.size(), date);
  bytes[82] = static_cast<char>(category & 0xFF);
  bytes[83] = static_cast<char>((category >> 8) & 0xFF);
  return bytes;
}

::testing::AssertionResult same_settings(const termios& before, const termios& after) {
  auto differs = [](const char* what, unsigned long was, unsigned long is) {
    return ::testing::AssertionFailure() << what << " was " << std::hex << was << ", is " << is;
  };
  // The first difference found is the one reported; later ones stay unmentioned.
  if (before.c_iflag != after.c_iflag) return differs("c_iflag", before.c_iflag, after.c_iflag);
  if (before.c_oflag != after.c_oflag) return differs("c_oflag", before.c_oflag, after.c_oflag);
  if (before.c_cflag != after.c_cflag) return differs("c_cflag", before.c_cflag, after.c_cflag);
  if (before.c_lflag != after.c_lflag) return differs("c_lflag", before.c_lflag, after.c_lflag);
  if (cfgetispeed(&before) != cfgetispeed(&after)) return differs("input speed", cfgetispeed(&before), cfgetispeed(&after));
  if (cfgetospeed(&before) != cfgetospeed(&after)) return differs("output speed", cfgetospeed(&before), cfgetospeed(&after));
  if (std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) != 0) return ::testing::AssertionFailure() << "c_cc differs";
  return ::testing::AssertionSuccess();
}

std::string time_limit_rule() {
  std::string r;
  // The line character is three bytes in UTF-8, so it is appended as a string; the result is 41
  // cells but 123 bytes.
  for (int i = 0; i < 41; ++i) r += "─";
  return r;
}

std::string pad(std::string text, size_t width) {
  // The width counts bytes, which equals cells only for ASCII text; a longer text is cut.
  text.resize(width, ' ');
  return text;
}

::testing::AssertionResult VisitTest::at_key_prompt() { return door_->wait_for_prompt(ANY_KEY, 24, 24, 26); }

::testing::AssertionResult VisitTest::at_title() {
  // Several screens end in the same key prompt, so the title's own text has to be seen first.
  auto r = door_->wait_for_text("Welcome to", 3);
  return r ? at_key_prompt() : r;
}

::testing::AssertionResult VisitTest::at_honor_roll() {
  auto r = door_->wait_for_text("Overall Leader", 9);
  return r ? at_key_prompt() : r;
}

// The cursor stands one blank after the prompt's colon.
::testing::AssertionResult VisitTest::at_board(bool all) {
  // The cursor columns differ by 11, the eight characters of "[ST]ates" and three blanks.
  return all ? door_->wait_for_prompt(BOARD_PROMPT_ALL, 21, 21, 30) : door_->wait_for_prompt(BOARD_PROMPT, 21, 21, 41);
}

void VisitTest::leaves_normally(bool banner) {
  // The subtitle's last row is the screen's last text: all of it is there.
  ASSERT_TRUE(door_->wait_for_text("CHAMPIONSHIP!", 17));
  expect_text(17, 35, "CHAMPIONSHIP!", 36, true);
  expect_text(5, 32, "73 & Good Luck in", 36, true);
  expect_text(6, 29, "pursuit of the coveted");
  expect_text(14, 38, "AWARD", 36, true);
  EXPECT_EQ(door_->wait_for_exit(), 0) << door_->failure_context();
  EXPECT_TRUE(same_settings(door_->initial_line_settings(), door_->line_settings())) << "terminal given back";
  if (banner) {
    EXPECT_NE(door_->output().find("QSOTRAK v. 1.0"), std::string::npos) << "sign-off banner";
  }
}

// Checked while the screen stands, before the banner scrolls it.
void VisitTest::leaves_by_time_expired(bool banner) {
  // EXPIRED's bottom row is the screen's last text.
  ASSERT_TRUE(door_->wait_until([&] { return screen().fg(17, 22) == 34; }, "EXPIRED on row 17"));
  expect_text(11, 7, time_limit_rule(), 37, true);
  EXPECT_EQ(screen().fg(9, 4), 31) << "TIME LIMIT in red";
  EXPECT_FALSE(screen().bold(9, 4));
  EXPECT_EQ(door_->wait_for_exit(), 99) << door_->failure_context();
  EXPECT_TRUE(same_settings(door_->initial_line_settings(), door_->line_settings())) << "terminal given back";
  if (banner) {
    EXPECT_NE(door_->output().find("QSOTRAK v. 1.0"), std::string::npos) << "sign-off banner";
  }
}

void VisitTest::SetUp() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qsotrak-e2e-XXXXXX").string();
  // mkdtemp() writes the unique name over the X's in place. If it fails, dir_ stays empty and
  // TearDown() has nothing to remove.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
}

void VisitTest::TearDown() {
  door_.reset();  // a door still running is killed first
  // With an error code, remove_all() reports a failed cleanup here instead of throwing; it is
  // ignored.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void VisitTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  // A failed assertion returns from this helper only; the calling test runs on, marked as failed.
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

std::string drop_file_text(const Caller& c) {
  const std::string lines[] = {"QSOTRAK TEST BBS", "SYSOP", "PERSON", c.com, c.line, "0", c.first, c.last,
                               "ANYTOWN, USA", std::to_string(c.graphics), "100", std::to_string(c.minutes)};
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

void VisitTest::write_drop_file(const Caller& c, const std::string& name) const {
  write_file(name, drop_file_text(c));
}

void VisitTest::use_samples() const {
  for (const char* name : {"QSOTRAK.CFG", "DORINFO1.DEF"}) {
    // copy_file() throws if the target exists, so call this before any other writer of these two
    // files.
    std::filesystem::copy_file(std::string(QSOTRAK_SAMPLES_DIR) + "/" + name, path(name));
  }
}

PlayerRecord VisitTest::make_player(const std::string& first, const std::string& last,
                                    const std::string& display_first, const std::string& display_last,
                                    const std::string& call) {
  return player_record(first, last, display_first, display_last, call);
}

void VisitTest::write_players(const std::vector<PlayerRecord>& players) const {
  std::string bytes;
  for (const auto& p : players) bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
  write_file(PLAYER_FILE, bytes);
}

std::vector<PlayerRecord> VisitTest::read_players() const {
  std::string bytes = read_file(PLAYER_FILE);
  // The division drops an incomplete record at the end of the file.
  std::vector<PlayerRecord> players(bytes.size() / sizeof(PlayerRecord));
  if (!players.empty()) std::memcpy(players.data(), bytes.data(), players.size() * sizeof(PlayerRecord));
  return players;
}

void VisitTest::expect_text(int row, int col, const std::string& text) const {
  ASSERT_TRUE(door_);
  // The length is taken in cells, not bytes, because box characters need several bytes each.
  EXPECT_EQ(door_->screen().text_at(row, col, cells(text)), text)
      << "at row " << row << ", column " << col << "\n" << door_->screen().dump();
}

void VisitTest::expect_text(int row, int col, const std::string& text, int fg, bool bold) const {
  expect_text(row, col, text);
  EXPECT_EQ(door_->screen().fg(row, col), fg) << "colour at row " << row << ", column " << col;
  EXPECT_EQ(door_->screen().bold(row, col), bold) << "brightness at row " << row << ", column " << col;
}

// The call sign must not be empty: a bare Enter leads to the access-denied screen instead of the
// board.
void VisitTest::new_caller_registers_and_quits(const std::string& call) {
  ASSERT_TRUE(at_title());
  door_->send(" ");
  ASSERT_TRUE(door_->wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door_->send(call + "\r");
  ASSERT_TRUE(at_board(true));
  door_->send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door_->send(" ");
  leaves_normally();
}

DoorProcess& VisitTest::start(const std::vector<std::string>& args) {
  // The new door is launched before the previous one, if any, is destroyed. The returned reference
  // is good until the next start() or TearDown().
  door_ = std::make_unique<DoorProcess>(dir_, args);
  return *door_;
}

DoorProcess& VisitTest::start(const std::vector<std::string>& args, const Launch& launch) {
  door_ = std::make_unique<DoorProcess>(dir_, args, launch);
  return *door_;
}

}  // namespace qsotrak::e2e
