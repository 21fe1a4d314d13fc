#!/usr/bin/env bash
# Benchmark of roipredict on a 150,000-vertex / 100,000-fibre sample subject,
# with both bundle methods: wall time, peak memory, the split between start-up,
# prediction loop and saving, and the load of the two input files alone.
# The generated subject and its landmark model are kept in <build>/bench-data
# and reused by later runs.
# Usage: bench/roipredict.sh [build-dir] [-v vertices] [-f fibres] [-n rois]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
shift || true
cmake --build "$BUILD" --target bench-roipredict roipredict >/dev/null
exec "$BUILD/bench/bench-roipredict" "$@" "$BUILD/bench-data/roipredict"
