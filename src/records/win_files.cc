// Recording a win through a note in the lock file, and finishing one that a
// killed run left there.
#include "records/win_files.h"

#include <cstdio>
#include <cstring>

#include "platform/file_failures.h"
#include "platform/host.h"
#include "platform/little_endian.h"
#include "records/categories.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/shared_files.h"
#include "records/system_files.h"

namespace qsotrak {

namespace {

// The note: a mark, the new WINNERS.DAT image, and a check sum over both,
// so that a note cut short by a kill is no note.
constexpr char NOTE_MARK[8] = {'Q', 'S', 'O', 'W', 'I', 'N', '0', '1'};
static_assert(WIN_NOTE_SIZE == sizeof NOTE_MARK + WINNER_BLOCK_SIZE + 4);

uint32_t check_sum(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

void write_note(const WinnerBlock& won, const char* failure) {
  uint8_t note[WIN_NOTE_SIZE];
  encode_win_note(won, note);
  File& f = lock_file();
  if (!f.write_at(0, note, WIN_NOTE_SIZE) || !f.truncate(WIN_NOTE_SIZE) || !f.sync()) {
    // Nothing else has changed yet: no win, rather than one that a later
    // run would finish although this one reported a failure.
    f.truncate(0);
    throw_file_error(failure);
  }
}

template <size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

// What the lock file holds, with the WINNERS.DAT image of a note that is
// carried out.
WinNoteState note_in(File& lock, uint8_t (&image)[WINNER_BLOCK_SIZE]) {
  WinNoteState state;
  const int64_t size = lock.size();
  if (size < 0) {
    state.note = WinNote::unreadable;
    return state;
  }
  if (size == 0) return state;
  state.note = WinNote::damaged;
  if (size < static_cast<int64_t>(WIN_NOTE_SIZE)) {
    state.damage = std::to_string(size) + " bytes, less than a whole win note";
    return state;
  }
  uint8_t note[WIN_NOTE_SIZE];
  if (lock.read_at(0, note, WIN_NOTE_SIZE) != static_cast<int64_t>(WIN_NOTE_SIZE)) {
    state.note = WinNote::unreadable;
    return state;
  }
  if (std::memcmp(note, NOTE_MARK, sizeof NOTE_MARK) != 0) {
    state.damage = "bytes that do not begin as a win note";
    return state;
  }
  if (check_sum(note, WIN_NOTE_SIZE - 4) != get_le32(note + WIN_NOTE_SIZE - 4)) {
    state.damage = "a win note whose check sum is wrong";
    return state;
  }
  std::memcpy(image, note + sizeof NOTE_MARK, WINNER_BLOCK_SIZE);
  WinnerBlock& won = state.won;
  decode_winner(image, won);
  const struct {
    bool ok;
    const char* what;
  } texts[] = {{terminated(won.winner_name), "the winner's name"},
               {terminated(won.winner_call), "the winner's call sign"},
               {terminated(won.win_date), "the date of the win"}};
  for (const auto& t : texts) {
    if (!t.ok) {
      state.damage = std::string("a win note in which ") + t.what + " has no terminator";
      return state;
    }
  }
  if (!is_band_or_mode_category(won.win_category)) {
    state.damage =
        "a win note of category " + std::to_string(won.win_category) + ", which is no band or mode";
    return state;
  }
  state.note = WinNote::noted;
  return state;
}

// Steps 1 to 4 of recording the win that `image` holds.
void carry_out(const uint8_t (&image)[WINNER_BLOCK_SIZE], const char* failure) {
  WinnerBlock won{};
  decode_winner(image, won);
  const Category category = won.win_category;
  replace_file(WINNER_FILE, WINNER_TEMP_FILE, image, WINNER_BLOCK_SIZE, failure);
  // No SYSTEM.DAT: the door creates it anew, with every date configured.
  if (host().files().exists(STANDINGS_FILE)) {
    load_system_files();
    store_text(standings.begin_date[category], won.win_date);
    uint8_t standings_image[STANDINGS_BLOCK_SIZE];
    encode_standings(standings, standings_image);
    replace_file(STANDINGS_FILE, STANDINGS_TEMP_FILE, standings_image, STANDINGS_BLOCK_SIZE,
                 failure);
  }
  const Selection bits = category_selection(category);
  reset_category(bits.band, bits.mode);
  File& f = lock_file();
  if (!f.truncate(0) || !f.sync()) throw_file_error(failure);
}

}  // namespace

bool record_category_win(Category category, const char* date) {
  if (!is_band_or_mode_category(category)) return false;
  CompetitionLock lock(COULDNT_OPEN_UPPER);

  PlayerRecord fresh;
  {
    std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
    if (f == nullptr) return false;
    const int32_t at = find_caller_in(*f, current_index, fresh);
    if (at == PLAYER_FILE_UNREADABLE) throw_file_error(COULDNT_OPEN_UPPER);
    if (at < 0 || states_in_category(fresh, category) < STATE_COUNT) return false;
  }

  load_system_files();
  store_text(winner.win_date, date);
  // The record's texts are bounded by their fields, terminated or not.
  char name[sizeof fresh.display_first + sizeof fresh.display_last + 1];
  std::snprintf(name, sizeof name, "%.40s %.40s", fresh.display_first, fresh.display_last);
  store_text(winner.winner_name, name);
  char call[sizeof fresh.call_sign];
  std::snprintf(call, sizeof call, "%.20s", fresh.call_sign);
  store_text(winner.winner_call, call);
  winner.win_category = static_cast<int16_t>(category);

  write_note(winner, COULDNT_OPEN_UPPER);
  uint8_t image[WINNER_BLOCK_SIZE];
  encode_winner(winner, image);
  carry_out(image, COULDNT_OPEN_UPPER);
  return true;
}

void encode_win_note(const WinnerBlock& won, uint8_t (&note)[WIN_NOTE_SIZE]) {
  std::memcpy(note, NOTE_MARK, sizeof NOTE_MARK);
  encode_winner(won, note + sizeof NOTE_MARK);
  put_le32(note + WIN_NOTE_SIZE - 4, check_sum(note, WIN_NOTE_SIZE - 4));
}

void finish_unfinished_win(const char* failure) {
  uint8_t image[WINNER_BLOCK_SIZE];
  const WinNoteState state = note_in(lock_file(), image);
  if (state.note == WinNote::unreadable) throw_file_error(failure);
  if (state.note == WinNote::noted) carry_out(image, failure);
}

WinNoteState read_win_note(File& lock) {
  uint8_t image[WINNER_BLOCK_SIZE];
  return note_in(lock, image);
}

}  // namespace qsotrak
