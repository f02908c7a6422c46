#!/usr/bin/env bash
# Makes the two Debian packages of this build tree, unpacks them into a scratch root and checks what
# an installation gets: the control fields and the files of each package, the desktop entry, the
# metainfo and the icons, the service unit, the server started as the unit starts it with the
# packaged configuration, and the installed game started from the scratch root (offscreen, no sound
# device) until its title screen plays, with resources from the root. The game of the build tree is
# started the same way, finding the resources next to itself.
#   deb_test.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$(realpath "$2")

skip() { echo "deb_test.sh: skipped: $*"; exit 77; }
fail() { echo "deb_test.sh: FAILED: $*" >&2; exit 1; }
note() { echo "deb_test.sh: $*"; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing: this system does not use Debian packages"
for tool in dpkg-shlibdeps desktop-file-validate appstreamcli curl; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/deps"
done

work=$(mktemp -d /tmp/kx-deb-XXXXXX)
work=$(realpath "$work")
server_pid=
finish() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# [SECTION] The packages

# From the tree as built: with the Makefile generator's name CPack would first make its "preinstall"
# target, that is build everything again, while other tests run in the same tree. A generator that
# has no such step skips it (the name only chooses that step; the install rules are the tree's).
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_CMAKE_GENERATOR=Ninja \
  >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the packages"; }
game_deb=$(echo "$work"/out/korvalux_*.deb)
server_deb=$(echo "$work"/out/korvalux-server_*.deb)
[ -f "$game_deb" ] && [ -f "$server_deb" ] || { ls -l "$work/out"; fail "cpack made no korvalux and korvalux-server packages"; }
dpkg-deb -I "$game_deb" >/dev/null && dpkg-deb -I "$server_deb" >/dev/null || fail "dpkg-deb cannot read the packages"

# The relation field $2 of package file $1 names package $3 (alone, versioned, or as an alternative).
expect_relation() {
  local field
  field=$(dpkg-deb -f "$1" "$2")
  if ! tr ',|' '\n\n' <<<"$field" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$3"; then
    fail "$(basename "$1"): $2 does not name $3: $field"
  fi
}
# The relation field $2 of package file $1 names no package matching the pattern $3.
expect_no_relation() {
  local field
  field=$(dpkg-deb -f "$1" "$2")
  if tr ',|' '\n\n' <<<"$field" | sed 's/^ *//; s/[ (].*//' | grep -qE "$3"; then
    fail "$(basename "$1"): $2 names a package matching $3: $field"
  fi
}

[ "$(dpkg-deb -f "$game_deb" Package)" = korvalux ] || fail "the game's package is called $(dpkg-deb -f "$game_deb" Package)"
[ "$(dpkg-deb -f "$server_deb" Package)" = korvalux-server ] ||
  fail "the server's package is called $(dpkg-deb -f "$server_deb" Package)"
for dep in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libcurl4 libc6 \
           fonts-yanone-kaffeesatz fonts-dejavu-core; do
  expect_relation "$game_deb" Depends "$dep"
done
for dep in libmicrohttpd12 libsqlite3-0 libc6; do
  expect_relation "$server_deb" Depends "$dep"
done
expect_no_relation "$server_deb" Depends '^libsdl2|^fonts-'
note "Depends of korvalux: $(dpkg-deb -f "$game_deb" Depends)"
note "Depends of korvalux-server: $(dpkg-deb -f "$server_deb" Depends)"

# Each package holds its own files only, and nothing in them is writable by everyone.
dpkg-deb -c "$game_deb" >"$work/game.list"
dpkg-deb -c "$server_deb" >"$work/server.list"
for list in game server; do
  if awk '$1 !~ /^l/ && substr($1, 9, 1) == "w"' "$work/$list.list" | grep .; then
    fail "the $list package holds files writable by everyone"
  fi
done
grep -q ' \./usr/bin/korvalux$' "$work/game.list" || fail "the game's package has no usr/bin/korvalux"
grep -q 'korvalux-server' "$work/game.list" && fail "the game's package holds server files"
grep -q ' \./usr/bin/korvalux-server$' "$work/server.list" || fail "the server's package has no usr/bin/korvalux-server"
grep -q ' \./usr/lib/systemd/system/korvalux-server\.service$' "$work/server.list" ||
  fail "the server's package has no usr/lib/systemd/system/korvalux-server.service"
grep -qE ' \./usr/(bin/korvalux$|share/korvalux/)' "$work/server.list" && fail "the server's package holds game files"
dpkg-deb -I "$server_deb" conffiles | grep -qx /etc/korvalux-server/news.json ||
  fail "/etc/korvalux-server/news.json is not a conffile of the server's package"

root=$work/root
dpkg -x "$game_deb" "$root"
dpkg -x "$server_deb" "$root"

# [SECTION] The game's files

resources=$root/usr/share/korvalux
for dir in gfx snd themes/theme_1 fonts; do
  [ -n "$(ls -A "$resources/$dir" 2>/dev/null)" ] || fail "share/korvalux/$dir is missing or empty"
done
for font in YanoneKaffeesatz-Bold.otf DejaVuSans.ttf; do
  link=$resources/fonts/$font
  [ -L "$link" ] || fail "share/korvalux/fonts/$font is not a link to the system's font"
  target=$(readlink "$link")
  [ -f "$target" ] || fail "share/korvalux/fonts/$font points at $target, which is not there"
  owner=$(dpkg-query -S "$target" 2>/dev/null | sed 's/:.*//') || true
  [ -n "$owner" ] || fail "$target belongs to no installed package"
  expect_relation "$game_deb" Depends "$owner"
done

desktop=$root/usr/share/applications/net.korvalux.Korvalux.desktop
[ -f "$desktop" ] || fail "no desktop entry in usr/share/applications"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Categories=Game;BlocksGame;' "$desktop" || fail "the desktop entry's categories are not Game;BlocksGame;"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which the package does not install"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256 512; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ -f "$png" ] || fail "no $size × $size icon $icon.png"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  w=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3)) h=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x$size icon is $w × $h pixels"
done

[ -f "$resources/icons/hicolor/64x64/apps/$icon.png" ] || fail "share/korvalux/icons does not lead to the icons"

metainfo=$root/usr/share/metainfo/net.korvalux.Korvalux.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metainfo in usr/share/metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
# The metainfo against the tree: its desktop entry and icon are found where it says.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"

# [SECTION] The server's unit and configuration

unit=$root/usr/lib/systemd/system/korvalux-server.service
for setting in 'DynamicUser=yes' 'StateDirectory=korvalux-server( .*)?' 'ProtectSystem=strict' 'NoNewPrivileges=yes' \
               'PrivateTmp=yes' 'ProtectHome=yes' 'CapabilityBoundingSet=' 'WantedBy=multi-user.target'; do
  grep -qxE "$setting" "$unit" || fail "the unit has no line $setting"
done
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
read -ra command <<<"$exec_start"
[ "${command[0]}" = /usr/bin/korvalux-server ] || fail "the unit starts ${command[0]}, not /usr/bin/korvalux-server"
[[ " $exec_start " == *" --db /var/lib/korvalux-server/"* ]] || fail "the unit's database is not in the state directory: $exec_start"
[[ " $exec_start " == *" --config /etc/korvalux-server/news.json "* ]] ||
  fail "the unit does not read /etc/korvalux-server/news.json: $exec_start"
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/korvalux-server.service"
  systemd-analyze verify "$work/korvalux-server.service" || fail "systemd-analyze rejects the unit"
fi

# The server as the unit starts it, its files moved into the scratch root and a port of its own.
mkdir -p "$work/state/pictures"
args=()
for word in "${command[@]}"; do
  case "$word" in
    /usr/*) word=$root$word ;;
    /etc/*) word=$root$word ;;
    /var/lib/korvalux-server/*) word=$work/state/${word#/var/lib/korvalux-server/} ;;
    127.0.0.1:8080) word=127.0.0.1:0 ;;
  esac
  args+=("$word")
done
"${args[@]}" >"$work/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -o '"listening","detail":"127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$' || true)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/server.log"; fail "the installed server did not start with the unit's options"; }
address=http://127.0.0.1:$port
[ "$(curl -s --max-time 5 "$address/healthz")" = ok ] || fail "the installed server's /healthz does not answer ok"
[ -f "$work/state/scores.db" ] || fail "the server made no database at the unit's --db"

# [SECTION] The game, installed and in the build tree

# Whether process $1 has file $2 open.
holds_open() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# Starts game $1 until its title screen streams the title music from resource folder $2 (the loader
# has then read every picture, sound and font), ends it with SIGTERM and checks its diagnostics.
run_game() {
  local bin=$1 res=$2 name=$3 log=$work/$3.log music pid found='' status=0
  music=$(realpath "$2/snd/title.ogg")
  mkdir -p "$work/home-$name"
  env -u KORVALUX_RESOURCES HOME="$work/home-$name" XDG_DATA_HOME="$work/home-$name/data" \
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KORVALUX_SERVER="$address" "$bin" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 400); do
    if holds_open "$pid" "$music"; then found=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  # The game quits at once on SIGTERM; one still there after 10 s is ended and the test fails.
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" || true
    cat "$log"
    fail "the $name game was still running 10 s after SIGTERM"
  fi
  wait "$pid" || status=$?
  if [ -z "$found" ]; then cat "$log"; fail "the $name game never reached its title screen with $music"; fi
  [ "$status" = 0 ] || { cat "$log"; fail "the $name game ended with status $status on SIGTERM"; }
  if grep -iE "cannot|can.t|missing|not found|not loaded|unknown font|failed|error:|file error" "$log"; then
    fail "the $name game reported problems (above) while loading from $res"
  fi
  note "the $name game loaded from $res and reached its title screen"
}
run_game "$root/usr/bin/korvalux" "$resources" installed
grep -q '"action":"getnews","status":200' "$work/server.log" ||
  { cat "$work/server.log"; fail "the installed game never asked the installed server for news"; }
run_game "$build/korvalux" "$build" build-tree

kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
[ "$status" = 0 ] || fail "the installed server ended with status $status on SIGTERM"
note "both packages install and run"
