// Descriptors that a process inherits from the one that started it.
#pragma once

namespace qsotrak {

// Whether `fd` is an open descriptor of this process.
bool descriptor_is_open(int fd);

}  // namespace qsotrak
