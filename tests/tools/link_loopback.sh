#!/bin/bash
# Two selfplay processes play over the link, one listening and one connecting on 127.0.0.1 (or over a socat
# pseudo-terminal pair with "pty"): two games in a row, whose records must agree move for move and in result.
#   link_loopback.sh SELFPLAY OUT_DIR [tcp|pty] [extra selfplay options...]
set -u
selfplay=$1 out=$2 mode=${3:-tcp}
shift 3 || shift $#
opts=(-n 2 --table-entries 262144 --max-moves 400 "$@")
rm -rf "$out" && mkdir -p "$out"

# A loaded machine can take more than a second to start the listener: wait until its port is in LISTEN
# (state 0A in /proc/net/tcp), or a second for a serial device.
wait_listening() {  # wait_listening LINK
    case "$1" in
    S:*)
        local hex
        hex=$(printf ':%04X' "${1#S:}")
        for _ in $(seq 200); do
            awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { f = 1 } END { exit !f }' \
                /proc/net/tcp && return
            kill -0 "$a" 2>/dev/null || return
            sleep 0.1
        done ;;
    *) sleep 1 ;;
    esac
}

run_pair() {  # run_pair LINK_A LINK_B
    "$selfplay" "${opts[@]}" --link "$1" --side first --out "$out/a" >"$out/a.log" 2>&1 &
    local a=$!
    wait_listening "$1"
    "$selfplay" "${opts[@]}" --link "$2" --side second --out "$out/b" >"$out/b.log" 2>&1
    local rb=$?
    wait $a
    local ra=$?
    [ $ra -eq 0 ] && [ $rb -eq 0 ]
}

ok=1
if [ "$mode" = pty ]; then
    socat pty,raw,echo=0,link="$out/pty_a" pty,raw,echo=0,link="$out/pty_b" &
    socat_pid=$!
    for _ in $(seq 50); do [ -e "$out/pty_a" ] && [ -e "$out/pty_b" ] && break; sleep 0.1; done
    run_pair "$out/pty_a" "$out/pty_b" || ok=0
    kill $socat_pid 2>/dev/null; wait $socat_pid 2>/dev/null
else
    ok=0
    # A port that another program holds makes the listener fail at once: try another.
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        if run_pair "S:$port" "S127.0.0.1:$port"; then ok=1; break; fi
        grep -q "通信" "$out/a.log" || break
    done
fi
cat "$out/a.log" "$out/b.log" | grep -v "^warning\|^error: cannot open\|^loaded\|^\[疾風\]\|^同時"
[ $ok = 1 ] || { echo "link_loopback: a selfplay process failed"; exit 1; }

# The moves and the result word of each record, in CSA.
for g in 0001 0002; do
    for side in a b; do
        grep -a '^[+-][0-9]\|^%' "$out/$side/game_$g.csa" >"$out/$side.$g.moves" || true
    done
    if ! cmp -s "$out/a.$g.moves" "$out/b.$g.moves"; then
        echo "link_loopback: game $g differs"; diff "$out/a.$g.moves" "$out/b.$g.moves" | head; exit 1
    fi
    [ -s "$out/a.$g.moves" ] || { echo "link_loopback: game $g has no moves"; exit 1; }
    echo "game $g: the records agree, $(grep -c '^[+-]' "$out/a.$g.moves") moves"
done
# The summary lines (moves and result) agree too.
diff <(grep -o 'game_[0-9]*: [0-9]* moves, [^,]*' "$out/a.log") <(grep -o 'game_[0-9]*: [0-9]* moves, [^,]*' "$out/b.log") || exit 1
echo "link_loopback: ok"
