#!/usr/bin/env bash
# brimsel-cli's bash completion as bash runs it: each case types a command line, presses
# Tab at its end and compares what the completion offers.
# Usage: completion_test.sh COMPLETION-SCRIPT
set -uo pipefail
# shellcheck disable=SC1091
. /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
. "$1"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/plan.ypl" "$dir/cross.x0" "$dir/cross.x1" "$dir/module.vmd" "$dir/main.fwb" "$dir/notes.txt"

# Offers LINE: the completions for the last word of LINE (a trailing space: an empty word),
# sorted, on one line.
offers() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _brimsel_cli brimsel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}

ports=$(for p in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do [[ -e $p ]] && echo "$p"; done | sort | paste -sd ' ' -)

failed=0 passed=0
while IFS='|' read -r line expected; do
  [[ -z $line ]] && continue
  line=${line//DIR/$dir}
  expected=${expected//DIR/$dir}
  expected=${expected//PORTS/$ports}
  got=$(offers "$line")
  if [[ $got == "$expected" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "$expected" "$got"
  fi
done <<'CASES'
brimsel-cli |df erase flash ls ports put rm
brimsel-cli --device console |df erase flash ls ports put rm
brimsel-cli --device |console timer19200 timer9600
brimsel-cli --device timer|timer19200 timer9600
brimsel-cli --dev|--device
brimsel-cli ls --j|--json
brimsel-cli df --j|--json
brimsel-cli erase --y|--yes
brimsel-cli rm --na|--name
brimsel-cli --port |PORTS
brimsel-cli put DIR/|DIR/cross.x0 DIR/cross.x1 DIR/module.vmd DIR/plan.ypl
brimsel-cli --quiet put DIR/plan.ypl DIR/m|DIR/module.vmd
brimsel-cli --port /dev/null flash DIR/|DIR/main.fwb
brimsel-cli put DIR/n|DIR/notes.txt
CASES
echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
