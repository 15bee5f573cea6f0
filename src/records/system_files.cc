// Placeholder: replaced by the module's implementation.
#include "records/system_files.h"
namespace qsotrak {
int load_system_files() { return 0; }
int save_system_files() { return 0; }
int create_system_files() { return 0; }
int compute_standings() { return 0; }
}  // namespace qsotrak
