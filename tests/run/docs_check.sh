#!/usr/bin/env bash
# What the README and the help texts tell a newcomer matches the programs and scripts:
# - the README's list of the server's options names every option of `varnok-server --help`, with
#   the address forms that help names (postgresql://, redis://);
# - the README names every option of `varnok --help`, and its section on the two commands every
#   option of `./run --help`;
# - `./test --help` tells of every step the script runs and of every variable it reads;
# - every address of the local picture site in the player's guide is a picture the local world
#   serves (server/pics/), a portrait's and a new map's among them.
#   docs_check.sh SOURCE_DIR VARNOK_SERVER VARNOK
set -uo pipefail
top=$1 server=$2 varnok=$3
readme=$top/README.md
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The text of a README section, from its heading to the next heading of the same level or above.
section() { # HEADING-LINE
  awk -v h="$1" '
    $0 == h { on = 1; level = index(h, " "); next }
    on && /^#+ / { if (index($0, " ") <= level) exit }
    on { print }' "$readme"
}

server_list=$(section "### The server")
[ -n "$server_list" ] || fail "README.md has no section \"### The server\""
server_help=$("$server" --help) || fail "varnok-server --help failed"
for word in $(grep -oE -- '--[a-z][a-z-]*|[a-z]+://' <<<"$server_help" | sort -u); do
  case $word in --help | http://) continue ;; esac
  grep -qF -- "$word" <<<"$server_list" ||
    fail "README.md's list of the server's options lacks $word (varnok-server --help has it)"
done

game_help=$("$varnok" --help) || fail "varnok --help failed"
for option in $(grep -oE -- '^  --[a-z][a-z-]*' <<<"$game_help" | sort -u); do
  [ "$option" = --help ] && continue
  grep -qF -- "\`$option" "$readme" || fail "README.md does not name varnok's option $option"
done

run_section=$(section "## The two commands")
[ -n "$run_section" ] || fail "README.md has no section \"## The two commands\""
run_help=$(bash "$top/run" --help) || fail "./run --help failed"
for option in $(grep -oE -- '^  --[a-z][a-z-]*' <<<"$run_help" | sort -u); do
  [ "$option" = --help ] && continue
  grep -qF -- "$option" <<<"$run_section" || fail "README.md's section on ./run does not tell of $option"
done

# ./test: the help is its header comment; what it does is the rest.
test_help=$(bash "$top/test" --help) || fail "./test --help failed"
test_body=$(sed -n '/^[^#]/,$p' "$top/test")
while IFS='|' read -r runs tells; do
  grep -qF -- "$runs" <<<"$test_body" || continue
  grep -qiF -- "$tells" <<<"$test_help" || fail "./test runs $runs but its --help does not say \"$tells\""
done <<'STEPS'
check-format.sh|formatting
check-layers.sh|layer check
ctest|CTest
scripts/test.d|fuzz runs
package-test.sh|scripts/package-test.sh
STEPS
for variable in $(grep -oE '\$\{?VARNOK_[A-Z_]+' <<<"$test_body" | tr -d '${' | sort -u); do
  grep -qF -- "$variable" <<<"$test_help" || fail "./test reads $variable but its --help does not name it"
done

guide=$(section "## Player's guide")
[ -n "$guide" ] || fail "README.md has no section \"## Player's guide\""
for kind in players maps; do
  grep -qE "http://127\.0\.0\.1:8080/pics/$kind/[^ \`)]+" <<<"$guide" ||
    fail "the player's guide gives no example address under /pics/$kind/"
done
for address in $(grep -oE 'http://127\.0\.0\.1:8080/pics/[^ `)]+' <<<"$guide" | sort -u); do
  file=${address#http://127.0.0.1:8080/pics/}
  [ "$file" = index.json ] && continue
  [ -f "$top/server/pics/$file" ] || fail "the player's guide names $address, which the local world does not serve"
done

[ $failed = 0 ] && echo "ok: the README and the help texts match the programs and scripts"
exit $failed
