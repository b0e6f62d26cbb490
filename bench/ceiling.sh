#!/bin/sh
# The machine's own ceiling for a parallel search: N independent one-thread `search --bench` processes run at
# once against one run alone. Their summed node rate over the lone run's rate (the "rate-up") is as far as N
# threads of one search can go on this machine, whatever the search does: shared caches, memory bandwidth,
# turbo and the host's other guests take the rest. Compare it with `scaling.sh`'s rate-up at N threads.
#   bench/ceiling.sh [SEARCH_BINARY] [PROCESSES] [BUDGET] [POSITIONS]
# Run it on an otherwise idle machine (or under `chrt -r 1`, which the processes inherit).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
count=${2:-$(nproc)}
budget=${3:-1200}
positions=${4:-$here/positions/middle_game.txt}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

run() { "$search" --bench "$positions" --budget "$budget" --threads 1 >"$1" 2>/dev/null; }
field() { sed -n "s/^$1 \\([0-9.]*\\)\$/\\1/p" "$2"; }

echo "budget $budget, $count processes, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
run "$dir/alone.txt"
pids=
for k in $(seq 1 "$count"); do
    run "$dir/at-once-$k.txt" &
    pids="$pids $!"
done
for p in $pids; do wait "$p"; done
alone_rate=$(field 'nodes\/s' "$dir/alone.txt")
alone_seconds=$(field seconds "$dir/alone.txt")
printf '%-22s %12s %9s\n' run nodes/s seconds
printf '%-22s %12.0f %9.3f\n' "one alone" "$alone_rate" "$alone_seconds"
sum=0
slowest=0
for k in $(seq 1 "$count"); do
    r=$(field 'nodes\/s' "$dir/at-once-$k.txt")
    s=$(field seconds "$dir/at-once-$k.txt")
    printf '%-22s %12.0f %9.3f\n' "at once, process $k" "$r" "$s"
    sum=$(awk -v a="$sum" -v b="$r" 'BEGIN { print a + b }')
    slowest=$(awk -v a="$slowest" -v b="$s" 'BEGIN { print (b > a ? b : a) }')
done
awk -v n="$count" -v sum="$sum" -v one="$alone_rate" -v slow="$slowest" -v alone="$alone_seconds" 'BEGIN {
    printf "%d at once: %.0f nodes/s in all, rate-up %.2f (%.2f of a lone run per process); slowest %.3f s against %.3f s\n",
           n, sum, sum / one, sum / one / n, slow, alone
}'
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
