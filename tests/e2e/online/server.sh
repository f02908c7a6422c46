# Sourced by the online scripts: starts "$server" (a korvalux-server) on 127.0.0.1 with a port of
# its own and a scratch database, sets $address to it, and stops the server and removes the scratch
# folder when the script exits. Extra server options go in $server_options.
work=$(mktemp -d /tmp/kx-online-XXXXXX)
pid=
finish() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# shellcheck disable=SC2086
"$server" --listen 127.0.0.1:0 --db "$work/scores.db" ${server_options:-} >"$work/server.log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -o '"listening","detail":"127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$' || true)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not start"; cat "$work/server.log"; exit 1; }
address="http://127.0.0.1:$port"
