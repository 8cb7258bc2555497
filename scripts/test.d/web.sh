#!/usr/bin/env bash
# The browser build and its checks, run by ./test after the Release tree: the web build
# (scripts/web-build.sh; up to date when ./test built it before the packages), then every
# browser check scripts/web/check-*.sh against the Release tree's varnok-server (each one
# prints "N passed, N failed" and fails non-zero), then the web tree's own CTest tests where it
# has any (run under node). All of them run; it fails when any one failed.
#   scripts/test.d/web.sh [SERVER]      (build/release/server/varnok-server)
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
server=${1:-build/release/server/varnok-server}
bash scripts/web-build.sh || { echo "web: the browser build failed" >&2; exit 1; }
failed=()
for check in scripts/web/check-*.sh; do
  [ -e "$check" ] || continue
  echo "-- $check"
  bash "$check" "$server" || failed+=("$check")
done
if ctest --test-dir build/web -N 2>/dev/null | grep -q '^Total Tests: [1-9]'; then
  echo "-- ctest --test-dir build/web"
  ctest --test-dir build/web --output-on-failure || failed+=("ctest --test-dir build/web")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "web: failed: ${failed[*]}" >&2
  exit 1
fi
