#include "platform/program_exit.h"

#include <cstring>

#include "platform/file_failures.h"
#include "platform/host.h"

namespace qsotrak {

void end_program(int code, std::string reason) { throw ProgramExit{code, std::move(reason)}; }

void fail_with_message(const char* message) {
  host().error_write(std::string_view(message, std::strlen(message)));
  const std::string failure = describe_last_file_failure();
  end_program(1, failure.empty() ? "file error" : "file error: " + failure);
}

}  // namespace qsotrak
