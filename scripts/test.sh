#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan and runs them all.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKINETRA_SANITIZE=ON -DKINETRA_BUILD_TESTS=ON -DKINETRA_BUILD_BENCH=OFF
# Qt's generated moc files can go stale in an existing build folder when
# sources come and go; regenerate them once before giving up.
if ! cmake --build "$build"; then
  echo "Build failed; regenerating Qt's generated sources and trying once more."
  find "$build" -maxdepth 3 -type d -name '*_autogen' -prune -exec rm -rf {} +
  cmake --build "$build"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
