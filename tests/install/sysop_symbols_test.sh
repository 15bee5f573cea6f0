#!/usr/bin/env bash
# The sysop's program links nothing of the caller's side of the door: no
# sign-on dialogue, screens, keyboard input, terminal output or serial line,
# no board and no session. Its symbol table is the proof.
set -euo pipefail
program="$1"
defined=$(nm -C --defined-only "$program" | sed 's/^[0-9a-f]* . //')
caller_side=(
  'qsotrak::sign_on()' 'qsotrak::show_screen(' 'qsotrak::get_key()' 'qsotrak::input_line('
  'qsotrak::out_printf(' 'qsotrak::goto_xy(' 'qsotrak::door_open()' 'qsotrak::rx_ready()'
  'qsotrak::run_board()' 'qsotrak::show_honor_roll()' 'qsotrak::program_main('
  'qsotrak::record_win()'
)
found=0
for symbol in "${caller_side[@]}"; do
  if grep -qF "$symbol" <<<"$defined"; then
    echo "qsotrak-sysop links $symbol" >&2
    found=1
  fi
done
# And the check itself can see: the records it does link are there.
grep -qF 'qsotrak::compute_standings()' <<<"$defined" || { echo "no records in $program?" >&2; exit 1; }
exit "$found"
