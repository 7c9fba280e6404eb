#!/usr/bin/env bash
# The installed systemd user units: systemd-analyze verify accepts them, and the service sends the
# very file that the path unit watches.
# Usage: user_units_test.sh BUILD_DIR
source "$(dirname "$0")/stage.sh" "$1"

units=$stage/usr/lib/systemd/user
path_unit=$units/tablo-uploader-send.path
service=$units/tablo-uploader-send.service
[ -f "$path_unit" ] || fail "no tablo-uploader-send.path"
[ -f "$service" ] || fail "no tablo-uploader-send.service"

watched=$(sed -n 's/^PathChanged=//p' "$path_unit")
sent=$(sed -nE 's/^ExecStart=.* --send ([^ ]+).*/\1/p' "$service")
[ -n "$watched" ] || fail "the path unit watches nothing"
[ "$sent" = "$watched" ] || fail "the path unit watches $watched but the service sends '$sent'"
grep -q '^WantedBy=default.target$' "$path_unit" || fail "the path unit cannot be enabled"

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
echo "user units verified: $watched is sent when it changes"
