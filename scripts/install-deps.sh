#!/usr/bin/env bash
# Installs every Debian package Kinetra needs to build, run and test.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbz2-dev libusb-1.0-0-dev
  dbus python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# USB access for a normal user: the udev rules of Kinetra's devices, where the
# machine runs udev. Elsewhere (a container, CI) they are simply not needed.
rules_src="$(cd "$(dirname "$0")" && pwd)/udev/70-kinetra-usb.rules"
rules_dir=/etc/udev/rules.d
if [ -d "$rules_dir" ] && ! cmp -s "$rules_src" "$rules_dir/70-kinetra-usb.rules"; then
  if "${sudo_cmd[@]}" install -m 0644 "$rules_src" "$rules_dir/70-kinetra-usb.rules"; then
    if command -v udevadm >/dev/null 2>&1; then
      "${sudo_cmd[@]}" udevadm control --reload-rules 2>/dev/null || true
      "${sudo_cmd[@]}" udevadm trigger --subsystem-match=usb 2>/dev/null || true
    fi
  else
    echo "Could not install $rules_src; USB devices will need root." >&2
  fi
fi
