#!/bin/sh
# How much a parallel search's figures move from run to run, and where: runs `search --bench` once with one
# thread and RUNS times with THREADS threads, then prints per position the one-thread node count and the
# smallest, middle and largest node counts of the parallel runs (also as multiples of one thread's), and per
# run the seconds and nodes with how closely the two go together. Seconds that follow the nodes point at the
# tree the threads build (move ordering through the shared tables, cut-offs that come late), not at threads
# waiting for each other.
#   bench/spread.sh [SEARCH_BINARY] [THREADS] [RUNS] [BUDGET] [POSITIONS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
threads=${2:-8}
runs=${3:-5}
budget=${4:-1200}
positions=${5:-$here/positions/middle_game.txt}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

echo "budget $budget, $threads threads, $runs runs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$search" --bench "$positions" --budget "$budget" --threads 1 >"$dir/one.txt" 2>/dev/null
for r in $(seq 1 "$runs"); do
    "$search" --bench "$positions" --budget "$budget" --threads "$threads" >"$dir/run-$r.txt" 2>/dev/null
done
# Position lines are "N MOVE VALUE NODES SECONDS".
awk -v runs="$runs" '
    FNR == 1 { file++ }
    NF == 5 && $1 ~ /^[0-9]+$/ {
        if (file == 1) { one[$1] = $4; positions = $1 > positions ? $1 : positions }
        else { n[$1, file - 1] = $4 }
    }
    /^seconds / && file > 1 { secs[file - 1] = $2 }
    /^nodes / && file > 1 { total[file - 1] = $2 }
    END {
        printf "%4s %10s %10s %10s %10s %7s %7s %7s\n", "pos", "1 thread", "min", "median", "max", "min x", "med x", "max x"
        for (p = 1; p <= positions; p++) {
            k = 0
            for (r = 1; r <= runs; r++) v[++k] = n[p, r]
            for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            med = v[int((k + 1) / 2)]
            printf "%4d %10d %10d %10d %10d %7.2f %7.2f %7.2f\n", p, one[p], v[1], med, v[k], v[1] / one[p], med / one[p], v[k] / one[p]
        }
        printf "%4s %10s %10s\n", "run", "seconds", "nodes"
        for (r = 1; r <= runs; r++) {
            printf "%4d %10.3f %10d\n", r, secs[r], total[r]
            sx += secs[r]; sy += total[r]; sxx += secs[r] * secs[r]; syy += total[r] * total[r]; sxy += secs[r] * total[r]
        }
        cov = sxy - sx * sy / runs; vx = sxx - sx * sx / runs; vy = syy - sy * sy / runs
        if (vx > 0 && vy > 0) printf "correlation of seconds and nodes over the runs: %.2f\n", cov / sqrt(vx * vy)
    }' "$dir/one.txt" $(for r in $(seq 1 "$runs"); do echo "$dir/run-$r.txt"; done)
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
