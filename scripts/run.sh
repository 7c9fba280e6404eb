#!/usr/bin/env bash
# Set up, build the uploader and start it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tablo-uploader tablo-sim
exec build/release/app/program/tablo-uploader "$@"
