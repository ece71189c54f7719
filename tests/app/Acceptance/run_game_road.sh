#!/usr/bin/env bash
# Runs the game-road driver on a virtual X server of its own with a private
# session bus; extra arguments go to the driver (e.g. --gtest_filter).
#
#     run_game_road.sh <driver> [arguments ...]
set -euo pipefail
driver="$1"
shift
# Qt's X11 platform plugin reads atom names with strndup over buffers that
# are not terminated, which strict string checks report; that is Qt's code.
# Its leaks at exit are suppressed like the offscreen plugin's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/tests/lsan.supp:fast_unwind_on_malloc=0"
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
exec bash "$(dirname "$0")/../with_xvfb.sh" dbus-run-session -- "$driver" "$@"
