#!/usr/bin/env bash
# The suite's main job on sample data: generates ten model subjects and one new
# subject, builds their landmark model, predicts the new subject's 358
# landmarks with roipredict and reports how far the predictions land from the
# true vertices. Usage: scripts/demo.sh [build-dir] (default build, already built).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
BUILD=$(cd "$BUILD" && pwd)
OUT=$BUILD/demo
SAMPLES=$OUT/samples
LOGS=$OUT/logs
PREDICTION=$OUT/prediction

rm -rf "$OUT"
mkdir -p "$SAMPLES" "$LOGS" "$PREDICTION"

step_names=()
step_seconds=()
summary=() # lines the steps add to the final summary

# run_step NAME LOG COMMAND...: runs the command (output to the log), times it,
# and stops the demo with the log's tail when it fails.
run_step() {
  local name=$1 log=$2
  shift 2
  echo "== $name"
  local start end
  start=$(date +%s.%N)
  if ! "$@" >"$log" 2>&1; then
    echo "failed: $name (log: $log)" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  step_names+=("$name")
  step_seconds+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')")
}

run_step "sample subjects" "$LOGS/samples.log" \
  "$BUILD/tools/samples/zrn-make-samples" "$SAMPLES"

NEW_SURFACE=$(tail -n 1 "$SAMPLES/surfaces.list")
NEW_FIBERS=$(tail -n 1 "$SAMPLES/fibers.list")

# The model subjects' landmark matrix and the lists name files inside the sample directory.
cd "$SAMPLES"
run_step "landmark model" "$LOGS/landmark-model.log" \
  "$BUILD/tools/samples/zrn-make-landmark-model" surfaces.list fibers.list final.358.mat features.mdl coords.mdl

run_step "roipredict" "$LOGS/roipredict.log" \
  "$BUILD/apps/roipredict/roipredict" features.mdl coords.mdl "$NEW_SURFACE" "$NEW_FIBERS" \
  "$PREDICTION/sub10" -r final.358.mat
summary+=("prediction:       $PREDICTION/sub10.allMat (the ROI matrix with the new subject's column), .spaceDis, .featureDis")

# The viewer profile of the ten models and the new subject, with the 3-ring
# fibre bundle of every landmark on every subject. The lists name the sample
# files by full path, so that the profile opens from any directory.
PROFILE=$OUT/profile
mkdir -p "$PROFILE/bundles"
sed "s|^|$SAMPLES/|" surfaces.list >"$PROFILE/surfaces.list"
sed "s|^|$SAMPLES/|" fibers.list >"$PROFILE/fibers.list"
run_step "ostrel" "$LOGS/ostrel.log" \
  "$BUILD/apps/ostrel/ostrel" "$PROFILE/surfaces.list" "$PROFILE/fibers.list" "$PREDICTION/sub10.allMat" \
  "$PROFILE/sub10.profile" -f -p "$PROFILE/bundles/" -P "$PROFILE/bundles/"
summary+=("profile:          $PROFILE/sub10.profile ($(wc -l <"$PROFILE/sub10.profile") lines, $(du -h "$PROFILE/sub10.profile" | cut -f1)), for vandrel2")
summary+=("bundle files:     $(find "$PROFILE/bundles" -name 'fiber.roi.*.vtk' | wc -l) in $PROFILE/bundles ($(du -sh "$PROFILE/bundles" | cut -f1))")

run_step "scoring" "$LOGS/score.log" \
  "$BUILD/tools/samples/zrn-score-landmarks" "$NEW_SURFACE" true.sub10.mat "$PREDICTION/sub10.allMat"
cd - >/dev/null

echo
echo "Summary"
echo "  sample subjects:  $SAMPLES (landmark model: features.mdl, coords.mdl)"
for line in "${summary[@]}"; do
  echo "  $line"
done
echo "  logs:             $LOGS"
echo "  time per step:"
total=0
for i in "${!step_names[@]}"; do
  printf "    %-18s %6s s\n" "${step_names[$i]}" "${step_seconds[$i]}"
  total=$(awk -v a="$total" -v b="${step_seconds[$i]}" 'BEGIN { print a + b }')
done
printf "    %-18s %6.1f s\n" "total" "$total"
echo "  accuracy of the predicted landmarks against the true vertices:"
sed 's/^/    /' "$LOGS/score.log"
