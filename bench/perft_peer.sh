#!/bin/bash
# Perft of the start position beside a USI engine that answers `go perft N` (a peer built outside the repository):
# ROUNDS rounds, each running our perft tool, then the peer, one after the other, so that a change of the
# machine's load falls on both. Prints each run's processor seconds (user + system, of the perft alone: the
# peer's start and hash clearing are left out) and wall seconds, then each side's minimum and median.
#   bench/perft_peer.sh PERFT PEER [DEPTH] [ROUNDS]     (or PEER=... in the environment)
# CORE=N pins both to one processor (taskset). Each run's line is "ours|peer round nodes cpu-seconds wall-seconds".
set -euo pipefail
perft=$1
peer=${2:-${PEER:-}}
depth=${3:-6}
rounds=${4:-5}
[ -x "$perft" ] && [ -n "$peer" ] && [ -x "$peer" ] || {
    echo "usage: perft_peer.sh PERFT PEER [DEPTH] [ROUNDS]" >&2
    exit 2
}
pin=()
[ -n "${CORE:-}" ] && pin=(taskset -c "$CORE")
ticks=$(getconf CLK_TCK)

# Processor seconds of a running process so far (fields 14 and 15 of /proc/PID/stat, in clock ticks).
cpu_seconds() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }

run_ours() {
    local out
    out=$( { /usr/bin/time -f "cpu %U %S" "${pin[@]}" "$perft" --depth "$depth"; } 2>&1)
    awk -v r="$1" '/^nodes /{ n = $2 } /^seconds /{ w = $2 } /^cpu /{ c = $2 + $3 }
        END { printf "ours %d %s %.2f %.3f\n", r, n, c, w }' <<<"$out"
}

run_peer() {
    local line nodes="" c0 c1 w0 w1
    coproc PEER_PROC { exec "${pin[@]}" "$peer" 2>/dev/null; }
    printf 'setoption name USI_Hash value 1\nsetoption name Threads value 1\nisready\n' >&"${PEER_PROC[1]}"
    while read -r line <&"${PEER_PROC[0]}"; do [ "$line" = readyok ] && break; done
    c0=$(cpu_seconds "$PEER_PROC_PID")
    w0=$(date +%s.%N)
    printf 'position startpos\ngo perft %s\n' "$depth" >&"${PEER_PROC[1]}"
    while read -r line <&"${PEER_PROC[0]}"; do
        case $line in "Nodes searched: "*) nodes=${line#Nodes searched: }; break ;; esac
    done
    w1=$(date +%s.%N)
    c1=$(cpu_seconds "$PEER_PROC_PID")
    printf 'quit\n' >&"${PEER_PROC[1]}"
    wait "$PEER_PROC_PID" 2>/dev/null || true
    awk -v r="$1" -v n="$nodes" -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" \
        'BEGIN { printf "peer %d %s %.2f %.3f\n", r, n, c1 - c0, w1 - w0 }'
}

echo "perft depth $depth, $rounds rounds, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for r in $(seq 1 "$rounds"); do
    run_ours "$r" | tee -a "$log"
    run_peer "$r" | tee -a "$log"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for who in ours peer; do
    awk -v w="$who" '$1 == w { print $4, $5, $3 }' "$log" | sort -n | awk -v w="$who" '
        { c[NR] = $1; w_[NR] = $2; nodes = $3 }
        END {
            m = int((NR + 1) / 2)
            printf "%s: nodes %s, cpu s min %.2f median %.2f, wall s of the same runs %.2f %.2f\n",
                   w, nodes, c[1], c[m], w_[1], w_[m]
        }'
done
