// Placeholder: replaced by the module's implementation.
#include "platform/dos_file.h"
namespace qsotrak {
bool dos_read_line(char*, int, FILE*) { return false; }
void dos_write_text(const char*, FILE*) {}
FILE* dos_open(const char* name, const char* mode) { (void)name; (void)mode; return nullptr; }
bool dos_exists_rw(const char*) { return false; }
bool dos_exists(const char*) { return false; }
std::string resolve_dos_path(const char* p) { return p; }
}  // namespace qsotrak
