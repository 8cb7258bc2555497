#!/usr/bin/env bash
# Fails when a layer includes one above it: engine/ never includes src/, src/mkit/ never
# includes the service layer or the modules, src/common/ never includes the modules.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/.."
status=0
check() { # folder, include pattern, what is forbidden
  local hits
  hits=$(git grep -nE "#include \"($2)/" -- "$1" || true)
  if [ -n "$hits" ]; then
    echo "layers: $1 must not include $3:" >&2
    printf '%s\n' "$hits" >&2
    status=1
  fi
}
check engine 'mkit|common|mygame|mynet|myapp' 'anything of src/'
check src/mkit 'common|mygame|mynet|myapp' 'the service layer or the modules'
check src/common 'mygame|mynet|myapp' 'the modules'
[ $status -eq 0 ] && echo "layers: engine/ and src/ include only downwards"
exit $status
