#!/usr/bin/env bash
# The bash completion of vistrel-cli offers every option that --help lists,
# and after an option that takes one of a list of words, exactly those words.
# Usage: completion_test.sh VISTREL_CLI COMPLETION_SCRIPT
set -euo pipefail
cli=$1
source "$2"
failed=0
help=$("$cli" --help)

complete_line() {  # the completions bash offers for the words given, the last one being completed
  COMP_WORDS=(vistrel-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _vistrel_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

offered=$(complete_line -)
options=$(grep -oE '^ +(-[A-Za-z], )?--[a-z-]+' <<<"$help" | grep -oE -- '-[A-Za-z]\b|--[a-z-]+' | sort -u)
[[ -n $options ]] || { echo "FAIL: no options found in --help" >&2; exit 1; }
for option in $options; do
  grep -qx -- "$option" <<<"$offered" || { echo "FAIL: '$option' is not offered" >&2; failed=1; }
done

# Words after options that take one of a list, as --help names them.
check_words() {
  local option=$1 expected
  expected=$(tr ' ' '\n' <<<"$2" | sort)
  [[ $(complete_line "$option" "") == "$expected" ]] || { echo "FAIL: words after $option" >&2; failed=1; }
}
check_words --format "jpg png gif webp"
check_words -m "normal site final"
check_words --unit "frame time"
check_words --lang "ja en"
check_words --site "$(sed -n '/--site KEY/,/--max-frames/p' <<<"$help" | sed '1d;$d' | xargs)"
[[ $(complete_line --for) == "--format" ]] || { echo "FAIL: --for does not complete to --format" >&2; failed=1; }
exit $failed
