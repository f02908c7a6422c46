#!/usr/bin/env bash
# The window game under Xvfb beside two falling-blocks games from Debian (quadrapassel, ltris), in
# one run, on all CPUs and on two (taskset -c 0,1). Our game's moments: the title, play, and play
# with reduced effects; the peers are measured in play. For each program and moment: CPU share of each
# busy thread and of the X server (percent of one core), peak memory (VmHWM), the first frame after
# the start, and for our game the frame intervals (median, 99th percentile, worst, frames later
# than 40 ms). Prints one table.
#
#   bench/window_peers.sh [BUILD_DIR] [SECONDS]      (defaults: build/perf, 20; play runs 3 × SECONDS)
#   KX_BENCH_SCREEN=1920x1080 bench/window_peers.sh   a common desktop's screen: our window is scaled
#
# Our first frame is the first one shown (KORVALUX_FRAME_LOG); a peer's is the moment its window is
# mapped, which is before it has drawn anything, so the peers' figure is a lower bound. The peers
# are started into a game (quadrapassel: a click on its start button; ltris: Return three times);
# whether that reached play is not checked. KORVALUX_PRESENT and other variables are passed through.
set -euo pipefail

build=${1:-build/perf}
seconds=${2:-20}
display=:${KX_BENCH_DISPLAY:-74}
game=$(cd "$build" && pwd)/korvalux
[ -x "$game" ] || { echo "no $game: build the korvalux target first" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo quadrapassel ltris; do
  command -v "$tool" > /dev/null || [ -x "/usr/games/$tool" ] || { echo "missing $tool: run scripts/deps" >&2; exit 1; }
done
export PATH="$PATH:/usr/games"

work_prefix=kx-window-peers
# shellcheck source=bench/window_xvfb.sh
. "$(dirname "$0")/window_xvfb.sh"
hz=$(getconf CLK_TCK)

# Ticks (user + system) of every thread of a process: "name ticks" per line.
thread_ticks() {
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] || continue
    # The name may hold spaces; the fields after it start at the closing parenthesis.
    local stat name
    stat=$(cat "$t/stat" 2> /dev/null) || continue
    name=$(cat "$t/comm" 2> /dev/null || echo '?')
    echo "${t##*/} ${name// /_} $(echo "${stat##*) }" | awk '{print $12 + $13}')"
  done
}

process_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

# Waits for a mapped window of the process; prints when it appeared (ms since the epoch).
wait_window() {
  local pid=$1 deadline=$(($(now_ms) + 10000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1; then
      now_ms
      return
    fi
    sleep 0.005
  done
  echo 0
}

# The CPU shares over `secs` seconds: "thread name percent" lines, busy ones (≥ 0.5 %) only.
measure() {
  local pid=$1 secs=$2
  thread_ticks "$pid" > "$work/t0"
  local x0
  x0=$(process_ticks "$xvfb_pid")
  sleep "$secs"
  thread_ticks "$pid" > "$work/t1"
  local x1
  x1=$(process_ticks "$xvfb_pid")
  awk -v hz="$hz" -v s="$secs" 'NR == FNR { a[$1] = $3; next } { d = $3 - a[$1]; p = 100 * d / hz / s;
        total += p; if (p >= 0.5) busy = busy sprintf(" %s %.1f", $2, p) } END { printf "%.1f|%s\n", total, busy }' \
    "$work/t0" "$work/t1"
  echo "$(((x1 - x0) * 100 / hz / secs))" > "$work/xshare"
}

rows=()

# One program and moment: name, cpus ("all" or a taskset list), the moment, then the command.
run() {
  local label=$1 cpus=$2 moment=$3
  shift 3
  local log="$work/frames.log" started first mapped
  rm -f "$log"
  # Our game starts from saved settings: the instructions already read, effects full or reduced.
  mkdir -p "$work/home/.local/share/korvalux"
  local minfx=false
  [ "$moment" = play-minfx ] && minfx=true
  echo "{\"hideInstructions\": true, \"minFX\": $minfx}" > "$work/home/.local/share/korvalux/settings.dat"
  started=$(now_ms)
  if [ "$cpus" = all ]; then
    KORVALUX_FRAME_LOG=$log HOME="$work/home" "$@" > "$work/app.log" 2>&1 &
  else
    KORVALUX_FRAME_LOG=$log HOME="$work/home" taskset -c "$cpus" "$@" > "$work/app.log" 2>&1 &
  fi
  app_pid=$!
  mapped=$(wait_window "$app_pid")
  local win
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2> /dev/null | head -1 || true)
  sleep 3
  case "$moment" in
    play | play-minfx)
      if [ "$label" = korvalux ]; then
        # NEW GAME, then START in the difficulty window.
        click_content "$win" 360 560
        sleep 1.2
        click_content "$win" 470 925
        sleep 4
      elif [ "$label" = quadrapassel ]; then
        # Its start button, bottom right of the window (at 492, 536 of its 595 × 611): GTK takes no
        # keys sent to a window (Ctrl+N), only ones from the input devices, which need the focus.
        local width height
        width=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
        height=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
        xdotool mousemove --window "$win" $((width * 492 / 595)) $((height * 536 / 611)) click 1
        sleep 2
      else
        for _ in 1 2 3; do
          xdotool key --window "$win" Return
          sleep 0.7
        done
        sleep 2
      fi
      ;;
  esac
  local secs=$seconds
  [ "$moment" != title ] && secs=$((seconds * 3))
  local from
  from=$(now_ms)
  local shares
  shares=$(measure "$app_pid" "$secs")
  local to
  to=$(now_ms)
  local peak
  peak=$(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' /proc/"$app_pid"/status)
  kill "$app_pid" 2> /dev/null || true
  wait "$app_pid" 2> /dev/null || true
  app_pid=
  rm -rf "${work:?}/home"
  local frames="-"
  first="-"
  if [ -s "$log" ]; then
    first=$(awk -v t0="$started" 'NR == 1 {printf "%.0f", $1 - t0}' "$log")
    frames=$(awk -v a="$from" -v b="$to" '$1 >= a && $1 <= b { if (n) print $1 - prev; prev = $1; n++ }' "$log" |
      sort -n | awk '{ d[++m] = $1; if ($1 > 40) late++ }
        END { if (m < 2) { print "-"; exit } p = int(m * 0.99) + 1; if (p > m) p = m;
              printf "%.1f/%.1f/%.1f ms, %d>40", d[int(m / 2) + 1], d[p], d[m], late }')
  fi
  local mapped_ms="-"
  [ "$mapped" != 0 ] && mapped_ms=$((mapped - started))
  rows+=("$label|$cpus|$moment|${shares%%|*}|$(cat "$work/xshare")|$peak|$first|$mapped_ms|$frames|${shares#*|}")
}

for cpus in all 0,1; do
  run korvalux "$cpus" title "$game"
  run korvalux "$cpus" play "$game"
  run korvalux "$cpus" play-minfx "$game"
  run quadrapassel "$cpus" play quadrapassel
  run ltris "$cpus" play ltris
done

printf '\n%-12s %-5s %-10s %7s %6s %8s %7s %7s  %-28s %s\n' program cpus moment "cpu %" "X %" "peak MB" "first" "mapped" \
  "intervals med/p99/max" "busy threads (% of a core)"
for r in "${rows[@]}"; do
  IFS='|' read -r label cpus moment total xs peak first mapped frames busy <<< "$r"
  printf '%-12s %-5s %-10s %7s %6s %8s %7s %7s  %-28s%s\n' "$label" "$cpus" "$moment" "$total" "$xs" "$peak" \
    "$first" "$mapped" "$frames" "$busy"
done
echo
echo "cpu %: the whole process, percent of one core; X %: the X server meanwhile; first: our first frame shown,"
echo "ms after the start; mapped: the window mapped, ms after the start; intervals over the measured span."
