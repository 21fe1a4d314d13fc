#!/usr/bin/env bash
# Runs a command with an X display: the current one if set, otherwise a private Xvfb with software GL.
set -u
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi

num=99
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$num" ] && break
  sleep 0.1
done

export DISPLAY=":$num" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
"$@"
