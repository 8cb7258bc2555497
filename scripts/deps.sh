#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: it checks first and only runs
# apt-get (with one `apt-get update`) when something is missing.
# Each part of the project lists its packages in scripts/deps.d/*.txt, one name per line
# (# starts a comment), so that the lists of different parts never collide: what builds and runs
# the game and the local server (./run) in deps.d/*.txt, what only the tests, benchmarks, fuzz
# runs and packages need in deps.d/test/*.txt (with --test; ./test).
set -euo pipefail
lists=("*.txt")
case ${1:-} in
  --help | -h)
    echo "Usage: scripts/deps.sh [--test]   installs the Debian packages of scripts/deps.d/*.txt"
    echo "       that are missing; with --test also those of scripts/deps.d/test/*.txt"
    exit 0 ;;
  --test) lists+=("test/*.txt") ;;
  "") ;;
  *) echo "deps.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t wanted < <(for l in "${lists[@]}"; do cat "$here"/deps.d/$l 2>/dev/null; done |
  sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
# One query for every package (one dpkg-query per package took a second on a warm ./run).
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null |
  awk '$1 == "ii" { sub(/:.*/, "", $2); print $2 }')
declare -A have
for p in "${installed[@]}"; do have[$p]=1; done
missing=()
for p in "${wanted[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "deps: installing ${missing[*]}" >&2
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
