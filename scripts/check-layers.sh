#!/usr/bin/env bash
# Fails when code includes what its layer may not see. The layers, bottom to top: engine/, then
# src/mkit/, src/common/, src/mynet/, src/mygame/, src/myapp/ (each a library linked to the one
# below it). Inside the game module: model/ and net/ at the bottom, then ui/ (what several
# screens share) and vc/events/ (what one screen sends another), then the screens, one folder
# each under vc/, peers that never include one another; the module's root files on top.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/.."
status=0
fail() { # what is wrong, the offending lines
  echo "layers: $1:" >&2
  printf '%s\n' "$2" >&2
  status=1
}
check() { # folder, include pattern, what is forbidden
  local hits
  hits=$(git grep -nE "#include \"($2)" -- "$1" || true)
  [ -z "$hits" ] || fail "$1 must not include $3" "$hits"
}
check engine '(mkit|common|mygame|mynet|myapp)/' 'anything of src/'
check src/mkit '(common|mygame|mynet|myapp)/' 'the service layer or the modules'
check src/common '(mygame|mynet|myapp)/' 'the modules'
check src/mynet '(mygame|myapp)/' 'the game module or the launcher'
check src/mygame 'myapp/' 'the launcher (src/myapp)'
check src/mygame/model 'mygame/(vc|ui)/' 'screens or their widgets (models reach panels through IMessagePanels)'
check src/mygame/net 'mygame/(vc|ui)/' 'screens or their widgets'
check src/mygame/ui 'mygame/vc/' 'the screens'
check src/mygame/vc/events 'mygame/(vc/[a-z]+/|ui/)' 'a screen or its widgets'
# A screen includes of the game module only itself, vc/events/, ui/, model/, net/ and Setting.h.
for screen in src/mygame/vc/*/; do
  name=$(basename "$screen")
  [ "$name" = events ] && continue
  hits=$(git grep -nE '#include "mygame/' -- "$screen" |
    grep -vE "#include \"mygame/(vc/$name/|vc/events/|ui/|model/|net/|Setting\.h\")" || true)
  [ -z "$hits" ] || fail "the screen vc/$name/ must include only itself, vc/events/, ui/, model/, net/ and Setting.h of the game module" "$hits"
done
# Nothing but screen folders under vc/.
loose=$(git ls-files 'src/mygame/vc/*' | grep -vE '^src/mygame/vc/[a-z]+/' || true)
[ -z "$loose" ] || fail "src/mygame/vc/ holds only screen folders (and events/)" "$loose"
[ $status -eq 0 ] && echo "layers: every layer, and every screen, includes only what lies below it"
exit $status
