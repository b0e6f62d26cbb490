#!/bin/bash
# selfplay --link against a peer that never says a word, and against one that says nothing but a comment line
# every 50 ms: the game ends at the stall limit (1 s here) and the tool exits, although the clock timer ticks
# and the lines come all the while.
#   link_stall.sh SELFPLAY OUT_DIR
set -u
selfplay=$1 out=$2
rm -rf "$out" && mkdir -p "$out"
# A pseudo-terminal pair whose other end nobody reads or writes.
socat pty,raw,echo=0,link="$out/pty_a" pty,raw,echo=0,link="$out/pty_b" &
socat_pid=$!
trap 'kill $socat_pid 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$out/pty_a" ] && break; sleep 0.1; done
# The link plays first: the engine waits for its move, which never comes.
#   expect_stall NAME WHAT
expect_stall() {
    timeout 60 "$selfplay" -n 1 --level 0 --time 100 --table-entries 65536 --link "$out/pty_a" --side second \
        --link-stall 1 --out "$out/games_$1" >"$out/log_$1" 2>&1
    local rc=$?
    cat "$out/log_$1"
    [ $rc -ne 124 ] || { echo "link_stall: the $2 peer was still awaited after 60 s"; exit 1; }
    grep -q "nothing happened for 1000 ms" "$out/log_$1" || { echo "link_stall: no stall was reported for the $2 peer"; exit 1; }
}
expect_stall silent silent
# The chatty peer: its comments change nothing, so they are no sign of life.
(while :; do echo "'* still here"; sleep 0.05; done) > "$out/pty_b" &
chat_pid=$!
trap 'kill $socat_pid $chat_pid 2>/dev/null' EXIT
expect_stall chat chatty
echo "link_stall: ok"
