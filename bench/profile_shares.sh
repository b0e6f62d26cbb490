#!/bin/sh
# Where a threaded search's processor time goes against one thread's: samples the benchmark with `perf record
# -e cpu-clock` (works where a virtual machine offers no hardware counters) at one thread and at THREADS, and
# prints each function's share of the search's own work at both, measured against the evaluation's share (the
# same work per node at any thread count). The work fraction says how much of the threaded run's processor time
# went into searching at all; the rest is waiting (idle workers spinning or asleep, the scheduler). Functions
# whose share grows point at contention: lock words, shared counters, cache lines passed between cores.
#   bench/profile_shares.sh [SEARCH_BINARY] [THREADS] [BUDGET] [POSITIONS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
threads=${2:-8}
budget=${3:-1200}
positions=${4:-$here/positions/middle_game.txt}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for t in 1 "$threads"; do
    perf record -q -e cpu-clock -F 2000 -o "$dir/perf-$t.data" \
        "$search" --bench "$positions" --budget "$budget" --threads "$t" >/dev/null 2>&1
    perf report -i "$dir/perf-$t.data" --no-children --sort symbol 2>/dev/null |
        awk '/^ +[0-9.]+%/ { p = $1; sub("%", "", p); $1 = ""; $2 = ""; sub(/^ +/, ""); sub(/ +- +- *$/, ""); print p "\t" $0 }' >"$dir/shares-$t.txt"
done
awk -F '\t' -v t="$threads" '
    FNR == 1 { f++ }
    { s[f, $2] = $1; names[$2] = 1; if ($2 == "evaluate" || $2 == "evaluate_on_move") ev[f] += $1;
      if ($2 == "clear_page_erms") setup[f] += $1 }
    END {
        if (ev[1] == 0 || ev[2] == 0) { print "no samples in the evaluation: is the binary stripped?"; exit 1 }
        printf "work fraction at %d threads: %.2f of the processor time sampled (one thread: %.2f)\n",
               t, ev[2] / ev[1] * (100 - setup[1]) / 100, (100 - setup[1]) / 100
        printf "%9s %9s %9s  %s\n", "1 thread", t " threads", "growth", "function (shares of the work)"
        for (n in names) {
            a = s[1, n] / ev[1]; b = s[2, n] / ev[2]
            if (a + b > 0.01) printf "%9.3f %9.3f %+9.3f  %s\n", a, b, b - a, n
        }
    }' "$dir/shares-1.txt" "$dir/shares-$threads.txt" | { IFS= read -r head; echo "$head"; IFS= read -r cols; echo "$cols"; sort -k3 -g -r | head -25; }
