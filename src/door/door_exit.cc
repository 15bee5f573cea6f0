/*
 * Reports a FileError and ends the run, writing the message first because end_program does not
 * return.
 */
#include "door/door_exit.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/program_exit.h"

namespace qsotrak {

void end_on_file_error(const FileError& error) {
  host().error_write(std::string_view(error.message, std::strlen(error.message)));
  // An empty failure gives the bare reason, without a dangling colon.
  end_program(EXIT_ERROR,
              error.failure.empty() ? "file error" : "file error: " + error.failure);
}

}  // namespace qsotrak
