#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Sourced by
# ./run and ./test. As root it runs apt-get; otherwise it prints the one command to run.
KELVRA_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev xvfb x11-apps imagemagick xdotool
  unicode-data
  fonts-dejavu-core fonts-noto-core fonts-font-awesome fonts-symbola fonts-noto-color-emoji
  fonts-liberation2
  libfreetype-dev libharfbuzz-dev libfribidi-dev libicu-dev libpixman-1-dev libcairo2-dev
  # A real OpenGL ES 3 context without a display for the GPU backend's tests: EGL's
  # surfaceless platform over Mesa's software rasteriser (llvmpipe).
  pkg-config libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
)

kelvra_setup() {
  local missing=()
  local p
  for p in "${KELVRA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  # Node.js (for the Unicode data package) may come from another source than Debian.
  if ! command -v node >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
      echo "setup: apt-get failed" >&2
      return 1
    }
  else
    echo "setup: missing packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}
