// Reading QSOTRAK.CFG: four lines, each read with room for 80 characters,
// its newline included, so that a longer line is cut and its rest read as
// the next line. Every value is cut to its field; nothing is written past
// one. The drop file that it names is read in drop_file.cc.
#include "door/door_config.h"

#include <cstring>
#include <memory>

#include "door/drop_file_readers.h"
#include "door/file_names.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

constexpr int CONFIG_LINES = 4;
constexpr int CONFIG_LINE_ROOM = 80;  // characters, newline included
constexpr int32_t SESSION_TIME_CAP_MINUTES = 15;

}  // namespace

std::optional<DoorConfig> load_door_config() {
  RoomLine<CONFIG_LINE_ROOM> lines[CONFIG_LINES];
  std::unique_ptr<File> file = host().files().open(CONFIG_FILE, OpenMode::read);
  if (file == nullptr || !read_room_lines(*file, lines, CONFIG_LINES)) return std::nullopt;

  DoorConfig config{};
  store_text(config.board_title, lines[0].text);
  const char* dir = lines[1].text;
  const size_t dir_len = std::strlen(dir);
  const char* separator = (dir_len > 0 && dir[dir_len - 1] == '\\') ? "" : "\\";
  // Built in room for the longest directory, then cut to the field.
  char path[CONFIG_LINE_ROOM + 16] = {};
  std::strcat(std::strcat(std::strcpy(path, dir), separator), DORINFO_FILE);
  store_text(config.drop_file_path, path);
  store_text(config.eighth_mode, lines[2].text);
  store_text(config.begin_date, lines[3].text);
  return config;
}

ConfigRead read_door_config() {
  const std::optional<DoorConfig> config = load_door_config();
  if (!config) return ConfigRead::cannot_open;
  door_config = *config;
  session_time_cap = SESSION_TIME_CAP_MINUTES;
  return ConfigRead::read;
}

}  // namespace qsotrak
