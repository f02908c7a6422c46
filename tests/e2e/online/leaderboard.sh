#!/usr/bin/env bash
# Fills a korvalux-server of its own on 127.0.0.1 with 100 games, then runs a sim script against
# it. Each game i has i lines cleared one at a time in one minute at the first level, so its score
# is 150 i + 1000 (stage - 1) and the board lists game 100 first. Some names are in small letters,
# and game 100's name has the longest length allowed. The script's pictures land in the current
# folder.
#   leaderboard.sh SERVER SIM SCRIPT
set -euo pipefail
server=$1 sim=$2 script=$3
server_options="--add-burst 100"
source "$(dirname "$0")/server.sh"

for i in $(seq 1 100); do
  stage=$((1 + i / 12))
  score=$((150 * i + 1000 * (stage - 1)))
  case $i in
    100) name="Longest_10" ;;
    *[02468]) name="player $i" ;;
    *) name="PLAYER-$i" ;;
  esac
  curl -sf --max-time 5 -o /dev/null \
    --data-urlencode action=add --data-urlencode "ts=$((1700000000 + i))" --data-urlencode "score=$score" \
    --data-urlencode "stage=$stage" --data-urlencode difficulty=1 --data-urlencode "name=$name" \
    --data-urlencode "data=01:00|$i|0|0|0|$i|0" "$address/games/php/deruvudezirode.php" ||
    { echo "leaderboard.sh: game $i was refused"; cat "$work/server.log"; exit 1; }
done

# The server dates each game by its own UTC day; the script checks it as @TODAY@.
sed "s/@TODAY@/$(date -u +%F)/g" "$script" >"$work/script.sim"
KORVALUX_SERVER="$address" "$sim" "$work/script.sim"
