#!/usr/bin/env bash
# Starts the program on a virtual X server, finds its window by the title
# "Untitled.kn - Kinetra" (a new game), photographs the screen and ends the program with SIGTERM.
#
#     show_under_xvfb.sh <program> <screenshot.png> <common resource folder>
set -euo pipefail
program="$1"
shot="$2"
resources="$3"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config"

inner="$home/inner.sh"
cat > "$inner" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
program="$1"; shot="$2"
"$program" &
pid=$!
window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --onlyvisible --name '^Untitled\.kn - Kinetra$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "The program ended (exit code $?) before showing its window; its log:"
    cat "$XDG_DATA_HOME/Norva Vozadivovo/Kinetra.log" 2>/dev/null | tail -n 40
    exit 1
  fi
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "No window titled Untitled.kn - Kinetra appeared"; kill -TERM "$pid"; wait "$pid"; exit 1
fi
echo "Window $window: $(xdotool getwindowname "$window"), $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
sleep 1
if command -v import >/dev/null 2>&1; then
  import -window root "$shot" && echo "Screenshot: $shot"
fi
kill -TERM "$pid"
# A program that does not end on SIGTERM fails with its log instead of
# hanging the test until its time-out.
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  echo "The program did not end within 60 s of SIGTERM; its log:"
  cat "$XDG_DATA_HOME/Norva Vozadivovo/Kinetra.log" 2>/dev/null | tail -n 40
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
code=$?
echo "Exit code $code"
exit $code
INNER

# Qt's X11 platform plugin reads atom names with strndup over buffers that
# are not terminated, which strict string checks report; that is Qt's code,
# not ours. Its leaks at exit are suppressed like the offscreen plugin's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/tests/lsan.supp:fast_unwind_on_malloc=0"
# The dialogs' QML is drawn by Qt Quick's software renderer, as in the other
# window tests: the OpenGL one on a virtual server compiles shaders with a
# JIT that deadlocks with the sanitizer's slow unwinder on allocation.
env -u QT_QPA_PLATFORM QT_QUICK_BACKEND=software XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  KINETRA_COMMON_RESOURCE_PATH="$resources" DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus" \
  bash "$(dirname "$0")/../with_xvfb.sh" bash "$inner" "$program" "$shot"
