#!/bin/sh
# Where the search's worker threads spend their time, from the scheduler's own records (perf sched): running,
# asleep (waiting for work, for a lock or for another worker) and runnable but waiting for a processor (other
# load on the machine). The time lost to other load is counted apart, but a worker that waits for another one
# which has lost its processor still sleeps: compare runs taken at the same load, one after the other.
#   bench/thread_wait.sh [SEARCH_BINARY] [THREADS] [BUDGET] [POSITIONS]
# Needs perf (linux-perf) and the right to trace the scheduler (root, or kernel.perf_event_paranoid <= -1).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
threads=${2:-8}
budget=${3:-1200}
positions=${4:-$here/positions/middle_game.txt}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

load=$(cut -d' ' -f1-3 /proc/loadavg)
perf sched record -q -o "$dir/sched.data" "$search" --bench "$positions" --budget "$budget" --threads "$threads" \
    >"$dir/out.txt" 2>/dev/null
nodes=$(sed -n 's/^nodes \([0-9]*\)$/\1/p' "$dir/out.txt")
seconds=$(sed -n 's/^seconds \([0-9.]*\)$/\1/p' "$dir/out.txt")
echo "threads $threads, budget $budget, load average $load; $nodes nodes in $seconds s"
# The worker threads are the process's threads other than its main thread: name[tid/pid] in timehist.
# The name is the binary's (cut to the kernel's 15 characters), so that a copy such as search-main is counted too.
name=$(basename "$search" | cut -c1-15)
perf sched timehist -i "$dir/sched.data" 2>/dev/null | awk -v t="$threads" -v n="$nodes" -v name="$name" '
    index($3, name "[") == 1 && $3 ~ /\[[0-9]+\/[0-9]+\]$/ { sleep += $4; delay += $5; run += $6 }
    END {
        if (run <= 0) { print "no worker threads recorded"; exit 1 }
        printf "workers: running %.0f ms, asleep %.0f ms, waiting for a processor %.0f ms\n", run, sleep, delay
        printf "running share of the time not lost to other load: %.3f (%.2f of %d threads busy)\n",
               run / (run + sleep), t * run / (run + sleep), t
        printf "nodes per second of worker processor time: %.0f\n", n / (run / 1000)
    }'
