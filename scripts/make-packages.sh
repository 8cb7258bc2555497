#!/usr/bin/env bash
# Builds the two Debian packages (varnok, varnok-server) with cpack in a configured Release tree
# and checks them with lintian: an error fails; warnings and the informational tags are printed.
#   scripts/make-packages.sh [TREE]     (build/release, configured by scripts/configure-release.sh)
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,4s/^# \{0,1\}//p' "$0"
  exit 0
fi
top=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:-$top/build/release}" 2>/dev/null && pwd) || { echo "make-packages: no tree ${1:-}" >&2; exit 1; }
for tool in cpack lintian dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "make-packages: $tool is missing (scripts/deps.sh --test)" >&2; exit 1; }
done
[ -f "$tree/CPackConfig.cmake" ] || { echo "make-packages: $tree is not a configured tree" >&2; exit 1; }
rm -f "$tree"/varnok_*.deb "$tree"/varnok-server_*.deb
(cd "$tree" && cpack -G DEB >"$tree/cpack.log" 2>&1) || { cat "$tree/cpack.log" >&2; exit 1; }
debs=("$tree"/varnok_*.deb "$tree"/varnok-server_*.deb)
for d in "${debs[@]}"; do [ -f "$d" ] || { echo "make-packages: no package $d" >&2; exit 1; }; done
report=$(lintian --display-info --tag-display-limit 0 "${debs[@]}" 2>&1 || true)
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^E:' <<<"$report"; then
  echo "make-packages: lintian reports errors" >&2
  exit 1
fi
echo "make-packages: $(basename "${debs[0]}") and $(basename "${debs[1]}"), no lintian error"
