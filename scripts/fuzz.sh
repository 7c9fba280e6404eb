#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz and runs each for SECONDS (default 60), or only the targets named.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Each run starts from a copy of the target's seeds (fuzz/corpus/<target>) in
# build/fuzz/runs/<target>, so the committed seeds do not grow. Exits non-zero when any target
# finds something (a crash, a broken invariant, a sanitizer report, a leak, a time-out or too much
# memory); the input that did it is kept in build/fuzz/runs/<target>/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
shift || true

scripts/setup.sh
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABLO_FUZZ=ON >/dev/null
cmake --build "$build"

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  if [ ! -x "$binary" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "no fuzz target named $target" >&2
    exit 2
  fi
  run="$build/runs/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  cp fuzz/corpus/"$target"/* "$run/corpus/"

  status=0
  # -timeout: one input that runs this long is a hang; -rss_limit_mb: a parser that eats memory.
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/findings/" "$run/corpus" >"$run/log" 2>&1 || status=$?

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -n 1)
  findings=$(find "$run/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "$target: FOUND SOMETHING after ${executions:-?} executions (exit $status); see $run/log"
    tail -n 40 "$run/log"
    failed+=("$target")
  else
    echo "$target: ${executions:-?} executions in ${seconds} s, nothing found"
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzing found something in: ${failed[*]}" >&2
  exit 1
fi
