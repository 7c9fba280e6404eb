#!/usr/bin/env bash
# Set up, build the uploader and start it.
#   scripts/run.sh           the uploader, with its files beside it (or in the per-user folder)
#   scripts/run.sh --demo    the uploader on a virtual tablo at COM3 of a demo program folder, to
#                            read, type and write without a board; the virtual tablo starts with
#                            the demo's prices, and closing the window stops it
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tablo-uploader tablo-sim

if [ "${1:-}" != "--demo" ]; then
  exec build/release/program/tablo-uploader "$@"
fi
shift

demo=build/release/demo
mkdir -p "$demo/ports"
# Prices to start from; without a data file the first start would ask for settings first.
if [ ! -f "$demo/Tablo_data.tbl" ]; then
  printf '2.59\r\n2.79\r\n2.39\r\n2.69\r\n2.49\r\n2.99\r\n0.00\r\n0.00\r\n0.00\r\n0.00\r\n' \
    >"$demo/Tablo_data.tbl"
fi
# The tablo holds what the data file says, so that the first read shows the demo's prices instead
# of replacing them with zeros.
values=$(tr -d '\r \t' <"$demo/Tablo_data.tbl" | paste -sd, -)
build/release/tools/tablo-sim/tablo-sim --link "$demo/ports/COM3" --log "$demo/wire.log" \
  --values "$values" >"$demo/tablo-sim.out" 2>&1 &
tablo=$!
trap 'kill "$tablo" 2>/dev/null || true; wait "$tablo" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -L "$demo/ports/COM3" ] && break
  kill -0 "$tablo" 2>/dev/null || break
  sleep 0.05
done
if [ ! -L "$demo/ports/COM3" ]; then
  cat "$demo/tablo-sim.out" >&2
  echo "The virtual tablo did not start (the prices of $demo/Tablo_data.tbl: $values)" >&2
  exit 1
fi
echo "Virtual tablo at $demo/ports/COM3; every line on the wire goes to $demo/wire.log"
build/release/program/tablo-uploader --dir "$demo" "$@"
