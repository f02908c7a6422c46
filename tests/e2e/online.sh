#!/usr/bin/env bash
# Runs a sim script against a korvalux-server of its own on 127.0.0.1, then asks that server for
# its leaderboard and checks that it holds the name the script submitted. The script's pictures
# land in the current folder.
#   online.sh SERVER SIM SCRIPT NAME
set -euo pipefail
server=$1 sim=$2 script=$3 name=$4
work=$(mktemp -d /tmp/kx-online-XXXXXX)
pid=
finish() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

"$server" --listen 127.0.0.1:0 --db "$work/scores.db" >"$work/server.log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -o '"listening","detail":"127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$' || true)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "online.sh: the server did not start"; cat "$work/server.log"; exit 1; }
address="http://127.0.0.1:$port"

KORVALUX_SERVER="$address" "$sim" "$script"

board=$(curl -s --max-time 5 -X POST --data action=getbestplayers "$address/games/php/deruvudezirode.php")
# The reply is percent-encoded: a space travels as "+" or "%20".
case "$board" in
  *"${name// /+}"* | *"${name// /%20}"*) echo "online.sh: the leaderboard holds $name" ;;
  *) echo "online.sh: the leaderboard does not hold $name: $board"; exit 1 ;;
esac
