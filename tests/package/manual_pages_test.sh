#!/usr/bin/env bash
# The installed manual pages keep up with the installed programs: every option that --help lists
# is in the program's page, and every exit code that --help lists is in the page's EXIT STATUS.
# Usage: manual_pages_test.sh BUILD_DIR
source "$(dirname "$0")/stage.sh" "$1"

for program in tablo-uploader tablo-uploader-virtual-tablo; do
  page=$stage/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page for $program"
  help=$("$stage/usr/bin/$program" --help) || fail "$program --help failed"
  # The page's roff without escaped hyphens and font changes.
  roff=$(zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f([A-Z][A-Z]//g')
  options=$(grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" |
    sed -E 's/^[^-]+//' | sort -u)
  [ -n "$options" ] || fail "$program --help lists no option"
  for option in $options; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" <<<"$roff" ||
      fail "$program: $option is in --help but not in the manual page"
  done

  exit_status=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' <<<"$roff")
  codes=$(sed -n '/^[Ee]xit [a-z]*:/,/^$/p' <<<"$help" | sed -nE 's/^ +([0-9]+) .*/\1/p')
  for code in $codes; do
    grep -qE "^(\.B )?$code\$" <<<"$exit_status" ||
      fail "$program: exit code $code is in --help but not in the page's EXIT STATUS"
  done
  echo "$program: $(wc -w <<<"$options") options and exit codes ${codes//$'\n'/ } in the manual page"
done
