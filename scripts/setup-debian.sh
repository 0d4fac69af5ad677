#!/usr/bin/env bash
# Installs the Debian packages the gate program needs to build, run and test.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-translations-l10n
  libqt6multimedia6 libqt6multimediawidgets6 libqt6svg6
  gstreamer1.0-plugins-good
  qt6-qpa-plugins
  qtkeychain-qt6-dev libcurl4-openssl-dev
  libgl-dev linux-libc-dev
  libjpeg-turbo-progs libjpeg-dev libpng-dev
  xvfb xauth xclip
  # Real pointer events for the screen-size test (XTEST).
  libxcb-xtest0-dev
  cups printer-driver-cups-pdf poppler-utils zbar-tools fonts-liberation
  python3-aiosmtpd openssl gnome-keyring dbus-daemon dbus-bin
  xdg-utils
  # setfacl and getfacl, for the README's recipes of a folder shared by
  # several users.
  acl
  # A FUSE view of a folder that forwards no locks, for the lock's test; it
  # brings the FUSE mount helper (fuse or fuse3, whichever is there).
  bindfs
  # Fault injection and delays at chosen system calls, and another clock for
  # one process: the journal's and the lock's tests of other machines.
  strace faketime
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
