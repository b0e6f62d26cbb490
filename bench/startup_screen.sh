#!/bin/bash
# The real program started as a user starts it: seconds from exec to its main window shown on the display
# (mapped, viewable, with its board painted by then: the first paint precedes the window's idle), and its
# resident memory (VmRSS, and the peak VmHWM) 3 s later. The first run has a fresh user folder ("cold" for the
# program's own files: no user.ini, learning store or progress files yet; the system's page cache is not
# dropped), the later runs reuse it ("warm"). Needs a display with a window manager, xdotool and xprop:
#
#   tests/app/with_openbox.sh bench/startup_screen.sh [BIN [ROUNDS]]
#
set -euo pipefail
bin=$(cd "${1:-build/release/bin}" && pwd)
rounds=${2:-4}
scratch=$(mktemp -d /tmp/startup-screen.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES=1
for ((r = 1; r <= rounds; ++r)); do
    start=$(date +%s.%N)
    (cd "$bin" && exec ./hayateban) 2>>"$scratch/err" &
    pid=$!
    # Polled every 20 ms (xdotool's own --sync waits in half seconds).
    window=
    while [ -z "$window" ]; do
        window=$(xdotool search --onlyvisible --pid "$pid" --class hayateban 2>/dev/null | head -n1) || true
        [ -n "$window" ] || sleep 0.02
    done
    shown=$(date +%s.%N)
    sleep 3
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    printf '%s: shown after %.2f s, RSS %d MB (peak %d MB)\n' "$([ "$r" = 1 ] && echo cold || echo warm)" \
        "$(echo "$shown - $start" | bc)" $((rss / 1024)) $((hwm / 1024))
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    wait "$pid" || true
done
