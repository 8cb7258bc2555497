#!/usr/bin/env bash
# Starts the main job from a build folder: the local servers, then the engine demo - the game's
# screens do not exist yet, so the demo is what a person can try. `--launcher` starts the desktop
# launcher instead, which boots the resource folder through to the game module's root. Options
# may come in any order; all but --launcher go to the program.
set -euo pipefail
build=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
launcher=0
args=()
for a in "$@"; do
  if [ "$a" = "--launcher" ]; then launcher=1; else args+=("$a"); fi
done
set -- "${args[@]}"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -x "$build/server/varnok-server" ]; then
  "$build/server/varnok-server" --pics "$top/server/pics" --client "$top/assets" &
  pids+=($!)
  sleep 0.5
fi
if [ "$launcher" = 1 ] && [ -x "$build/src/varnok" ]; then
  "$build/src/varnok" --base "$top/assets" "$@"
else
  "$build/tools/demo/varnok-demo" "$@"
fi
