#!/usr/bin/env bash
# Runs one viewer test process on an X server of its own (Xvfb, software GL).
# Tests run in parallel: on a shared display their windows would take the
# keyboard focus from each other. Listing the tests needs no display.
#   privateDisplay.sh <command> [arguments...]
set -u
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done
command -v Xvfb >/dev/null 2>&1 || { echo "privateDisplay.sh: Xvfb is missing" >&2; exit 1; }

state=$(mktemp -d)
# -displayfd: the server takes the first free display number and reports it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 200); do
  [ -s "$state/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "privateDisplay.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
num=$(tr -dc '0-9' <"$state/display")
[ -n "$num" ] || { echo "privateDisplay.sh: Xvfb reported no display" >&2; exit 1; }

export DISPLAY=":$num" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$state"
unset QT_QPA_PLATFORMTHEME
"$@"
