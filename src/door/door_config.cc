// Placeholder: replaced by the module's implementation.
#include "door/door_config.h"
namespace qsotrak {
DoorConfig door_config{};
DropFileInfo drop_file{};
int32_t session_time_cap = 0;
int16_t read_door_setup() { return 1; }
int16_t read_drop_file(const char*) { return -1; }
}  // namespace qsotrak
