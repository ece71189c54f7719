#!/usr/bin/env bash
# Builds Kinetra (Release, with the benchmarks) and starts it; arguments go
# to the program.
#
# KINETRA_PROGRAM_DIR names the folder of a program already built instead
# (the folder holding "Kinetra", e.g. build/test/app): nothing is installed
# or built then, and that program is started as it is, with the resources
# its own build laid out beside it. Unset or empty: the Release build above.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${KINETRA_PROGRAM_DIR:-}" ]; then
  app="$KINETRA_PROGRAM_DIR/Kinetra"
  if [ -x "$app" ]; then
    exec "$app" "$@"
  fi
  echo "KINETRA_PROGRAM_DIR is $KINETRA_PROGRAM_DIR, but it holds no program Kinetra." >&2
  exit 1
fi
bash "$top/scripts/install-deps.sh"
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKINETRA_BUILD_TESTS=OFF -DKINETRA_BUILD_BENCH=ON
# Qt's generated moc files can go stale in an existing build folder when
# sources come and go; regenerate them once before giving up.
if ! cmake --build "$build"; then
  echo "Build failed; regenerating Qt's generated sources and trying once more."
  find "$build" -maxdepth 3 -type d -name '*_autogen' -prune -exec rm -rf {} +
  cmake --build "$build"
fi
app="$build/app/Kinetra"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built the framework libraries and benchmarks in $build, but not the program $app."
exit 1
