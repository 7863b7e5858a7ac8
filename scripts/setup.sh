#!/usr/bin/env bash
# Installs everything the builds and tests need on a fresh Debian machine.
# Packages already present are skipped; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick librsvg2-bin fonts-liberation fonts-wqy-microhei libxtst-dev libx11-dev
  procps psmisc python3 nsis
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The mingw posix flavour gives std::thread and friends; make it the default for the cross compiler.
if command -v update-alternatives >/dev/null; then
  for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-gcc; do
    if [ -x "/usr/bin/${tool}-posix" ]; then
      update-alternatives --set "$tool" "/usr/bin/${tool}-posix" >/dev/null 2>&1 || true
    fi
  done
fi
echo "setup: ready"
