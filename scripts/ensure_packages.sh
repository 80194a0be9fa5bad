#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Works as root without a terminal (CI) and through sudo for other users.
set -euo pipefail

PACKAGES=(cmake g++ make pkg-config qt6-base-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  ofx "$@")

PACKAGES+=(opensp) # onsgmls: the OFX writer's tests validate its files against libofx's DTD
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
