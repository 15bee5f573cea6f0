// Placeholder: replaced by the module's implementation.
#include "records/sign_on.h"
namespace qsotrak {
int sign_on() { return -1; }
int32_t find_player(const char*, const char*) { return -1; }
char* normalize_name(char* text) { return text; }
bool is_call_sign(const char*) { return false; }
bool list_line_matches(const char*, const char*) { return false; }
}  // namespace qsotrak
