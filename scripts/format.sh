#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format; with --check, changes nothing and
# fails naming the files that would change.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--check" ]; then
  drifted=()
  for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
      drifted+=("$f")
    fi
  done
  if [ "${#drifted[@]}" -ne 0 ]; then
    echo "Not formatted as .clang-format asks (run scripts/format.sh):" >&2
    printf '  %s\n' "${drifted[@]}" >&2
    exit 1
  fi
  echo "${#files[@]} files formatted as .clang-format asks"
else
  clang-format -i "${files[@]}"
fi
