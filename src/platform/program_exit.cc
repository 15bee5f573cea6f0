#include "platform/program_exit.h"

#include <cstring>

#include "platform/host.h"

namespace qsotrak {

void end_program(int code) { throw ProgramExit{code}; }

void fail_with_message(const char* message) {
  host().error_write(std::string_view(message, std::strlen(message)));
  end_program(1);
}

}  // namespace qsotrak
