#!/bin/bash
# The desktop game on a machine short of devices. Without a display it ends at once with a clear
# message and a failure status, not a crash; without a sound device it plays silent, says so once,
# and ends cleanly when asked to.
# Usage: no_devices.sh KORVALUX
set -u
game=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Nothing of the game's goes into the home of whoever runs the tests.
export HOME="$scratch/home"
unset XDG_CACHE_HOME
fail() { echo "FAIL: $*"; exit 1; }

# No display: X11 asked for, no DISPLAY to reach it by.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$scratch" \
  "$game" >"$scratch/out" 2>&1
rc=$?
[ "$rc" -eq 1 ] || { cat "$scratch/out"; fail "without a display the game ended with status $rc, not 1"; }
grep -q "cannot open its window (is a display available?)" "$scratch/out" ||
  { cat "$scratch/out"; fail "without a display the game did not say why it ended"; }

# No sound device: a window on SDL's window-less driver, a sound system that does not exist.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nonexistent XDG_DATA_HOME="$scratch" KORVALUX_SERVER=127.0.0.1:9 \
  KORVALUX_FRAME_LOG="$scratch/frames" "$game" >"$scratch/out" 2>&1 &
pid=$!
# Until it has shown some frames (or ended by itself).
for _ in $(seq 600); do
  [ "$( (wc -l <"$scratch/frames") 2>/dev/null || echo 0)" -ge 30 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null || { cat "$scratch/out"; fail "without a sound device the game did not keep running"; }
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || { cat "$scratch/out"; fail "without a sound device the game ended with status $rc"; }
said=$(grep -c "^Audio: no sound device" "$scratch/out")
[ "$said" -eq 1 ] || { cat "$scratch/out"; fail "the missing sound device was reported $said times, not once"; }
echo "OK"
