#!/usr/bin/env bash
# Fails when code includes what its layer may not see: no include runs back up a floor, and the
# folders of one floor never include one another. The floors, bottom to top:
#
# engine/ (below everything of src/):
#   1. core/, util/               the loop, logs, geometry, work pool; MD5, UTF-8
#   2. event/, pixel/, platform/, storage/
#                                 events (the I/O events too); Cairo handles, pixel loops, colour
#                                 transforms; what the window system offers (the interface only);
#                                 local storage
#   3. display/, net/             the display tree with its renderer and filters; HTTP and TCP
#   4. text/, tween/, loader/, app/
#                                 text fields; tweens; fetching and decoding; the module framework
#   5. media/, skin/              sound; skins
#   6. platform/headless/, platform/sdl/, platform/web/
#                                 the backends, libraries of their own on top of the engine
#
# src/: mkit/, common/, mynet/, mygame/, myapp/, each a library linked to the one below it.
# Inside the game module: model/ and net/ at the bottom, then ui/ (what several screens share)
# and vc/events/ (what one screen sends another), then the screens, one folder each under vc/,
# peers that never include one another; the module's root files on top.
#
# server/:
#   1. clock.h, limit_defaults.h, util/, security/, net/, storage/
#                                 the clock, the limits' defaults, safe paths; passwords and random
#                                 tokens; sockets; where worlds are stored: the schema, the SQLite
#                                 and PostgreSQL back ends (storage/sqlite/, storage/postgresql/,
#                                 which never include one another) and openStorage, which alone
#                                 picks one
#   2. chat/, game/               the chat relay and bus; the game's rules, storage and service
#   3. http/                      the HTTP front of the game service and the image site
#   4. the root's other files     options, node settings, the composition root and main
#
# A folder (or server root file) that is not in these tables fails the check until it is given a
# floor here.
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
# The two storage back ends are peers inside storage/: only storage.cpp and the copy of a world
# (world_copy.cpp) know both.
check server/storage/sqlite 'storage/postgresql/' 'the PostgreSQL back end'
check server/storage/postgresql 'storage/sqlite/' 'the SQLite back end'
# The floors of engine/ and server/, bottom first; the names on one line are peers. A server root
# file is named by its stem; `root` stands for the root's files not named otherwise.
engine_floors='
core util
event pixel platform storage
display net
text tween loader app
media skin
platform/headless platform/sdl platform/web'
server_floors='
clock limit_defaults util security net storage
chat game
http
root'
floors() { # tree, include prefix of the tree's own headers, the floors
  local hits
  hits=$(git grep -nE '^#include "' -- "$1" || true)
  [ -z "$hits" ] && return 0
  hits=$(printf '%s\n' "$hits" | awk -v tree="$1" -v prefix="$2" -v floors="$3" '
    function unit(rel,    parts, n, stem) { # the folder (or root file stem) a path belongs to
      n = split(rel, parts, "/")
      if (n >= 3 && ((parts[1] "/" parts[2]) in floor)) return parts[1] "/" parts[2]
      if (n >= 2) return parts[1]
      stem = rel; sub(/\.[^.]*$/, "", stem)
      return (stem in floor) ? stem : "root"
    }
    BEGIN {
      n = split(floors, lines, "\n"); level = 0
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        level++; m = split(lines[i], names, " ")
        for (j = 1; j <= m; j++) floor[names[j]] = level
      }
    }
    {
      file = $0; sub(/:.*/, "", file)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      if (prefix != "") { if (index(target, prefix) != 1) next; target = substr(target, length(prefix) + 1) }
      else if ((getline probe < (tree "/" target)) < 0) next # not a header of this tree
      else close(tree "/" target)
      from = unit(substr(file, length(tree) + 2)); to = unit(target)
      if (!(from in floor)) { print $0 "   (" from "/ has no floor)"; next }
      if (!(to in floor)) { print $0 "   (" to "/ has no floor)"; next }
      if (floor[to] > floor[from])
        print $0 "   (" from ", floor " floor[from] ", includes " to ", floor " floor[to] ")"
      else if (floor[to] == floor[from] && to != from)
        print $0 "   (" from " and " to " share floor " floor[from] ")"
    }')
  [ -z "$hits" ] || fail "$1 must include only its own folder and lower floors (see the floors above)" "$hits"
}
floors engine engine/ "$engine_floors"
floors server '' "$server_floors"
[ $status -eq 0 ] && echo "layers: every layer, every floor of engine/ and server/, and every screen, includes only what lies below it"
exit $status
