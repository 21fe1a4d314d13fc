#!/usr/bin/env bash
# Runs the programs of two builds on one sample set (from tools/samples/zrn-make-samples) and compares every
# output byte for byte: the landmark-model builder, roipredict (default and -M), ostrel -f (default and -M)
# and tesket on a surface and on a fibre file. Standard output is compared without its timing lines, profiles
# without the directory they name. Prints each file that differs and the counts; exit status 1 when any does.
# Usage: bench/compare-builds.sh OLD_BUILD NEW_BUILD SAMPLES WORKDIR
set -euo pipefail

run() { # run BUILD OUT SAMPLES
  local build out samples
  build=$(cd "$1" && pwd); samples=$(cd "$3" && pwd)
  rm -rf "$2"; mkdir -p "$2/b" "$2/bM"; out=$(cd "$2" && pwd)
  cd "$samples"
  local surface fibres
  surface=$(tail -n 1 surfaces.list); fibres=$(tail -n 1 fibers.list)
  step() { local name=$1; shift; "$@" >"$out/$name.stdout" 2>"$out/$name.stderr"; }
  step model "$build/tools/samples/zrn-make-landmark-model" surfaces.list fibers.list final.358.mat \
    "$out/features.mdl" "$out/coords.mdl"
  step model-M "$build/tools/samples/zrn-make-landmark-model" surfaces.list fibers.list final.358.mat \
    "$out/featuresM.mdl" "$out/coordsM.mdl" -M grid.mhd
  step roipredict "$build/apps/roipredict/roipredict" "$out/features.mdl" "$out/coords.mdl" "$surface" "$fibres" \
    "$out/pred" -r final.358.mat
  step roipredict-M "$build/apps/roipredict/roipredict" "$out/featuresM.mdl" "$out/coordsM.mdl" "$surface" \
    "$fibres" "$out/predM" -r final.358.mat -M grid.mhd
  step ostrel "$build/apps/ostrel/ostrel" surfaces.list fibers.list "$out/pred.allMat" "$out/p.profile" -f \
    -p "$out/b/" -P "$out/b/"
  step ostrel-M "$build/apps/ostrel/ostrel" surfaces.list fibers.list "$out/predM.allMat" "$out/pM.profile" -f \
    -p "$out/bM/" -P "$out/bM/" -M grid.mhd
  printf '1 0 0 2\n0 1 0 -3\n0 0 1 4\n0 0 0 1\n' >"$out/m.txt"
  step tesket-surface "$build/apps/tesket/tesket" "$surface" "$out/m.txt" grid.mhd grid.mhd "$out/surface.vtk"
  step tesket-fibres "$build/apps/tesket/tesket" "$fibres" "$out/m.txt" grid.mhd grid.mhd "$out/fibres.vtk"
  for f in "$out"/*.stdout; do grep -v 'time taken' "$f" >"$f.cmp" || true; rm "$f"; done
  cd - >/dev/null
}

[ $# -eq 4 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD SAMPLES WORKDIR" >&2; exit 2; }
run "$1" "$4/old" "$3"
run "$2" "$4/new" "$3"
old=$(cd "$4/old" && pwd); new=$(cd "$4/new" && pwd)
compared=0; differ=0
while IFS= read -r f; do
  compared=$((compared + 1))
  case $f in
    *.profile) cmp -s <(sed "s|$old/|OUT/|g" "$old/$f") <(sed "s|$new/|OUT/|g" "$new/$f") ;;
    *) cmp -s "$old/$f" "$new/$f" ;;
  esac || { differ=$((differ + 1)); echo "differs: $f"; }
done < <(cd "$old" && find . -type f | sort)
echo "$compared files compared ($(cd "$new" && find . -type f | wc -l) in the new run), $differ differ"
[ "$differ" -eq 0 ]
