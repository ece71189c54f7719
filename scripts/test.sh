#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan and runs them all; prints
# how long the build and the tests took.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
build="$top/build/test"
# Every time-out and watchdog of the tests is a safety net; this stretches
# them all (tests/support/TestTimeScale.h, and the time-outs CTest holds).
export KINETRA_TEST_TIME_SCALE="${KINETRA_TEST_TIME_SCALE:-2}"
started=$SECONDS
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKINETRA_SANITIZE=ON -DKINETRA_BUILD_TESTS=ON -DKINETRA_BUILD_BENCH=OFF
# Qt's generated moc files can go stale in an existing build folder when
# sources come and go; regenerate them once before giving up.
if ! cmake --build "$build"; then
  echo "Build failed; regenerating Qt's generated sources and trying once more."
  find "$build" -maxdepth 3 -type d -name '*_autogen' -prune -exec rm -rf {} +
  cmake --build "$build"
fi
built=$SECONDS
echo "Build took $((built - started)) s on $(nproc) processors."
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
echo "Tests took $((SECONDS - built)) s; build and tests $((SECONDS - started)) s in all."
exit $status
