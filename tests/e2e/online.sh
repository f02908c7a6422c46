#!/usr/bin/env bash
# Runs a sim script against a korvalux-server of its own on 127.0.0.1, then asks that server for
# its leaderboard and checks that it holds the name the script submitted. The script's pictures
# land in the current folder.
#   online.sh SERVER SIM SCRIPT NAME
set -euo pipefail
server=$1 sim=$2 script=$3 name=$4
source "$(dirname "$0")/online/server.sh"

KORVALUX_SERVER="$address" "$sim" "$script"

board=$(curl -s --max-time 5 -X POST --data action=getbestplayers "$address/games/php/deruvudezirode.php")
# The reply is percent-encoded: a space travels as "+" or "%20".
case "$board" in
  *"${name// /+}"* | *"${name// /%20}"*) echo "online.sh: the leaderboard holds $name" ;;
  *) echo "online.sh: the leaderboard does not hold $name: $board"; exit 1 ;;
esac
