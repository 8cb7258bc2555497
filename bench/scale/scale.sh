#!/usr/bin/env bash
# Several game nodes of one world behind HAProxy, on one machine: a throw-away PostgreSQL and
# Redis, 1, 2 and 4 nodes each pinned to cores of its own, the balancer (the shipped
# server/deploy/haproxy.cfg, its addresses given in the environment) and the load on others.
# For each node count it drives the world through the balancer with varnok-server-bench (closed
# loop, then at a player's pace) and with varnok-bot (players made of the game client, at their
# pace, chatting through the balancer's chat port), prints the figures and checks the database
# afterwards; a last run stops one of the nodes (SIGKILL) half-way through.
#
#   bench/scale/scale.sh [BUILD_DIR]      (default build/release; needs varnok-server-bench and
#                                          varnok-bot)
#
# Cores: node i gets cores 2i and 2i+1 (0-7 for four nodes), PostgreSQL 8-10, HAProxy and Redis
# 11, the load 12-14. LAYOUT=goal: PostgreSQL on 0-3, node i on core 4+i alone, HAProxy and Redis
# on 8, the load on 9-12. Each can be set on its own: PG_CORES, NODE_CORES (one list of cores per
# node, e.g. "12" or "0,1 2,3"), LB_CORES (HAProxy and Redis), LOAD_CORES; NODE_THREADS (the
# nodes' event threads, 2). Environment: SECONDS_PER_RUN (10), CLIENTS (64), PACED (500, players
# at --think 500), BOTS (100 varnok-bot players, each a process; 0: none), NODES ("1 2 4"),
# PACED_ONLY=1 (only the runs at a player's pace), CLOSED_ONLY=1 (only the closed loop),
# PG_STATS=1 (after each closed-loop run, the statements that took PostgreSQL the most time, from
# pg_stat_statements).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/release}
bench=$build/bench/server/varnok-server-bench
bot=$build/tools/bot/varnok-bot
[ -x "$bench" ] || { echo "scale: build $bench first (cmake --build $build --target varnok-server-bench)" >&2; exit 1; }
bots=${BOTS:-100}
[ "$bots" = 0 ] || [ -x "$bot" ] || { echo "scale: build $bot first (cmake --build $build --target varnok-bot), or BOTS=0" >&2; exit 1; }
seconds=${SECONDS_PER_RUN:-10}
clients=${CLIENTS:-64}
paced=${PACED:-500}
nodes_list=${NODES:-1 2 4}
case "${LAYOUT:-}" in
'') layout=(8-10 "0,1 2,3 4,5 6,7" 11 12-14) ;;
goal) layout=(0-3 "4 5 6 7" 8 9-12) ;;
*) echo "scale: LAYOUT is goal or unset, not $LAYOUT" >&2; exit 2 ;;
esac
pg_cores=${PG_CORES:-${layout[0]}}
read -ra node_cores <<<"${NODE_CORES:-${layout[1]}}"
lb_cores=${LB_CORES:-${layout[2]}}
load_cores=${LOAD_CORES:-${layout[3]}}
node_threads=${NODE_THREADS:-2}
work=$(mktemp -d /tmp/varnok-scale-XXXXXX)
chmod 0755 "$work" # the cluster may belong to another user (scripts/pg-test.sh)
pgdir=$work/pg
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  bash "$root/scripts/pg-test.sh" stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# A free port whose next one is free too (a bench node's chat listens on PORT+1).
free_port2() { python3 -c '
import socket
while True:
    a = socket.socket(); a.bind(("127.0.0.1", 0)); p = a.getsockname()[1]
    b = socket.socket()
    try:
        b.bind(("127.0.0.1", p + 1)); print(p); break
    except OSError:
        pass'; }
wait_port() { for _ in $(seq 1 200); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

[ "${PG_STATS:-0}" != 1 ] || export PG_TEST_OPTS="-c shared_preload_libraries=pg_stat_statements"
admin=$(taskset -c "$pg_cores" bash "$root/scripts/pg-test.sh" start "$pgdir")
psql_q() { psql -qtA "$1" -c "$2"; }
redis_port=$(free_port)
taskset -c "$lb_cores" redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no \
  --dir "$work" >"$work/redis.log" 2>&1 &
pids+=($!)
wait_port "$redis_port"

echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cores: PostgreSQL $pg_cores, nodes ${node_cores[*]} (--threads $node_threads), HAProxy and Redis $lb_cores, load $load_cores"
echo "PostgreSQL $(psql -V | awk '{print $3}') (no fsync: a throw-away cluster), Redis $(redis-server --version | awk '{print $3}' | cut -d= -f2), $(haproxy -v | head -1 | awk '{print $1, $3}')"

# The world after a run: ranks are 1..N, nobody owes gold, every session has its player.
check_db() {
  local url=$1
  psql_q "$url" "SELECT CASE WHEN COUNT(*) = COUNT(DISTINCT rank) AND MIN(rank) = 1 AND MAX(rank) = COUNT(*)
                      THEN 'ranks 1..' || COUNT(*) || ' ok' ELSE 'RANKS BROKEN' END FROM users WHERE type = '1'"
  psql_q "$url" "SELECT CASE WHEN COUNT(*) = 0 THEN 'gold ok' ELSE 'NEGATIVE GOLD' END FROM users WHERE gold < 0"
  psql_q "$url" "SELECT CASE WHEN COUNT(*) = 0 THEN 'sessions ok' ELSE 'ORPHAN SESSIONS' END
                 FROM sessions s LEFT JOIN users u ON u.user_id = s.user_id WHERE u.user_id IS NULL"
  # With the trial rules a player only ever gains gold by beating a monster (2 gold) and starts
  # with 10: an odd sum would be a payment counted by half. (Bots also spend gold on maps.)
  [ "${BOT_RUN:-0}" = 1 ] && return 0
  psql_q "$url" "SELECT CASE WHEN SUM(gold - 10) % 2 = 0 THEN 'gold paid in whole wins' ELSE 'GOLD ODD' END
                 FROM users WHERE type = '1'"
}

# PostgreSQL's CPU time so far, in clock ticks: the postmaster's own and that of its children,
# live (the backends of the run) and ended (reaped: cutime, cstime).
pg_ticks() {
  local pm
  pm=$(head -1 "$pgdir/data/postmaster.pid")
  local total
  total=$(awk '{print $14 + $15 + $16 + $17}' "/proc/$pm/stat")
  for c in $(cat /proc/"$pm"/task/*/children 2>/dev/null); do
    [ -r "/proc/$c/stat" ] && total=$((total + $(awk '{print $14 + $15}' "/proc/$c/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# run NODES LABEL BENCH-ARGS...: a fresh database, the nodes, the balancer, one load run.
run() {
  local n=$1 label=$2; shift 2
  local db="vs_${n}_$RANDOM"
  psql_q "$admin" "CREATE DATABASE $db" >/dev/null
  local url=${admin/\/postgres\?//$db?}
  local run_pids=() node_ports=()
  local lb_http lb_chat
  lb_http=$(free_port); lb_chat=$(free_port)
  [ "$n" -le 4 ] || { echo "scale: the shipped balancer has lines for 4 nodes" >&2; return 1; }
  [ "$n" -le "${#node_cores[@]}" ] || { echo "scale: NODE_CORES names cores for ${#node_cores[@]} node(s), not $n" >&2; return 1; }
  for i in $(seq 0 $((n - 1))); do
    local p
    p=$(free_port2)
    VARNOK_BENCH_DB=$url VARNOK_BENCH_CHAT_BUS=redis://127.0.0.1:$redis_port \
      VARNOK_BENCH_TRUSTED_PROXY=127.0.0.1 \
      VARNOK_BENCH_IMG_PREFIX=http://127.0.0.1:$lb_http/pics/ \
      taskset -c "${node_cores[$i]}" "$bench" --serve "127.0.0.1:$p" --threads "$node_threads" \
      --hash-cost test >"$work/node$i.log" 2>&1 &
    run_pids+=($!)
    pids+=($!) # stopped on the way out too, should this run fail
    node_ports+=("$p")
    wait_port "$p" || { echo "scale: node$i did not start:" >&2; cat "$work/node$i.log" >&2; return 1; }
  done
  # The shipped configuration, with this run's addresses; the load comes from one address, so
  # the per-address caps are lifted.
  local lb_env=(VARNOK_LB_HTTP=127.0.0.1:$lb_http VARNOK_LB_CHAT=127.0.0.1:$lb_chat
    VARNOK_LB_ADMIN=$work/haproxy.sock VARNOK_LB_MAXCONN=4000 VARNOK_LB_NO_TLS=1 VARNOK_LB_NO_WS=1
    VARNOK_LB_HTTP_PER_ADDRESS=100000 VARNOK_LB_CHAT_PER_ADDRESS=100000)
  for i in 1 2 3 4; do
    if [ "$i" -le "$n" ]; then
      lb_env+=("VARNOK_NODE${i}_HTTP=127.0.0.1:${node_ports[$((i - 1))]}"
        "VARNOK_NODE${i}_CHAT=127.0.0.1:$((node_ports[$((i - 1))] + 1))")
    else
      lb_env+=("VARNOK_NODE${i}_STATE=disabled")
    fi
  done
  env "${lb_env[@]}" taskset -c "$lb_cores" haproxy -f "$root/server/deploy/haproxy.cfg" -db >"$work/haproxy.log" 2>&1 &
  local lb=$!
  pids+=($lb)
  wait_port "$lb_http" || { cat "$work/haproxy.log" >&2; return 1; }
  echo
  echo "== $n node(s), $label"
  local killer=
  if [ "${KILL_ONE:-0}" = 1 ]; then
    (sleep "$(echo "$seconds / 2" | bc -l)"; kill -9 "${run_pids[$((n - 1))]}"; echo "   (node$((n - 1)) killed at $(date +%T))") &
    killer=$!
  fi
  if [ "$1" = --bots ]; then
    # Players made of the game client: each registers, walks, changes site, fights, spends points
    # and chats through the balancer; its summary has the calls' latencies by endpoint.
    taskset -c "$load_cores" "$bot" --server "http://127.0.0.1:$lb_http" --chat "127.0.0.1:$lb_chat" \
      --seconds "$seconds" "$@" 2>&1 |
      grep -E "^varnok-bot: (map/get|fight/doFight|user/moveSite|summary)" || true
  else
    local t0
    if [ "${PG_STATS:-0}" = 1 ]; then
      psql_q "$url" "CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null
      psql_q "$url" "SELECT pg_stat_statements_reset()" >/dev/null
    fi
    t0=$(pg_ticks)
    taskset -c "$load_cores" "$bench" --url "http://127.0.0.1:$lb_http/" --seconds "$seconds" "$@" \
      >"$work/bench.out" 2>&1 || true
    grep -E "^(play|game requests|endpoint|map/get|fight/doFight|cores)" "$work/bench.out" || true
    # PostgreSQL's CPU per game request over the run (the nodes' connections included).
    local rps
    rps=$(sed -n 's/^game requests (map\/get + fights): \([0-9]*\)\/s.*/\1/p' "$work/bench.out")
    [ -z "$rps" ] || echo "   PostgreSQL CPU: $(( ($(pg_ticks) - t0) * 1000000 / $(getconf CLK_TCK) / (rps * seconds) )) us per game request"
    if [ "${PG_STATS:-0}" = 1 ]; then
      psql -qA -F ' | ' "$url" -c "SELECT calls, round((total_exec_time / calls * 1000)::numeric, 1) AS us_per_call,
          round((total_exec_time * 1000 / GREATEST(1, $rps * $seconds))::numeric, 1) AS us_per_request,
          rows / calls AS rows_per_call, left(regexp_replace(query, '\s+', ' ', 'g'), 90) AS query
        FROM pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
        ORDER BY total_exec_time DESC LIMIT 8" | sed 's/^/   /'
      psql_q "$url" "SELECT 'users: ' || n_tup_upd || ' updates, ' || n_tup_hot_upd || ' in place (HOT), ' ||
          n_dead_tup || ' dead rows, ' || pg_relation_size('users') / 8192 || ' pages'
        FROM pg_stat_user_tables WHERE relname = 'users'" | sed 's/^/   /'
    fi
  fi
  [ -z "$killer" ] || wait "$killer" || true
  kill "$lb" 2>/dev/null || true; wait "$lb" 2>/dev/null || true
  for p in "${run_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${run_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "$1" = --bots ]; then
    BOT_RUN=1 check_db "$url" | sed 's/^/   db: /'
  else
    check_db "$url" | sed 's/^/   db: /'
  fi
}

if [ "${PACED_ONLY:-0}" != 1 ]; then
  for n in $nodes_list; do
    run "$n" "$clients players, closed loop" --clients "$clients"
  done
fi
[ "${CLOSED_ONLY:-0}" = 1 ] && { echo; echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"; exit 0; }
for n in $nodes_list; do
  run "$n" "$paced players at a player's pace (--think 500)" --clients "$paced" --think 500
done
if [ "$bots" != 0 ]; then
  for n in $nodes_list; do
    run "$n" "$bots varnok-bot players (--think 500)" --bots "$bots" --think 500
  done
fi
last=$(echo "$nodes_list" | awk '{print $NF}')
KILL_ONE=1 run "$last" "$paced players at a player's pace, one node killed half-way" --clients "$paced" --think 500
# The bots' chats through the balancer: those on the killed node come back by themselves
# (the summary's "back").
[ "$bots" = 0 ] || KILL_ONE=1 run "$last" "$bots varnok-bot players, one node killed half-way" --bots "$bots" --think 500
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
