/*
 * Keeps a single unowned Host pointer, so the installed object must outlive its use through
 * host().
 */
#include "platform/host.h"

namespace qsotrak {

namespace {
Host* installed_host = nullptr;
}

Host& host() { return *installed_host; }

void set_host(Host* h) { installed_host = h; }

}  // namespace qsotrak
