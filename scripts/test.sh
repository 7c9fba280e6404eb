#!/usr/bin/env bash
# Set up, build the sanitizer build and run every test through CTest, then run every fuzz target
# for a few seconds as a smoke check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABLO_SANITIZE=ON >/dev/null
cmake --build build/test
(cd build/test && ctest --output-on-failure --timeout 600 -j2)
scripts/fuzz.sh 3
