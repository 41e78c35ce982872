#!/bin/sh
# Runs every built fuzz target for a set time over its corpus, all at once
# (one process each). New inputs go to <build>/fuzz-corpus/<target>, so the
# committed seeds stay small; crashes to <build>/fuzz-artifacts/<target>.
# Usage: fuzz/run.sh <fuzz-build-dir> <seconds-each>. Fails when any target
# found a crash, a leak, a timeout or an out-of-memory input.
# SPDX-License-Identifier: MIT
set -eu
build=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
pids=""
for exe in "$build"/bin/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  mkdir -p "$build/fuzz-corpus/$name" "$build/fuzz-artifacts/$name"
  seeds=""
  for d in "$src/corpus/$name" "$src/regressions/$name"; do
    [ -d "$d" ] && seeds="$seeds $d"
  done
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -dict="$src/cals.dict" \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name/" \
    "$build/fuzz-corpus/$name" $seeds >"$build/fuzz-$name.log" 2>&1 &
  pids="$pids $!:$name"
done
[ -n "$pids" ] || { echo "fuzz: no targets built in $build" >&2; exit 1; }
failed=0
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then result=ok; else result=FAILED; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz $name: $result, $runs executions in ${seconds}s (log $build/fuzz-$name.log)"
  [ "$result" = ok ] || tail -40 "$build/fuzz-$name.log"
done
exit $failed
