#!/bin/bash
# The desktop game in a real window, on an X server of its own without a window manager, played
# from outside as a person would: the menus by keys, a game with the arrows and space, the whole
# screen and back with F11, the window resized (the frame stays whole and centred, and drawing),
# and the focus given to another window (the running game pauses). A screenshot of the window at
# each step goes into KORVALUX_SHOTS (by default a new temporary folder, named at the end).
# Usage: real_window.sh KORVALUX
set -u
game=$1
scratch=$(mktemp -d)
shots=${KORVALUX_SHOTS:-$(mktemp -d "${TMPDIR:-/tmp}/korvalux-shots.XXXXXX")}
mkdir -p "$shots" && rm -f "$shots"/*.png
xvfb='' game_pid='' other_pid=''
cleanup() {
  for pid in $game_pid $other_pid $xvfb; do kill "$pid" 2>/dev/null; done
  for pid in $game_pid $other_pid $xvfb; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$scratch/out" ] && { echo "--- the game said:"; tail -n 20 "$scratch/out"; }
  echo "screenshots so far: $shots"
  exit 1
}
for tool in Xvfb xdpyinfo xdotool xwd xwdtopnm pamcut pamdepth pamsumm pnmtopng xmessage; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

# [An X server of our own] on the first of :81 to :89 that is free and lets it start. A server
# answering there is ours only while the display's lock names our Xvfb: another run may have won it.
ours() { [ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" = "$xvfb" ] && kill -0 "$xvfb" 2>/dev/null; }
for n in 81 82 83 84 85 86 87 88 89; do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    xdpyinfo -display ":$n" >/dev/null 2>&1 && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if ours "$n" && xdpyinfo -display ":$n" >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=
done
[ -n "$xvfb" ] || fail "no X server could be started on :81 to :89"
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')

# xdotool says "XGetInputFocus" on every call without a window manager; that goes to a log.
xdo() { xdotool "$@" 2>>"$scratch/xdotool"; }
frames() { (wc -l <"$scratch/frames") 2>/dev/null || echo 0; }
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended: $*"; }
# Until COUNT more frames have been shown, at most SECONDS.
more_frames() {
  local want=$(($(frames) + $1)) i
  for ((i = 0; i < $2 * 20; i++)); do
    [ "$(frames)" -ge "$want" ] && return 0
    alive "while frames were awaited"
    sleep 0.05
  done
  fail "fewer than $1 frames were shown in $2 s ($3)"
}
# The window's place and size now: X, Y, WIDTH, HEIGHT.
geometry() { eval "$(xdo getwindowgeometry --shell "$win")"; }
# Until the window stands at X Y with WIDTH HEIGHT, at most five seconds.
wait_geometry() {
  local i
  for ((i = 0; i < 100; i++)); do
    geometry
    [ "$X $Y $WIDTH $HEIGHT" = "$1 $2 $3 $4" ] && return 0
    sleep 0.05
  done
  fail "the window stands at $X $Y, $WIDTH x $HEIGHT, not at $1 $2, $3 x $4 ($5)"
}
# The window as the screen shows it (its own contents read back through xwd come with another
# visual's colours), saved as NAME.png; the picture stays in $scratch/shot.pnm for a look.
step=0
shot() {
  geometry
  step=$((step + 1))
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
    pamdepth 255 >"$scratch/shot.pnm" || fail "no screenshot of the window ($1)"
  pnmtopng <"$scratch/shot.pnm" >"$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")" 2>/dev/null
}
# The brightest sample of the last screenshot within LEFT TOP WIDTH HEIGHT.
brightest() { pamcut -left "$1" -top "$2" -width "$3" -height "$4" "$scratch/shot.pnm" | pamsumm -brief -max; }
said() { grep -c "$1" "$scratch/out"; }
key() { xdo key --delay 80 "$@"; }

# [Start] The game on a fresh documents folder, offline.
mkdir -p "$scratch/home" "$scratch/data"
env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
  KORVALUX_SERVER=http://127.0.0.1:9 KORVALUX_FRAME_LOG="$scratch/frames" "$game" >"$scratch/out" 2>&1 &
game_pid=$!
win=
for _ in $(seq 200); do
  win=$(xdo search --onlyvisible --pid "$game_pid" | head -n 1)
  [ -n "$win" ] && break
  alive "before its window was shown"
  sleep 0.05
done
[ -n "$win" ] || fail "the game's window was not shown within 10 s"
more_frames 30 10 "after the window was shown"
shot start
windowed="$X $Y $WIDTH $HEIGHT"
# The loader takes a frame per sound, then the title's menu slides in (4.2 s in the sim's scripts).
for _ in $(seq 300); do
  [ "$(frames)" -ge 60 ] && [ "$(date +%s%3N)" -ge "$(($(head -n 1 "$scratch/frames" | cut -d. -f1) + 4700))" ] && break
  alive "while the title came up"
  sleep 0.05
done
xdo windowfocus --sync "$win" || fail "the game's window cannot take the focus"

# [A game by keys] Down outlines NEW GAME, Return opens the difficulty window; Up goes round to its
# last button, START. On a fresh folder the two instructions pages come first: Escape turns them.
key Down
more_frames 3 5 "with the menu's outline"
shot menu-outline
key Return
more_frames 30 5 "while the difficulty window slid in"
key Up
more_frames 3 5 "with START outlined"
shot difficulty-start-outlined
key Return
more_frames 45 5 "while the instructions came in"
shot instructions
key Escape
more_frames 35 5 "while the first page turned"
key Escape
more_frames 85 10 "while the game got ready"
key Left Left Up Right Down
more_frames 10 5 "while the brick moved"
shot play
key space
more_frames 10 5 "after the drop"
shot dropped
[ "$(said "SUSPENDED!")" -eq 0 ] || fail "the game was paused before it lost the focus"

# [The whole screen] F11 and back; the game goes on meanwhile.
key F11
wait_geometry 0 0 "$screen_w" "$screen_h" "after F11"
more_frames 10 5 "on the whole screen"
shot fullscreen
key F11
# shellcheck disable=SC2086  # the four numbers, one argument each
wait_geometry $windowed "after F11 again"
more_frames 10 5 "back in the window"
shot windowed
[ "$(said "SUSPENDED!")" -eq 0 ] || fail "the whole screen and back paused the game"

# [Resized] Wider than the game: black bars left and right of it; taller: above and below. The
# frame stays whole and centred, and frames go on being shown.
while read -r w h bars; do
  xdo windowsize "$win" "$w" "$h"
  geometry
  wait_geometry "$X" "$Y" "$w" "$h" "after the resize to $w x $h"
  more_frames 10 5 "at $w x $h"
  shot "resized-${w}x$h"
  # The frame (9:16) at the scale that fits it, the room on either side of it, and that room less
  # two pixels of rounding at the frame's edge.
  if [ "$bars" = left-and-right ]; then
    fw=$((h * 9 / 16)) fh=$h bx=$(((w - h * 9 / 16) / 2)) by=0
    first="0 0 $((bx - 2)) $h" second="$((w - bx + 2)) 0 $((bx - 2)) $h"
  else
    fw=$w fh=$((w * 16 / 9)) bx=0 by=$(((h - w * 16 / 9) / 2))
    first="0 0 $w $((by - 2))" second="0 $((h - by + 2)) $w $((by - 2))"
  fi
  for bar in "$first" "$second"; do
    # shellcheck disable=SC2086  # the four numbers, one argument each
    [ "$(brightest $bar)" -eq 0 ] || fail "at $w x $h the bars ${bars//-/ } the game are not black"
  done
  [ "$(brightest $((bx + 4)) $((by + 4)) $((fw - 8)) $((fh - 8)))" -gt 60 ] ||
    fail "at $w x $h the game's frame is not drawn between the bars"
done <<'SIZES'
900 600 left-and-right
400 950 above-and-below
SIZES

# [Focus elsewhere] Another window takes the focus: the running game pauses; back, it stays paused
# until Escape resumes it.
xmessage -geometry +0+0 "Somewhere else" 2>/dev/null &
other_pid=$!
other=
for _ in $(seq 100); do
  other=$(xdo search --onlyvisible --class Xmessage | head -n 1)
  [ -n "$other" ] && break
  sleep 0.05
done
[ -n "$other" ] || fail "the other window was not shown"
xdo windowfocus --sync "$other"
for _ in $(seq 100); do
  [ "$(said "SUSPENDED! The running game is paused.")" -ge 1 ] && break
  alive "when it lost the focus"
  sleep 0.05
done
[ "$(said "SUSPENDED! The running game is paused.")" -eq 1 ] || fail "the running game did not pause when the focus went elsewhere"
more_frames 20 5 "while paused"
shot focus-elsewhere
xdo windowfocus --sync "$win"
for _ in $(seq 100); do
  [ "$(said "^RESUMED!")" -ge 1 ] && break
  sleep 0.05
done
[ "$(said "^RESUMED!")" -ge 1 ] || fail "the game was not told that it has the focus again"
more_frames 10 5 "with the focus back"
shot focus-back
key Escape
more_frames 20 5 "after Escape"
shot resumed

# [The end] Asked to end, the game ends cleanly and keeps the window's place and size.
kill -TERM "$game_pid"
for _ in $(seq 200); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not end within 10 s of SIGTERM"
wait "$game_pid"
rc=$?
game_pid=
[ "$rc" -eq 0 ] || fail "the game ended with status $rc"
state=$(cat "$scratch/data"/*/window.json 2>/dev/null)
for field in "\"width\": 400" "\"height\": 950" "\"fullscreen\": false"; do
  grep -q "$field" <<<"$state" || fail "window.json lacks $field: $state"
done
echo "OK (screenshots: $shots)"
