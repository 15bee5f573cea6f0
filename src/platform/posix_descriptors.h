// What a descriptor that the process inherited is, on Linux: the answer of
// Host::descriptor_kind on the POSIX host. Only host_posix.cc and its tests
// use this.
#pragma once

#include "platform/host.h"

namespace qsotrak::posix {

// Looks at `fd` without changing it: its file type, and for a socket its
// type, whether it listens and whether it has a peer.
DescriptorKind inspect_descriptor(int fd);

}  // namespace qsotrak::posix
