#!/usr/bin/env bash
# The manual pages document the options that the programs' --help lists,
# and no others: the door's OPTIONS against `qsotrak --help`; the sysop's
# program's OPTIONS against `qsotrak-sysop --help`, its commands (one .SS
# each under COMMANDS) against the subcommands that --help lists, and each
# command's options against `qsotrak-sysop COMMAND --help` (less --help,
# which OPTIONS has). An option is a word like -d or --dropfile; in a page,
# one in the tag line of a .TP entry.
#   man_pages_test.sh DOOR SYSOP MANDIR
set -euo pipefail
door=$1
sysop=$2
man=$3
failed=0

# The options in a --help text: on the lines of an Options: section that
# begin with an option, those before the description's column.
help_options() {
  awk '/^[A-Za-z].*:$/ { in_options = ($0 == "Options:") ; next }
       in_options && /^ +-/ { sub(/^ +/, ""); sub(/  .*/, ""); print }' |
    grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}

# The subcommands that a --help text lists.
help_commands() {
  awk '/^[A-Za-z].*:$/ { in_commands = ($0 == "Subcommands:"); next }
       in_commands && /^  [a-z]/ { print $1 }' | sort -u
}

# The options in the .TP tags of a page's part: from the line matching $2
# up to the next line matching $3.
page_options() {
  awk -v from="$2" -v to="$3" '
    $0 ~ from { on = 1; next }
    on && $0 ~ to { on = 0 }
    on && tag { print; tag = 0; next }
    on && /^\.TP/ { tag = 1 }' "$1" |
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' |
    grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u
}

# The commands of a page: the .SS headings under COMMANDS.
page_commands() {
  awk '/^\.SH / { on = ($2 == "COMMANDS") } on && /^\.SS / { print $2 }' "$1" | sort -u
}

same() {
  local what=$1 listed=$2 documented=$3
  if [[ $listed != "$documented" ]]; then
    echo "$what: --help and the manual page differ"
    diff <(echo "$listed") <(echo "$documented") | sed -n 's/^</  only in --help:/p; s/^>/  only in the page:/p'
    failed=1
  fi
}

# No option at all is a parser gone wrong, not an agreement.
options=$("$door" --help | help_options)
[[ -n $options ]] || { echo "no options found in qsotrak --help"; exit 1; }
same "qsotrak" "$options" "$(page_options "$man/qsotrak.6" '^\.SH OPTIONS' '^\.SH ')"

same "qsotrak-sysop" "$("$sysop" --help | help_options)" \
     "$(page_options "$man/qsotrak-sysop.8" '^\.SH OPTIONS' '^\.SH ')"

commands=$("$sysop" --help | help_commands)
[[ -n $commands ]] || { echo "no commands found in qsotrak-sysop --help"; exit 1; }
same "qsotrak-sysop's commands" "$commands" "$(page_commands "$man/qsotrak-sysop.8")"
for command in $commands; do
  same "qsotrak-sysop $command" \
       "$("$sysop" "$command" --help | help_options | grep -vxE -- '-h|--help' || true)" \
       "$(page_options "$man/qsotrak-sysop.8" "^\\.SS $command\$" '^\.S[SH] ')"
done
((failed == 0)) && echo "the manual pages document every option and command that --help lists, and no others"
exit "$failed"
