#!/bin/sh
# Two search binaries compared in turn: runs `search --bench` with each of them ROUNDS times, one after the
# other, at THREADS threads, and prints each one's mean nodes, seconds and node rate, and the mean of the
# rounds' differences (B against A, in per cent) with its standard error. Taking the runs in turn spreads a
# change of the machine's load over both; a parallel search's nodes and seconds move from run to run, so a
# difference smaller than two standard errors is noise.
#   bench/in_turn.sh SEARCH_A SEARCH_B [THREADS] [ROUNDS] [BUDGET] [POSITIONS]
# Copy the "before" binary beside the "after" one (build/release/bin) so that both find the weights. Each run's
# line is kept in LOG (default: a temporary file) as "binary round nodes seconds".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
a=$1
b=$2
threads=${3:-8}
rounds=${4:-5}
budget=${5:-1200}
positions=${6:-$here/positions/middle_game.txt}
out=$(mktemp)
if [ -n "${LOG:-}" ]; then
    log=$LOG
    trap 'rm -f "$out"' EXIT
else
    log=$(mktemp)
    trap 'rm -f "$out" "$log"' EXIT
fi
: >"$log"

echo "$threads threads, budget $budget, $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
    for which in A B; do
        if [ "$which" = A ]; then search=$a; else search=$b; fi
        "$search" --bench "$positions" --budget "$budget" --threads "$threads" >"$out" 2>/dev/null
        echo "$which $r $(sed -n 's/^nodes \([0-9]*\)$/\1/p' "$out") $(sed -n 's/^seconds \([0-9.]*\)$/\1/p' "$out")" >>"$log"
    done
done
awk '
    { n[$1, $2] = $3; s[$1, $2] = $4; rounds = $2 > rounds ? $2 : rounds }
    END {
        for (w = 1; w <= 2; w++) {
            k = w == 1 ? "A" : "B"
            tn = ts = 0
            for (r = 1; r <= rounds; r++) { tn += n[k, r]; ts += s[k, r] }
            printf "%s: nodes %.0f  seconds %.3f  nodes/s %.0f\n", k, tn / rounds, ts / rounds, tn / ts
        }
        split("nodes seconds", what, " ")
        for (i = 1; i <= 2; i++) {
            sum = sq = 0
            for (r = 1; r <= rounds; r++) {
                d = i == 1 ? n["B", r] / n["A", r] - 1 : s["B", r] / s["A", r] - 1
                sum += d; sq += d * d
            }
            m = sum / rounds
            se = rounds > 1 ? sqrt((sq / rounds - m * m) * rounds / (rounds - 1) / rounds) : 0
            printf "B against A, %s: %+.1f %% (standard error %.1f %%)\n", what[i], 100 * m, 100 * se
        }
    }' "$log"
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
