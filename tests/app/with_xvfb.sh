#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and ends the server after
# it. The server picks a free display itself and reports it when it accepts
# connections, so runs started together never race for one display and lock
# files left by killed servers are not in the way.
#
#     with_xvfb.sh <command> [arguments ...]
set -uo pipefail
work="$(mktemp -d)"
# -noreset: the server would otherwise start over each time its last client
# leaves (the readiness probe below, a test's xdotool), refusing a program
# that connects in that moment.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
cleanup() {
  kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 600); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb ended before accepting connections:"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not accept connections within 60 s:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
# The server has said it is ready; a loaded machine may still take a moment
# before a client's connection is answered.
for _ in $(seq 1 300); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
