// Placeholder: replaced by the module's implementation.
#include "records/maintenance.h"
namespace qsotrak {
int save_player(int32_t) { return 0; }
int reset_category(uint8_t, uint8_t) { return -1; }
int delete_player(const char*, const char*) { return -1; }
}  // namespace qsotrak
