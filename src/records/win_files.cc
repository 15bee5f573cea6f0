// Recording a win through a note in the lock file, and finishing one that a
// killed run left there.
#include "records/win_files.h"

#include <cstdio>
#include <cstring>

#include "door/door_exit.h"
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
constexpr size_t NOTE_SIZE = sizeof NOTE_MARK + WINNER_BLOCK_SIZE + 4;

uint32_t check_sum(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

void write_note(const uint8_t (&image)[WINNER_BLOCK_SIZE], const char* failure) {
  uint8_t note[NOTE_SIZE];
  std::memcpy(note, NOTE_MARK, sizeof NOTE_MARK);
  std::memcpy(note + sizeof NOTE_MARK, image, WINNER_BLOCK_SIZE);
  const uint32_t sum = check_sum(note, NOTE_SIZE - 4);
  put_le32(note + NOTE_SIZE - 4, sum);
  File& f = lock_file();
  if (!f.write_at(0, note, NOTE_SIZE) || !f.truncate(NOTE_SIZE) || !f.sync()) {
    // Nothing else has changed yet: no win, rather than one that a later
    // run would finish although this one reported a failure.
    f.truncate(0);
    fail_with_message(failure);
  }
}

// The WINNERS.DAT image of the note in `lock`.
WinNote note_image(File& lock, uint8_t (&image)[WINNER_BLOCK_SIZE]) {
  const int64_t size = lock.size();
  if (size < 0) return WinNote::unreadable;
  if (size < static_cast<int64_t>(NOTE_SIZE)) return WinNote::none;
  uint8_t note[NOTE_SIZE];
  if (lock.read_at(0, note, NOTE_SIZE) != static_cast<int64_t>(NOTE_SIZE)) {
    return WinNote::unreadable;
  }
  const uint32_t sum = get_le32(note + NOTE_SIZE - 4);
  if (std::memcmp(note, NOTE_MARK, sizeof NOTE_MARK) != 0) return WinNote::none;
  if (check_sum(note, NOTE_SIZE - 4) != sum) return WinNote::none;
  std::memcpy(image, note + sizeof NOTE_MARK, WINNER_BLOCK_SIZE);
  WinnerBlock won{};
  decode_winner(image, won);
  if (!is_band_or_mode_category(won.win_category)) return WinNote::none;
  return WinNote::noted;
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
  if (!f.truncate(0) || !f.sync()) fail_with_message(failure);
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
    if (at == PLAYER_FILE_UNREADABLE) fail_with_message(COULDNT_OPEN_UPPER);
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

  uint8_t image[WINNER_BLOCK_SIZE];
  encode_winner(winner, image);
  write_note(image, COULDNT_OPEN_UPPER);
  carry_out(image, COULDNT_OPEN_UPPER);
  return true;
}

void finish_unfinished_win(const char* failure) {
  uint8_t image[WINNER_BLOCK_SIZE];
  const WinNote note = note_image(lock_file(), image);
  if (note == WinNote::unreadable) fail_with_message(failure);
  if (note == WinNote::noted) carry_out(image, failure);
}

WinNote read_win_note(File& lock, WinnerBlock& won) {
  uint8_t image[WINNER_BLOCK_SIZE];
  const WinNote note = note_image(lock, image);
  if (note == WinNote::noted) decode_winner(image, won);
  return note;
}

}  // namespace qsotrak
