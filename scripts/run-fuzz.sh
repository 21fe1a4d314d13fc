#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz and runs
# each for FUZZ_SECONDS seconds (default 30) on a copy of its seed corpus: the
# shared seeds in fuzz/corpus/ and its own in fuzz/corpus/<target>/, if any.
# Exit status 0 when no target found a crash, leak, hang or sanitizer report.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-30}
targets=(fuzz-fiber-reader fuzz-polydata-check fuzz-fiber-model)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DZRN_BUILD_VIEWER=OFF -DZRN_BUILD_FUZZERS=ON -DZRN_SANITIZE=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link -g" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -g" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j6

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp -n "$root"/fuzz/corpus/* "$corpus"/ 2>/dev/null || true
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp -n "$root/fuzz/corpus/$target"/* "$corpus"/
  fi
  echo "== $target: ${seconds} s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./fuzz/$target" -max_total_time="$seconds" -max_len=8192 \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus")
done
