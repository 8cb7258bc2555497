#!/usr/bin/env bash
# Starts the main job from a build folder: the local servers when they are built, then the game
# (or, until the game exists, the engine demo).
set -euo pipefail
build=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -x "$build/server/varnok-server" ]; then
  "$build/server/varnok-server" --pics "$top/server/pics" --client "$top/assets" &
  pids+=($!)
  sleep 0.5
fi
if [ -x "$build/src/varnok" ]; then
  "$build/src/varnok" --base "$top/assets" "$@"
else
  "$build/tools/demo/varnok-demo" "$@"
fi
