/*
 * Unwinds the stack to whoever catches the exception, running destructors on the way.
 */
#include "platform/program_exit.h"

namespace qsotrak {

void end_program(int code, std::string reason) { throw ProgramExit{code, std::move(reason)}; }

}  // namespace qsotrak
