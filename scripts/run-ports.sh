#!/usr/bin/env bash
# Checks that the TCP ports a local world needs are free on 127.0.0.1.
#   run-ports.sh PORT:WHAT ...      e.g. run-ports.sh 8080:"game API" 8081:"chat relay"
# Prints, for each taken port, which one, what it is for and which program holds it, and exits 1;
# exits 0 when every port is free.
set -uo pipefail
taken=0
for entry in "$@"; do
  port=${entry%%:*}
  what=${entry#*:}
  holder=
  if command -v ss >/dev/null 2>&1; then
    listing=$(ss -ltnpH "sport = :$port" 2>/dev/null)
    [ -n "$listing" ] || continue
    # users:(("varnok-server",pid=1234,fd=5)) when the program is ours to see.
    holder=$(sed -nE 's/.*users:\(\("([^"]+)",pid=([0-9]+).*/\1 (pid \2)/p' <<<"$listing" | head -1)
    [ -n "$holder" ] || holder="a program of another user"
  elif (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    holder="another program"
  else
    continue
  fi
  echo "run: port $port ($what) is taken by $holder; stop it or free the port first" >&2
  taken=1
done
exit $taken
