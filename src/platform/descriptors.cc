/*
 * Probes a descriptor by reading its flags, which changes nothing.
 */
#include "platform/descriptors.h"

#include <fcntl.h>

namespace qsotrak {

bool descriptor_is_open(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

}  // namespace qsotrak
