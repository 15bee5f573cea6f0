// The names of every file that the door and the sysop's program keep in the
// door's directory, in one place. All are DOS 8.3 names in upper case; a
// file written whole is written first under its scratch name (the same
// name with .TMP for its extension) and renamed over the old one.
#pragma once

#include <string>

namespace qsotrak {

// The door's configuration and its log.
constexpr const char* CONFIG_FILE = "QSOTRAK.CFG";
constexpr const char* LOG_FILE = "QSOTRAK.LOG";
// The drop file of the first node, when QSOTRAK.CFG names a directory.
constexpr const char* DORINFO_FILE = "DORINFO1.DEF";

// The competition's data files.
constexpr const char* PLAYER_FILE = "QSOTRAK.DAT";
constexpr const char* STANDINGS_FILE = "SYSTEM.DAT";
constexpr const char* WINNER_FILE = "WINNERS.DAT";
constexpr const char* ALLOW_LIST_FILE = "WASSO.TXT";
constexpr const char* LOCKOUT_LIST_FILE = "WASNOT.TXT";
// The lock beside them. It is never renamed or removed; it holds nothing
// but, while a win is being recorded, its note.
constexpr const char* LOCK_FILE = "QSOTRAK.LCK";

// The member BBSes of a door server, and the scratch name it is written
// under. Each member's callers at once hold slot files named TAG.Snn.
constexpr const char* MEMBER_FILE = "QSOTRAK.MBR";
constexpr const char* MEMBER_TEMP_FILE = "QSOTRAK.MTM";

// The scratch names of the files written whole.
constexpr const char* SCRATCH_FILE = "QSOTRAK.TMP";
constexpr const char* STANDINGS_TEMP_FILE = "SYSTEM.TMP";
constexpr const char* WINNER_TEMP_FILE = "WINNERS.TMP";

// The copies that the sysop's check --repair keeps of what it changes; the
// win note's has a name of its own, since its file's would be the player
// file's.
constexpr const char* PLAYER_BACKUP = "QSOTRAK.BAK";
constexpr const char* STANDINGS_BACKUP = "SYSTEM.BAK";
constexpr const char* NOTE_BACKUP = "WINNOTE.BAK";

// Every file the door and the sysop's program keep in the door's directory
// under a name of its own (each data file's scratch and backup names are
// its stem with .TMP and .BAK).
constexpr const char* DOOR_FILES[] = {CONFIG_FILE,     PLAYER_FILE,       STANDINGS_FILE,
                                      WINNER_FILE,     ALLOW_LIST_FILE,   LOCKOUT_LIST_FILE,
                                      LOCK_FILE,       LOG_FILE,          NOTE_BACKUP,
                                      MEMBER_FILE,     MEMBER_TEMP_FILE};

// The scratch name under which `name` is written first: its stem with .TMP.
inline std::string scratch_name(const std::string& name) {
  return name.substr(0, name.rfind('.')) + ".TMP";
}

}  // namespace qsotrak
