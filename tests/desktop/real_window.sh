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
trap 'exit 143' TERM
trap 'exit 130' INT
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
  # A screen on which the game's first window (90 % of its height) shows the game at its own size,
  # 720 × 1280, painted straight into the window; on the whole screen and resized, it is scaled.
  # Not reset when its last client goes (xdpyinfo's, just before the game connects).
  Xvfb ":$n" -screen 0 1280x1422x24 -nolisten tcp -noreset >"$scratch/xvfb" 2>&1 &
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
now() { date +%s%3N; }
# MS milliseconds on the game's clock (the wall's), and three frames shown at least: the game's
# moves and slides go by the clock, however few frames a slow machine shows meanwhile (a build
# with sanitizers shows a dozen a second). WHY says what for.
settle() {
  local until=$(($(now) + $1)) want=$(($(frames) + 3)) give_up=$(($(now) + $1 + 20000))
  while [ "$(now)" -lt "$until" ] || [ "$(frames)" -lt "$want" ]; do
    alive "$2"
    [ "$(now)" -lt "$give_up" ] || fail "the game showed no frames for 20 s ($2)"
    sleep 0.05
  done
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
# Until the white cover between two screens has gone from most of the window, at most 30 s. The
# next screen is built while the window is white, which takes a while on a slow machine, and
# nothing the game says marks the moment: the window's picture does.
through_white() {
  local i mean
  for ((i = 0; i < 300; i++)); do
    alive "$1"
    xwd -silent -root | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
      pamdepth 255 >"$scratch/look.pnm"
    mean=$(pamsumm -brief -mean "$scratch/look.pnm" | cut -d. -f1)
    [ "$mean" -lt 150 ] && return 0
    sleep 0.1
  done
  fail "the window stayed white for 30 s ($1)"
}
key() { xdo key --delay 80 "$@"; }

# [Start] The game on a fresh documents folder, offline. SDL holds libdbus's session bus to the
# end without shutting the library down; in a build with sanitizers what libdbus still holds then
# counts as leaked, and is not the game's.
mkdir -p "$scratch/home" "$scratch/data"
echo "leak:libdbus-1.so" >"$scratch/lsan"
env LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$scratch/lsan" SDL_VIDEODRIVER=x11 \
  SDL_AUDIODRIVER=dummy HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" KORVALUX_SERVER=http://127.0.0.1:9 \
  KORVALUX_FRAME_LOG="$scratch/frames" "$game" >"$scratch/out" 2>&1 &
game_pid=$!
win=
for _ in $(seq 200); do
  win=$(xdo search --onlyvisible --pid "$game_pid" | head -n 1)
  [ -n "$win" ] && break
  alive "before its window was shown"
  sleep 0.05
done
[ -n "$win" ] || fail "the game's window was not shown within 10 s"
settle 1000 "after the window was shown"
shot start
windowed="$X $Y $WIDTH $HEIGHT"
# The loader takes a frame for each of its 41 items; after it the white fade and the menu's slide
# go by the clock (1.5 s).
for _ in $(seq 600); do
  [ "$(frames)" -ge 60 ] && break
  alive "while it loaded"
  sleep 0.05
done
[ "$(frames)" -ge 60 ] || fail "the game did not load within 30 s"
settle 2500 "while the title came up"
xdo windowfocus --sync "$win" || fail "the game's window cannot take the focus"

# [A game by keys] Down outlines NEW GAME, Return opens the difficulty window; Up goes round to its
# last button, START. On a fresh folder the two instructions pages come first: Escape turns them.
key Down
settle 100 "with the menu's outline"
shot menu-outline
key Return
settle 900 "while the difficulty window slid in"
key Up
settle 100 "with START outlined"
shot difficulty-start-outlined
key Return
settle 750 "while the window turned white"
through_white "while the game screen was built"
settle 1400 "while the instructions came in"
shot instructions
# A page takes no key while it slides, and on a slow machine the second one's first frame takes
# long: Escape again until the settings are saved as the pages close (a key more is ignored then).
saved=$(said "^saveSettings(): OK")
for ((i = 0; i < 8; i++)); do
  [ "$(said "^saveSettings(): OK")" -gt "$saved" ] && break
  key Escape
  settle 1100 "while a page turned"
done
[ "$(said "^saveSettings(): OK")" -gt "$saved" ] || fail "Escape did not turn the instructions' two pages"
settle 2750 "while the game got ready"
key Left Left Up Right Down
settle 300 "while the brick moved"
shot play
key space
settle 300 "after the drop"
shot dropped
[ "$(said "SUSPENDED!")" -eq 0 ] || fail "the game paused before it lost the focus"

# [The whole screen] F11 and back; the game goes on meanwhile.
key F11
wait_geometry 0 0 "$screen_w" "$screen_h" "after F11"
settle 300 "on the whole screen"
shot fullscreen
key F11
# shellcheck disable=SC2086  # the four numbers, one argument each
wait_geometry $windowed "after F11 again"
settle 300 "back in the window"
shot windowed
[ "$(said "SUSPENDED!")" -eq 0 ] || fail "the whole screen and back paused the game"

# [Resized] Wider than the game: black bars left and right of it; taller: above and below. The
# frame stays whole and centred, and frames go on being shown (at 800 × 1280 at its own size).
while read -r w h bars; do
  xdo windowsize "$win" "$w" "$h"
  geometry
  wait_geometry "$X" "$Y" "$w" "$h" "after the resize to $w x $h"
  settle 300 "at $w x $h"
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
800 1280 left-and-right
900 600 left-and-right
400 950 above-and-below
SIZES

# [Focus elsewhere] Another window takes the focus: the running game pauses and says so. Back, it
# stays paused (away and back again, there is no running game to pause); Escape resumes it, and
# the next time the focus goes the game pauses again.
xmessage -geometry +0+0 "Somewhere else" 2>/dev/null &
other_pid=$!
other=
for _ in $(seq 100); do
  other=$(xdo search --onlyvisible --class Xmessage | head -n 1)
  [ -n "$other" ] && break
  sleep 0.05
done
[ -n "$other" ] || fail "the other window was not shown"
paused="SUSPENDED! The running game is paused."
# Until the game has said LINE COUNT times, at most five seconds.
until_said() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(said "$1")" -ge "$2" ] && return 0
    alive "$3"
    sleep 0.05
  done
  fail "the game did not say \"$1\" ($3)"
}
away() { xdo windowfocus --sync "$other"; }
back() { xdo windowfocus --sync "$win"; }
away
until_said "$paused" 1 "the focus went elsewhere: the running game pauses"
settle 600 "while paused"
shot focus-elsewhere
back
until_said "^RESUMED!" 1 "the focus came back"
settle 300 "with the focus back"
shot focus-back
away
back
until_said "^RESUMED!" 2 "the focus went and came back while paused"
[ "$(said "$paused")" -eq 1 ] || fail "the game was paused twice without a resume between"
key Escape
settle 600 "after Escape"
shot resumed
away
until_said "$paused" 2 "the focus went elsewhere after Escape resumed the game"
back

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
