// Sign-on: the allow and lock-out lists, the lookup of the caller's record,
// and the registration of a new player, with its questions to the caller.
#pragma once

namespace qsotrak {

// 0 when the caller may enter (his record in current_player, its index in
// current_index), -1 when he is refused. A file error is a FileError; the
// time running out at the registration prompt ends the visit (TimeExpired).
int sign_on();

}  // namespace qsotrak
