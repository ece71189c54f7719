#!/usr/bin/env bash
# Starts the program as built, as scripts/run.sh starts it (no resource folder
# named by the environment or the system: it finds the CommonResources folder
# the build lays out beside its own), once per language, on a virtual X
# server. Each time it finds the window titled "Kinetra", photographs it until
# tesseract reads both axis titles of the empty graph, and ends the program
# with SIGTERM.
#
#     labels_under_xvfb.sh <program> <artefact folder> <language>=<y title>=<x title> ...
set -euo pipefail
program="$1"
artefacts="$2"
shift 2
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$artefacts"

inner="$home/inner.sh"
cat > "$inner" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
program="$1"; artefacts="$2"; home="$3"
shift 3
# The text tesseract reads off a photograph: its bottom part as it is (the
# time axis title) and its left part turned a quarter clockwise (the vertical
# axis title), both enlarged; lines joined by blanks. Only those strips are
# read, on one thread each: a whole enlarged window takes many seconds.
read_picture() {
  local shot="$1"
  convert "$shot" -gravity South -crop 100%x30%+0+0 +repage -resize 200% "$shot.bottom.png" 2>/dev/null
  convert "$shot" -gravity West -crop 20%x100%+0+0 +repage -rotate 90 -resize 200% "$shot.turned.png" 2>/dev/null
  { OMP_THREAD_LIMIT=1 tesseract "$shot.bottom.png" - 2>/dev/null
    OMP_THREAD_LIMIT=1 tesseract "$shot.turned.png" - 2>/dev/null; } | tr '\n' ' '
  rm -f "$shot.bottom.png" "$shot.turned.png"
}
# Ends the dialogs over the main window (the sensor warning dims it about
# 2 s after it shows) with Escape.
close_dialogs() {
  local main="$1" other
  for other in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ "$other" = "$main" ] && continue
    xdotool windowfocus --sync "$other" key Escape 2>/dev/null || true
  done
}
# A loaded machine may take a while before the server answers a client.
for _ in $(seq 1 600); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
status=0
for entry in "$@"; do
  language="${entry%%=*}"; rest="${entry#*=}"
  ytitle="${rest%%=*}"; xtitle="${rest#*=}"
  # A fresh user each time: no stored language, no earlier game.
  rm -rf "$home/data" "$home/config"; mkdir -p "$home/data" "$home/config"
  "$program" "lang-$language" &
  pid=$!
  window=""
  for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name '^Kinetra$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  shot="$artefacts/labels_$language.png"
  text=""
  found=0
  if [ -n "$window" ]; then
    # Photographs first, before the sensor warning dims the window; read after.
    for i in 1 2 3 4 5; do
      import -window "$window" "$shot.$i.png" 2>/dev/null
      sleep 0.3
    done
    for i in 1 2 3 4 5; do
      [ -s "$shot.$i.png" ] || continue
      text="$(read_picture "$shot.$i.png")"
      if [[ "$text" == *"$ytitle"* && "$text" == *"$xtitle"* ]]; then
        found=1; mv "$shot.$i.png" "$shot"; break
      fi
    done
    rm -f "$shot".[0-9].png
    # A slower start: close what covers the window and look again, for up
    # to 40 s.
    start=$SECONDS
    while [ "$found" = 0 ] && [ $((SECONDS - start)) -lt 40 ] && kill -0 "$pid" 2>/dev/null; do
      close_dialogs "$window"
      sleep 0.5
      import -window "$window" "$shot" 2>/dev/null || continue
      text="$(read_picture "$shot")"
      if [[ "$text" == *"$ytitle"* && "$text" == *"$xtitle"* ]]; then found=1; fi
    done
  fi
  if [ "$found" = 1 ]; then
    echo "$language: read \"$ytitle\" and \"$xtitle\" ($shot)"
  else
    status=1
    echo "$language: expected \"$ytitle\" and \"$xtitle\"; window \"$window\"; tesseract read: $text"
    tail -n 30 "$home/data/Norva Vozadivovo/Kinetra.log" 2>/dev/null
  fi
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$language: the program did not end within 60 s of SIGTERM"
    kill -KILL "$pid"; status=1
  fi
  wait "$pid" || { echo "$language: exit code $?"; status=1; }
done
exit $status
INNER

# Qt's X11 platform plugin reads atom names with strndup over buffers that
# are not terminated, which strict string checks report; that is Qt's code,
# not ours. Its leaks at exit are suppressed like the offscreen plugin's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/tests/lsan.supp:fast_unwind_on_malloc=0"
# No common resource folder from the environment or the system's settings:
# the program must find the one beside it. The dialogs' QML is drawn by Qt
# Quick's software renderer, as in the other window tests.
mkdir -p "$home/xdg"
env -u QT_QPA_PLATFORM -u KINETRA_COMMON_RESOURCE_PATH QT_QUICK_BACKEND=software \
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CONFIG_DIRS="$home/xdg" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus" \
  bash "$(dirname "$0")/../with_xvfb.sh" bash "$inner" "$program" "$artefacts" "$home" "$@"
