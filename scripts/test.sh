#!/usr/bin/env bash
# Set up, build under AddressSanitizer and UndefinedBehaviorSanitizer, and run every test,
# then give each fuzz target a short run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

build="$root/build-asan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRVO_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 900 | tee "$build/ctest.log"
# A test that skips itself tests nothing: a skipped test fails the run.
if grep -q "The following tests did not run" "$build/ctest.log"; then
  echo "some tests were skipped"
  exit 1
fi

# Fuzz smoke runs (clang with libFuzzer, sanitizers on).
fuzzbuild="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIRVO_SANITIZE=ON -DKIRVO_FUZZ=ON -DKIRVO_TESTS=OFF >/dev/null
cmake --build "$fuzzbuild" -j"$jobs" --target kirvo_fuzzers
seconds="${KIRVO_FUZZ_SECONDS:-30}"
shopt -s nullglob
for target in "$fuzzbuild"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$fuzzbuild/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  echo "fuzz: $name for ${seeds:+seeded }${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus" "${seeds[@]}" >"$fuzzbuild/$name.log" 2>&1 \
    || { tail -n 60 "$fuzzbuild/$name.log"; echo "fuzz: $name failed"; exit 1; }
done
echo "all tests and fuzz runs passed"
