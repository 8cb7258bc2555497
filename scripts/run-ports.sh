#!/usr/bin/env bash
# Checks that the TCP addresses a local world binds are free.
#   run-ports.sh [HOST:]PORT:WHAT ...   e.g. run-ports.sh 8080:"game API" 127.0.0.1:8081:"chat relay"
# HOST is 127.0.0.1 when left out. Only a listener that would stop a bind of HOST:PORT counts: one
# on that very address, or on the wildcard address (0.0.0.0, [::]). Another program on
# 127.0.0.5:8081, say, is no obstacle. Prints, for each taken address, which one, what it is for
# and which program holds it, and exits 1; exits 0 when every address is free.
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  exit 0
fi
taken=0
for entry in "$@"; do
  what=${entry#*:}
  if [[ $entry =~ ^([0-9.]+):([0-9]+):(.*)$ ]]; then
    host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]} what=${BASH_REMATCH[3]}
  else
    host=127.0.0.1 port=${entry%%:*}
  fi
  holder=
  if command -v ss >/dev/null 2>&1; then
    # Local address of every listener on the port; the wildcard ones block the bind too.
    listing=$(ss -ltnpH "sport = :$port" 2>/dev/null |
      awk -v host="$host" '{
        h = $4
        sub(/:[0-9]+$/, "", h)
        if (h == host || h == "0.0.0.0" || h == "*" || h == "[::]" || h == "[::ffff:" host "]")
          print
      }')
    [ -n "$listing" ] || continue
    # users:(("varnok-server",pid=1234,fd=5)) when the program is ours to see.
    holder=$(sed -nE 's/.*users:\(\("([^"]+)",pid=([0-9]+).*/\1 (pid \2)/p' <<<"$listing" | head -1)
    [ -n "$holder" ] || holder="a program of another user"
  elif (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then
    holder="another program"
  else
    continue
  fi
  echo "run: port $port ($what) on $host is taken by $holder; stop it or free the port first" >&2
  taken=1
done
exit $taken
