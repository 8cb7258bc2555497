#!/usr/bin/env bash
# The browser build, from nothing or brought up to date: its libraries (scripts/web-deps.sh, a
# cache outside the tree; a second run does nothing), the web preset configured and built
# (build/web, its page in build/web/web). ./test runs it before the Release tree is configured,
# so that the server package installs the page (cmake/Install.cmake).
#   scripts/web-build.sh
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "${VARNOK_WEB_JOBS:-$(nproc)}"
[ -f build/web/web/varnok.js ] && [ -f build/web/web/varnok.wasm ] ||
  { echo "web-build: the browser build left no page in build/web/web" >&2; exit 1; }
