#!/usr/bin/env bash
# Installs the Debian packages the uploader needs to build, run and test.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev nlohmann-json3-dev libsqlite3-dev
  qt6-base-dev qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev
  fonts-wine fonts-dejavu-core fonts-bpg-georgian
  xvfb xauth imagemagick x11-apps
  xdg-utils xdotool desktop-file-utils
  help2man dpkg-dev lintian man-db appstream systemd bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
