#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the programs and the tests need; with --web
# also those of the web pages. As root it runs apt-get itself; otherwise it prints the
# exact command to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev libpng-dev libncurses-dev libsdl2-dev libhwy-dev
  libfmt-dev nlohmann-json3-dev libsimdjson-dev
  parallel
  console-setup-linux
  tmux xvfb xauth xdotool
  python3-dev python3-numpy pybind11-dev python3-pybind11 python3-pytest python3-matplotlib
  clang libclang-rt-14-dev
)
# The web pages (scripts/web.sh, `scripts/setup.sh --web`): emscripten for the WebAssembly
# build, Chromium and Firefox for the browser tests (Chromium driven by playwright-core
# from npm, web/; Firefox by its own WebDriver BiDi).
WEB_PACKAGES=(emscripten chromium firefox-esr)
if [ "${1:-}" = "--web" ]; then
  PACKAGES+=("${WEB_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
