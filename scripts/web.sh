#!/usr/bin/env bash
# The web pages: the interactive ravost on a canvas and the calculator, compiled to
# WebAssembly by Debian's emscripten into the static folder web/dist/.
#
#   scripts/web.sh build            install what is missing, build web/dist/
#   scripts/web.sh serve [--port N] build, then serve web/dist/ on http://127.0.0.1:N/
#                                   (default 8000; web/serve.py alone serves without building)
#   scripts/web.sh test             build, then the browser tests in headless Chromium and Firefox
#   scripts/web.sh screenshots      build, then the pictures of docs/web.md
#
# The native tree build/ supplies the build-time generators (and, for the tests, the
# command-line programs whose output the pages must match); the WebAssembly tree is
# build-web/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's emscripten runs its JavaScript tools with the machine's Node.js, which does not
# look where Debian keeps their modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

build() {
  scripts/setup.sh --web
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/build" >/dev/null
  fi
  cmake --build build -j "$jobs" --target ravost_datagen pc_fontgen ravost kintab
  # The chart library and the browser tests' driver, as web/package-lock.json pins them;
  # again only when the lock file has changed since the last install.
  if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    cp web/package-lock.json web/node_modules/.installed-lock.json
  fi
  cmake --preset web >/dev/null
  cmake --build build-web -j "$jobs"
}

command=${1:-build}
[ $# -gt 0 ] && shift
case "$command" in
  build) build ;;
  serve)
    build
    exec /usr/bin/python3 web/serve.py "$@"
    ;;
  test)
    build
    # (--experimental-websocket: Node.js 20's WebSocket, which the Firefox tests talk in.)
    node --experimental-websocket --test --test-concurrency=1 web/tests/
    ;;
  screenshots)
    build
    port=8790
    /usr/bin/python3 web/serve.py --port "$port" --quiet &
    server=$!
    trap 'kill "$server"' EXIT
    sleep 1
    (cd web && node screenshots.js "http://127.0.0.1:$port" "$PWD/../docs")
    ;;
  *)
    echo "usage: scripts/web.sh build | serve [--port N] | test | screenshots" >&2
    exit 2
    ;;
esac
