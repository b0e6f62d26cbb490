#!/bin/bash
# Runs a command on a display of its own under the openbox window manager: starts Xvfb (1920 x 1080, a common
# desktop, room for the largest board with a column of panes on each side), starts openbox, runs the command
# with DISPLAY set, then stops both. Exits 77 (the test is skipped) when a tool is missing.
set -u
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'kill "$wm" "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
server=
wm=
# The display number is chosen here, one test at a time, rather than by Xvfb -displayfd alone: a server that
# probes for a free number binds and then drops the sockets of a display another test's server is already on,
# and that display's window manager then cannot connect.
exec 8>"${TMPDIR:-/tmp}/hayateban-xvfb.lock"
flock 8
for number in $(seq 20 99); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
  : >"$work/display"
  Xvfb ":$number" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" 8>&- &
  server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] && break
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; server=
done
flock -u 8
exec 8>&-
[ -n "$server" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# openbox is ready once it names itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
