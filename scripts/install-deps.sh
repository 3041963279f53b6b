#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Idempotent: when everything is present it does nothing and returns at once.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config
  libbullet-dev        # physics engine
  libglm-dev           # vector / quaternion math
  nlohmann-json3-dev   # scene, template and settings documents
  libgtest-dev libgmock-dev  # unit and behaviour tests
  libbenchmark-dev     # performance figures (bench/)
  libstb-dev           # PNG loading for gesture textures, PNG screenshots of the window
  libsdl2-dev libepoxy-dev libimgui-dev  # the window: SDL2, the OpenGL loader, Dear ImGui (+ backend sources)
  libgl-dev libgl1-mesa-dri xvfb xauth   # OpenGL and Mesa's software renderer; a virtual display for window tests
  libplplot-dev plplot-driver-cairo  # balance plots (PNG through the cairo driver)
)

# `install-deps.sh --fuzz`: also what `make fuzz` needs (clang with libFuzzer
# and the sanitizer runtimes).
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
