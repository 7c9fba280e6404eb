#!/usr/bin/env bash
# Installs what the package holds into a staging folder, checks that its files are where Debian
# expects them, then runs the staged program as an ordinary user: its own folder cannot be
# written, so it must keep its files in the user's data folder, and it must create that folder
# itself.
# Usage: staged_install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
tablo_pid=
cleanup() {
  if [ -n "$tablo_pid" ]; then
    kill "$tablo_pid" 2>/dev/null || true
    wait "$tablo_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
bin=$stage/usr/bin
[ -x "$bin/tablo-uploader" ] || fail "no /usr/bin/tablo-uploader"
[ -x "$bin/tablo-uploader-virtual-tablo" ] || fail "no virtual tablo beside it"
desktop=$stage/usr/share/applications/tablo-uploader.desktop
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
[ -f "$stage/usr/share/icons/hicolor/64x64/apps/tablo-uploader.png" ] || fail "no icon"
grep -q '^Icon=tablo-uploader$' "$desktop" || fail "the entry names another icon"
grep -q '^Exec=tablo-uploader$' "$desktop" || fail "the entry starts another program"
# Where Debian expects the rest: compressed manual pages, the copyright and changelog, the bash
# completion, the user units and the AppStream metadata.
share=$stage/usr/share
for program in tablo-uploader tablo-uploader-virtual-tablo; do
  gzip -t "$share/man/man1/$program.1.gz" 2>/dev/null || fail "no manual page $program.1.gz"
done
[ -f "$share/doc/tablo-uploader/copyright" ] || fail "no copyright file"
gzip -t "$share/doc/tablo-uploader/changelog.gz" 2>/dev/null || fail "no changelog.gz"
[ -f "$share/bash-completion/completions/tablo-uploader" ] || fail "no bash completion"
for unit in tablo-uploader-send.path tablo-uploader-send.service; do
  [ -f "$stage/usr/lib/systemd/user/$unit" ] || fail "no user unit $unit"
done
compgen -G "$share/metainfo/*.metainfo.xml" >/dev/null || fail "no AppStream metadata"
# The virtual tablo names itself as installed, not by its build name.
usage=$("$bin/tablo-uploader-virtual-tablo" --help | head -n 1)
[[ $usage == "Usage: tablo-uploader-virtual-tablo "* ]] || fail "the virtual tablo's help: $usage"

# An ordinary user: the installed folder belongs to root and stays unwritten.
user=65534
home=$work/home
data=$home/.local/share/tablo-uploader
mkdir -p "$home"
"$bin/tablo-uploader-virtual-tablo" --link "$work/tablo" >"$work/tablo.out" 2>&1 &
tablo_pid=$!
for _ in $(seq 1 100); do
  [ -L "$work/tablo" ] && break
  sleep 0.05
done
[ -L "$work/tablo" ] || fail "the virtual tablo did not start"
# A desktop user reaches the adapter through the dialout group; here the line is simply opened up.
chmod 666 "$(readlink "$work/tablo")"
chown -R "$user" "$home"
chmod 755 "$work"
before=$(ls -A "$bin")

status=0
setpriv --reuid="$user" --regid="$user" --clear-groups \
  env -i HOME="$home" PATH=/usr/bin:/bin ASAN_OPTIONS=detect_leaks=0 \
  "$bin/tablo-uploader" --read --port "$work/tablo" >"$work/read.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/read.out" >&2; fail "--read ended with $status"; }
[ -d "$data" ] || fail "no per-user folder $data"
[ -f "$data/Universal_tablo.ini" ] || fail "no configuration in the per-user folder"
[ -f "$data/Tablo_data.tbl" ] || fail "no data file in the per-user folder"
[ "$(ls -A "$bin")" = "$before" ] || fail "files written beside the installed program"
echo "staged install: files in $data"
