/*
 * Prints a fatal message locally, then ends the program with the last file failure as its reason.
 */
#include "door/door_exit.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_failures.h"
#include "platform/host.h"
#include "platform/program_exit.h"

namespace qsotrak {

void fail_with_message(const char* message) {
  host().error_write(std::string_view(message, std::strlen(message)));
  const std::string failure = describe_last_file_failure();
  // An empty failure text leaves no dangling colon.
  end_program(EXIT_ERROR, failure.empty() ? "file error" : "file error: " + failure);
}

}  // namespace qsotrak
