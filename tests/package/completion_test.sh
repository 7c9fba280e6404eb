#!/usr/bin/env bash
# The installed bash completion of tablo-uploader: its options are those --help lists, --port
# completes COM names (pinned ones included, in any case) and device paths, --send a file.
# Usage: completion_test.sh BUILD_DIR
source "$(dirname "$0")/stage.sh" "$1"
script=$stage/usr/share/bash-completion/completions/tablo-uploader
[ -f "$script" ] || fail "no bash completion"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$script"

# What completing the last word of LINE offers, one a line.
offered() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tablo_uploader tablo-uploader "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" ||
    true
  printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

dir=$work/folder
mkdir -p "$dir/ports"
ln -s /dev/null "$dir/ports/com7"
touch "$dir/prices.tbl"

# Line | what must be offered (space-separated) | what must not be
cases=(
  "tablo-uploader --po|--port|--probe --dir"
  "tablo-uploader --digits |1 2 3 4 5|0 6"
  "tablo-uploader --dir $dir --port |COM1 COM2 COM7|--json"
  "tablo-uploader --dir $dir --port co|COM1 COM2 COM7|"
  "tablo-uploader --port /dev/nu|/dev/null|COM1"
  "tablo-uploader --send $dir/pri|$dir/prices.tbl|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r line wanted unwanted <<<"$case"
  got=$(offered "$line")
  for word in $wanted; do
    grep -qxF -- "$word" <<<"$got" || fail "'$line' does not offer $word (offers: ${got//$'\n'/ })"
  done
  for word in $unwanted; do
    ! grep -qxF -- "$word" <<<"$got" || fail "'$line' offers $word"
  done
done

# Every long option that --help lists.
got=$(offered "tablo-uploader --")
for option in $("$stage/usr/bin/tablo-uploader" --help | grep -oE -- '--[[:alpha:]][[:alnum:]-]*' |
  sort -u); do
  grep -qxF -- "$option" <<<"$got" || fail "--help lists $option but completion does not offer it"
done
echo "bash completion: options, COM names, devices and files"
