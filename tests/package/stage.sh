# Sourced by the package tests with the build folder as its argument: installs the build into
# $stage as the package lays it out (under /usr), in a temporary $work that is removed at exit.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
# A sanitizer build reports leaks at exit; the programs' output is what the tests look at.
export ASAN_OPTIONS=detect_leaks=0
