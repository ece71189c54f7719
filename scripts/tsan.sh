#!/usr/bin/env bash
# Builds every test with ThreadSanitizer in build/tsan and runs them with a
# preloaded library that tells the sanitizer about Qt's locks, waits and thread
# ends (tests/tsan/QtLockAnnotations.cpp); tests/tsan/tsan.supp names what is
# left of Qt's own internals. Any report fails the run.
#   JOBS=n   parallel build and test jobs (default 4)
#   CC/CXX   the compilers (default clang/clang++; gcc/g++ work too)
# Extra arguments go to ctest (e.g. -R DataStore).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
build="$top/build/tsan"
jobs="${JOBS:-4}"
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKINETRA_TSAN=ON -DKINETRA_SANITIZE=OFF -DKINETRA_BUILD_TESTS=ON -DKINETRA_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

# The annotation library itself is not instrumented: it only forwards to Qt
# and states the ordering.
shim="$build/libQtLockAnnotations.so"
"$CXX" -std=c++17 -shared -fPIC -O1 -g $(pkg-config --cflags Qt5Core) \
  "$top/tests/tsan/QtLockAnnotations.cpp" -o "$shim" $(pkg-config --libs Qt5Core) -ldl

export QT_QPA_PLATFORM=offscreen
export LD_PRELOAD="$shim"
# Qt and GLib are not instrumented: their own loads and stores are invisible to
# the sanitizer, so the memory calls they make (memcpy, eventfd, pthread) are
# not checked either (ignore_noninstrumented_modules); the ordering they
# provide is still seen.
export TSAN_OPTIONS="suppressions=$top/tests/tsan/tsan.supp:halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1"
cd "$build"
# The whole-game road drives the real program on an X server with answer
# times made for the ordinary build; under this sanitizer the program starts
# several times slower than they allow, so the road runs in the test build only.
ctest --output-on-failure -j "$jobs" -LE acceptance "$@"
