#!/usr/bin/env bash
# The window game's start and memory under Xvfb, for one build or two compared in one run: the first
# frame shown, ms after the start (the median of RUNS starts, the builds taking turns, on all CPUs
# and on two with taskset -c 0,1), and the peak memory (VmHWM) of one whole first game on a fresh
# home: at the title, in play once the instructions are gone through, and at game over.
#
#   bench/window_start.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS]      (RUNS defaults to 11)
#
# Every start is a first run (a fresh home), as in bench/window_peers.sh; the server address is one
# where nothing listens. Play is driven by keys: Escape turns the two pages of the instructions,
# Space drops bricks until the well is full.
set -euo pipefail

builds=("$(cd "$1" && pwd)")
shift
if [ $# -gt 0 ] && [ -d "$1" ]; then
  builds+=("$(cd "$1" && pwd)")
  shift
fi
runs=${1:-11}
display=:${KX_BENCH_DISPLAY:-75}
for b in "${builds[@]}"; do
  [ -x "$b/korvalux" ] || { echo "no $b/korvalux: build the korvalux target first" >&2; exit 1; }
done
for tool in Xvfb xdotool xdpyinfo taskset; do
  command -v "$tool" > /dev/null || { echo "missing $tool: run scripts/deps" >&2; exit 1; }
done

work_prefix=kx-window-start
# shellcheck source=bench/window_xvfb.sh
. "$(dirname "$0")/window_xvfb.sh"
export SDL_VIDEODRIVER=x11 KORVALUX_SERVER=http://127.0.0.1:9

fresh_home() {
  rm -rf "${work:?}/home" "$work/frames.log"
  mkdir -p "$work/home"
}

# Starts build $1 (under taskset $2 unless "all"); sets app_pid.
start() {
  if [ "$2" = all ]; then
    KORVALUX_FRAME_LOG="$work/frames.log" HOME="$work/home" XDG_DATA_HOME="$work/home" "$1/korvalux" \
      > "$work/app.log" 2>&1 &
  else
    KORVALUX_FRAME_LOG="$work/frames.log" HOME="$work/home" XDG_DATA_HOME="$work/home" taskset -c "$2" \
      "$1/korvalux" > "$work/app.log" 2>&1 &
  fi
  app_pid=$!
}

stop() {
  kill "$app_pid" 2> /dev/null || true
  wait "$app_pid" 2> /dev/null || true
  app_pid=
}

# The first frame of one start, ms after it.
first_frame() {
  local started
  fresh_home
  started=$(now_ms)
  start "$1" "$2"
  for _ in $(seq 200); do [ -s "$work/frames.log" ] && break; sleep 0.02; done
  sleep 0.2
  stop
  awk -v t0="$started" 'NR == 1 {printf "%.0f", $1 - t0}' "$work/frames.log"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }

peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' /proc/"$app_pid"/status; }

# Title, play and game over of one first game: "title play gameover" peaks in MB.
memory() {
  fresh_home
  start "$1" all
  local win=
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" 2> /dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  sleep 3.5
  local title play over
  title=$(peak_mb)
  # NEW GAME, then START in the difficulty window.
  click_content "$win" 360 560
  sleep 1.2
  click_content "$win" 470 925
  sleep 3
  xdotool windowfocus "$win" 2> /dev/null || true
  for _ in 1 2; do
    xdotool key Escape
    sleep 1.2
  done
  sleep 3
  play=$(peak_mb)
  for _ in $(seq 45); do
    xdotool key space
    sleep 0.25
  done
  sleep 7
  over=$(peak_mb)
  stop
  echo "$title $play $over"
}

printf '%-44s %-6s %s\n' build cpus "first frame ms: median (all runs)"
for cpus in all 0,1; do
  declare -A times=()
  for _ in $(seq "$runs"); do
    for b in "${builds[@]}"; do times[$b]+="$(first_frame "$b" "$cpus") "; done
  done
  for b in "${builds[@]}"; do
    printf '%-44s %-6s %s (%s)\n' "$b" "$cpus" "$(tr ' ' '\n' <<< "${times[$b]}" | grep . | median)" "${times[$b]% }"
  done
  unset times
done

echo
printf '%-44s %8s %8s %10s   (VmHWM, MB, one first game)\n' build title play "game over"
for b in "${builds[@]}"; do
  read -r title play over <<< "$(memory "$b")"
  printf '%-44s %8s %8s %10s\n' "$b" "$title" "$play" "$over"
done
