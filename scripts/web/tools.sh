#!/usr/bin/env bash
# The browser checks' tools: Debian's chromium and Node.js (scripts/deps.d/test/web.txt, installed
# here when missing), and playwright-core at the version scripts/web/package-lock.json pins,
# installed with `npm ci` into build/web-tools (again only when the lock changed). Prints that
# folder; the checks load playwright-core from its node_modules.
#
#   scripts/web/tools.sh            # build/web-tools
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tools=${VARNOK_WEB_TOOLS:-$root/build/web-tools}
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,7s/^# \{0,1\}//p' "$0"
  exit 0
fi
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
# Debian's nodejs comes without npm (its package npm); NodeSource's carries its own.
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  echo "web tools: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi
command -v npm >/dev/null || { echo "web tools: no npm" >&2; exit 1; }
mkdir -p "$tools"
if ! cmp -s "$here/package-lock.json" "$tools/package-lock.json" ||
   [ ! -d "$tools/node_modules/playwright-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$tools/"
  echo "web tools: npm ci (playwright-core) into $tools" >&2
  (cd "$tools" && npm ci --no-audit --no-fund >&2) ||
    { rm -f "$tools/package-lock.json"
      echo "web tools: npm ci failed: is the npm registry reachable?" >&2; exit 1; }
fi
echo "$tools"
