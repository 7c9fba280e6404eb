#!/usr/bin/env bash
# Builds the .deb from the build folder and runs lintian on it: no error and no warning.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.out" 2>&1 ||
  { cat "$work/cpack.out" >&2; exit 1; }
deb=$(echo "$work"/tablo-uploader_*.deb)
[ -f "$deb" ] || { echo "FAILED: cpack made no .deb" >&2; exit 1; }
status=0
lintian --no-cfg --display-level '>=warning' --fail-on error,warning "$deb" >"$work/lintian.out" ||
  status=$?
cat "$work/lintian.out"
if [ "$status" -ne 0 ] || grep -q '^[EW]:' "$work/lintian.out"; then
  echo "FAILED: lintian reports errors or warnings (status $status)" >&2
  exit 1
fi
echo "lintian: no error, no warning on ${deb##*/}"
