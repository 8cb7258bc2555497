#!/usr/bin/env bash
# Configures the Release tree, build/release: static libraries, Debian's hardening, warnings as
# errors, installed under /usr. ./run builds in it what it starts, ./test builds and tests all of
# it and makes the packages there, scripts/package-test.sh installs those: one tree, built once.
#   scripts/configure-release.sh [TREE]     (build/release)
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi
top=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$top/build/release}
cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DVARNOK_WERROR=ON -DVARNOK_LIBRARY_KIND=STATIC \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
