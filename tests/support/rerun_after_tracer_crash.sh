#!/usr/bin/env bash
# Runs a test command and runs it once more when its one failure was
# LeakSanitizer's own stop-the-world tracer crashing at exit ("Tracer caught
# signal 11"): a rare fault of the sanitizer runtime on loaded machines that
# ends a program whose tests all passed before any leak was looked for. A
# failed test, a leak or any other sanitizer report is never run again.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] &&
  grep -q "Tracer caught signal" "$log" &&
  grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
  ! grep -qE '\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer): |runtime error: ' "$log"; then
  echo "LeakSanitizer's tracer crashed at exit after the tests had run; running them once more."
  "$@"
  status=$?
fi
exit "$status"
