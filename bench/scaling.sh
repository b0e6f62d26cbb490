#!/bin/sh
# Thread scaling of the search: runs `search --bench` over the benchmark positions at 1, 2, 4 and 8 threads
# and the machine's core count, and prints per thread count the node rate, the time to finish the budget,
# the speed-up (in time and in node rate) against one thread, and the nodes searched.
#   bench/scaling.sh [SEARCH_BINARY] [BUDGET] [POSITIONS]
# Run it on a Release build (build/release/bin/search) on an otherwise idle machine; the load average is
# printed with the table because other work on the machine changes every figure. With SCALING_LOG=DIR set,
# each run's full output (the move, value, nodes and seconds of every position) is kept as DIR/threads-T.txt,
# so one thread's moves and node counts can be compared before and after a change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
budget=${2:-1200}
positions=${3:-$here/positions/middle_game.txt}
cores=$(nproc)
[ "$cores" -gt 8 ] && cores=8   # the search takes 1..8 threads
counts=$(printf '%s\n' 1 2 4 8 "$cores" | sort -n -u)
out=$(mktemp)
trap 'rm -f "$out"' EXIT

echo "budget $budget, $(grep -c -v -e '^#' -e '^$' "$positions") positions, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%7s %12s %9s %9s %9s %12s\n' threads nodes/s seconds speed-up rate-up nodes
base_seconds=
base_rate=
for t in $counts; do
    "$search" --bench "$positions" --budget "$budget" --threads "$t" >"$out" 2>/dev/null
    [ -z "${SCALING_LOG:-}" ] || cp "$out" "$SCALING_LOG/threads-$t.txt"
    nodes=$(sed -n 's/^nodes \([0-9]*\)$/\1/p' "$out")
    seconds=$(sed -n 's/^seconds \([0-9.]*\)$/\1/p' "$out")
    rate=$(sed -n 's/^nodes\/s \([0-9.]*\)$/\1/p' "$out")
    [ -n "$base_seconds" ] || { base_seconds=$seconds; base_rate=$rate; }
    awk -v t="$t" -v r="$rate" -v s="$seconds" -v n="$nodes" -v bs="$base_seconds" -v br="$base_rate" \
        'BEGIN { printf "%7d %12.0f %9.3f %9.2f %9.2f %12d\n", t, r, s, bs / s, r / br, n }'
done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
