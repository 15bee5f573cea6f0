// Placeholder: replaced by the module's implementation.
#include "session/session.h"
#include "platform/program_exit.h"
namespace qsotrak {
void program_main(int, const char* const*) { end_program(0); }
void run_session() {}
void time_expired_exit() { end_program(99); }
void print_signoff_banner() {}
}  // namespace qsotrak
