#!/usr/bin/env bash
# The installed systemd user units: systemd-analyze verify accepts them, and the service takes
# the file that the path unit waits for out of its way and sends it.
# Usage: user_units_test.sh BUILD_DIR
source "$(dirname "$0")/stage.sh" "$1"

units=$stage/usr/lib/systemd/user
path_unit=$units/tablo-uploader-send.path
service=$units/tablo-uploader-send.service
[ -f "$path_unit" ] || fail "no tablo-uploader-send.path"
[ -f "$service" ] || fail "no tablo-uploader-send.service"

watched=$(sed -n 's/^PathExists=//p' "$path_unit")
[ -n "$watched" ] || fail "the path unit watches nothing"
grep -q '^WantedBy=default.target$' "$path_unit" || fail "the path unit cannot be enabled"

# The service's commands, run in order with %h as a home of our own and a stand-in uploader that
# notes the file it is given: the dropped file is taken away and sent; started again with nothing
# new dropped, it sends the same file again; a file dropped later replaces it.
home=$work/home
[ "$(sed -n 's/^WorkingDirectory=//p' "$service")" = "${watched%/*}" ] ||
  fail "the service does not run in the folder of ${watched##*/}"
folder=${watched%/*}
folder=${folder//%h/$home}
dropped=$folder/${watched##*/}
mkdir -p "$folder" "$work/bin"
cat >"$work/bin/tablo-uploader" <<'STUB'
#!/bin/sh
while [ "$#" -gt 0 ] && [ "$1" != --send ]; do shift; done
cat "$2" >>"$SENT"
STUB
chmod +x "$work/bin/tablo-uploader"
export SENT=$work/sent
run_service() {
  local line
  while IFS= read -r line; do
    line=${line//%h/$home}
    line=${line//\/usr\/bin\//$work\/bin\/}
    (cd "$folder" && eval "$line") || fail "the service's command failed: $line"
  done < <(sed -n 's/^ExecStart=-\{0,1\}//p' "$service")
}
printf '2.59\n' >"$dropped"
run_service
[ ! -e "$dropped" ] || fail "the sent file stays where the path unit would see it"
printf '2.79\n' >"$dropped"
run_service
run_service
[ "$(cat "$SENT")" = $'2.59\n2.79\n2.79' ] || fail "sent: $(cat "$SENT")"

# No user session here: the user manager gets a runtime folder of its own. The units' /usr
# programs and manual pages are the staged ones.
verify=$work/verify
mkdir -p "$verify" "$work/runtime"
for unit in "$path_unit" "$service"; do
  sed "s|=/usr/|=$stage/usr/|" "$unit" >"$verify/${unit##*/}"
done
status=0
XDG_RUNTIME_DIR=$work/runtime MANPATH=$stage/usr/share/man \
  systemd-analyze verify --user "$verify/tablo-uploader-send.path" \
  "$verify/tablo-uploader-send.service" >"$work/verify.out" 2>&1 || status=$?
cat "$work/verify.out"
[ "$status" -eq 0 ] || fail "systemd-analyze verify ended with $status"
[ ! -s "$work/verify.out" ] || fail "systemd-analyze verify has remarks"
echo "user units verified: $watched is taken and sent"
