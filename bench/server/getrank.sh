#!/usr/bin/env bash
# The server's "getrank" over HTTP (wrk, 4 threads, 50 connections) beside Redis's ZCOUNT on a sorted
# set of the same scores (redis-benchmark, 4 threads, 50 connections), at 10^6 and 10^7 stored scores;
# then the same with both servers held to cores 0 and 1 (the load generators on the other cores).
#   bench/server/getrank.sh BUILD_DIR [WORK_DIR]   (KX_BENCH_SECONDS per run, KX_BENCH_SIZES to pick sizes)
# Seeded databases are kept in WORK_DIR (default /tmp/kx-getrank) and reused by later runs.
set -euo pipefail

build=$(cd "${1:?usage: getrank.sh BUILD_DIR [WORK_DIR]}" && pwd)
work=${2:-/tmp/kx-getrank}
here=$(cd "$(dirname "$0")" && pwd)
duration=${KX_BENCH_SECONDS:-10}
sizes=${KX_BENCH_SIZES:-"1000000 10000000"}
mkdir -p "$work"

server_pid=""
redis_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$redis_pid" ] && kill -TERM "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null || true
  server_pid=""
  redis_pid=""
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

wait_for() {  # command... ; up to 120 s (loading 10^7 scores takes a while)
  for _ in $(seq 1 1200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "gave up waiting for: $*" >&2
  return 1
}

run() {  # scores pin_servers(yes|no)
  local n=$1 pin=$2 db="$work/scores-$1.db" resp="$work/redis-$1.resp"
  [ -f "$db" ] || "$build/kx_server_seed" "$db" "$n" "$resp"
  local server_cpus=() client_cpus=()
  if [ "$pin" = yes ]; then
    server_cpus=(taskset -c 0,1)
    client_cpus=(taskset -c "2-$(($(nproc) - 1))")
  fi

  local port; port=$(free_port)
  "${server_cpus[@]}" "$build/korvalux-server" --listen "127.0.0.1:$port" --db "$db" --threads 4 >"$work/server.log" &
  server_pid=$!
  wait_for curl -sf "http://127.0.0.1:$port/healthz"
  local http; http=$("${client_cpus[@]}" wrk -t4 -c50 -d"${duration}s" --latency -s "$here/getrank.lua" \
    "http://127.0.0.1:$port/games/php/deruvudezirode.php")
  local http_rps http_p50
  http_rps=$(awk '/Requests\/sec/ {print $2}' <<<"$http")
  http_p50=$(awk '$1 == "50%" {print $2}' <<<"$http")

  local rport; rport=$(free_port)
  "${server_cpus[@]}" redis-server --port "$rport" --bind 127.0.0.1 --save "" --appendonly no \
    --dir "$work" --logfile "$work/redis.log" &
  redis_pid=$!
  wait_for redis-cli -p "$rport" ping
  redis-cli -p "$rport" --pipe <"$resp" >/dev/null
  local requests=$((duration * 100000))
  local zcount; zcount=$("${client_cpus[@]}" redis-benchmark -p "$rport" -c 50 --threads 4 -n "$requests" -r 300000 -q \
    ZCOUNT scores __rand_int__ +inf 2>&1 | tr '\r' '\n' | grep "requests per second" | tail -1)
  local redis_rps redis_p50
  redis_rps=$(sed -E 's/.*: ([0-9.]+) requests per second.*/\1/' <<<"$zcount")
  redis_p50=$(sed -E 's/.*p50=([0-9.]+) msec.*/\1ms/' <<<"$zcount")
  cleanup

  printf '%-9s %-7s getrank %10s req/s  p50 %-8s | ZCOUNT %10s req/s  p50 %s\n' \
    "$n" "$([ "$pin" = yes ] && echo "cpu0,1" || echo "all")" "$http_rps" "$http_p50" "$redis_rps" "$redis_p50"
}

echo "scores    servers getrank (korvalux-server, wrk -c50)        | ZCOUNT (redis, redis-benchmark -c50)"
for pin in no yes; do
  for n in $sizes; do run "$n" "$pin"; done
done
