/*
 * Passes the program's words to the host's console and error streams, and ends the program on an
 * error.
 */
#include "sysop/sysop_errors.h"

#include <string_view>

#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"

namespace qsotrak {

void say(const std::string& text) { host().console_write(text); }

void sysop_fail(const std::string& message, int exit_code) {
  host().error_write(message);
  end_program(exit_code, message);
}

void sysop_fail(const FileError& error) {
  const std::string_view message = error.message;
  // The call does not return, so only the door's own wording, in either letter case, gets to the
  // general message below.
  if (message != COULDNT_OPEN_UPPER && message != COULDNT_OPEN_LOWER) sysop_fail(error.message);
  sysop_fail("qsotrak-sysop: cannot " +
             (error.failure.empty() ? std::string("read or write the door's files")
                                    : error.failure) +
             "\n");
}

}  // namespace qsotrak
