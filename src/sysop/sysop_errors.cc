#include "sysop/sysop_errors.h"

#include "platform/host.h"
#include "platform/program_exit.h"

namespace qsotrak {

void sysop_fail(const std::string& message, int exit_code) {
  host().error_write(message);
  end_program(exit_code, message);
}

}  // namespace qsotrak
