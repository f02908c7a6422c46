# shellcheck shell=bash
# What the window benches share, sourced by them: a scratch folder ($work), an Xvfb of their own on
# $display on which the game's default window (90 % of the height) is exactly 720 × 1280 (or, with
# KX_BENCH_SCREEN=WxH, a screen of that size, where the window shows the game scaled), and the
# ending of the game ($app_pid) and the server when the bench ends. The server is told not to reset
# when its last client goes: it would whenever one start ends, and the next start's connection then
# waited out the reset (~40 ms here), which a desktop, with clients of its own, never does.
#   work_prefix: the scratch folder's name; display: ":N"
work=$(mktemp -d "/tmp/${work_prefix:?}-XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 "${KX_BENCH_SCREEN:-900x1422}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
# The programs' caches and settings in the scratch folder too: the peers' GL library finds the home
# for its shader cache by the user's entry, not by HOME.
export XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

now_ms() { date +%s%3N; }

# Clicks the game's window at X Y in content units (720 × 1280 across its height).
click_content() {
  local win=$1 height
  height=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
  xdotool mousemove --window "$win" $(($2 * height / 1280)) $(($3 * height / 1280)) click 1
}
