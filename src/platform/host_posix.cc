// Placeholder: replaced by the module's implementation.
#include "platform/host_posix.h"
namespace qsotrak {
std::unique_ptr<Host> make_posix_host() { return nullptr; }
}  // namespace qsotrak
