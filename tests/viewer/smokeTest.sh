#!/usr/bin/env bash
# Smoke test of the real viewer binary under X: loads a short profile through
# "Load a profile" (Ctrl+P and its file dialog), shoots all its ROIs (S), checks
# "_ROI_Recorded", the pictures and the standard output, and quits (Ctrl+Q).
#   smokeTest.sh <vandrel2> <vandrel2-fixture>
set -u
viewer=$1
fixture=$2

fail() { echo "smoke test: $*" >&2; exit 1; }
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/install-deps.sh installs it)"
[ -n "${DISPLAY:-}" ] || fail "no X display (run under scripts/with-display.sh)"

work=$(mktemp -d)
viewer_pid=
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || fail "no working directory"

profile=$("$fixture" "$work" short.profile 3 3) || fail "fixture writer failed"

"$viewer" >viewer.out 2>viewer.err &
viewer_pid=$!

# Waits up to $2 seconds for a window whose title matches $1; prints its id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$viewer_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

main=$(wait_window '^Vandrel$' 30) || fail "the main window did not appear"
xdotool windowfocus --sync "$main" || fail "could not focus the main window"
xdotool key --clearmodifiers ctrl+p
dialog=$(wait_window '^Open roi config$' 20) || fail "Ctrl+P opened no file dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$profile"
sleep 0.3
# Return accepts the name; a completion popup, when open, takes the first Return.
for _ in 1 2 3; do
  xdotool search --onlyvisible --name '^Open roi config$' >/dev/null 2>&1 || break
  xdotool key Return
  sleep 1
done
wait_window "short.profile : roi.0\$" 30 >/dev/null || fail "the profile was not loaded (title: $(xdotool getwindowname "$main"))"

xdotool windowfocus --sync "$main"
xdotool key s
deadline=$((SECONDS + 40))
while [ $SECONDS -lt $deadline ]; do
  [ -f _ROI_Recorded ] && [ "$(wc -l <_ROI_Recorded)" -ge 3 ] && break
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended during the shots: $(cat viewer.err)"
  sleep 0.3
done
[ -f _ROI_Recorded ] && [ "$(wc -l <_ROI_Recorded)" -eq 3 ] || fail "expected 3 recorded ROIs, got: $(cat _ROI_Recorded 2>/dev/null)"
sleep 2
[ "$(wc -l <_ROI_Recorded)" -eq 3 ] || fail "the run did not stop after the last ROI"

for k in 0 1 2; do
  grep -q "^$profile : roi\.$k[0-9 ]* \$" _ROI_Recorded || fail "no record line for roi.$k"
  png="_Screen_Shot_roi.$k.png"
  [ -s "$png" ] || fail "missing picture $png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG file"
  grep -qx "shooting done: $png" viewer.out || fail "no \"shooting done: $png\" on the standard output"
done

xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 50); do
  kill -0 "$viewer_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$viewer_pid" 2>/dev/null && fail "Ctrl+Q did not end the viewer"
wait "$viewer_pid"
status=$?
viewer_pid=
[ $status -eq 0 ] || fail "the viewer exited with status $status"
echo "smoke test passed: 3 ROIs recorded and photographed"
