#!/bin/sh
# The machine's own ceiling for a parallel search: N independent one-thread `search --bench` processes run at
# once against one run alone. Their summed node rate over the lone run's rate (the "rate-up") is as far as N
# threads of one search can go on this machine, whatever the search does: shared caches, memory bandwidth, the
# clock that drops when more cores are busy and the host's other guests take the rest. Compare it with
# `scaling.sh`'s rate-up at N threads.
#   bench/ceiling.sh [SEARCH_BINARY] [PROCESS_COUNTS] [BUDGET] [POSITIONS]
# PROCESS_COUNTS is a list such as "2 4 8" (default: the core count). Run it on an otherwise idle machine (or
# under `chrt -r 1`, which the processes inherit).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
search=${1:-$here/../build/release/bin/search}
counts=${2:-$(nproc)}
budget=${3:-1200}
positions=${4:-$here/positions/middle_game.txt}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

run() { "$search" --bench "$positions" --budget "$budget" --threads 1 >"$1" 2>/dev/null; }
field() { sed -n "s/^$1 \\([0-9.]*\\)\$/\\1/p" "$2"; }

echo "budget $budget, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
run "$dir/alone.txt"
alone_rate=$(field 'nodes\/s' "$dir/alone.txt")
alone_seconds=$(field seconds "$dir/alone.txt")
printf '%9s %12s %9s %9s %9s %9s\n' processes nodes/s rate-up per-proc slowest-s alone-s
for n in $counts; do
    pids=
    for k in $(seq 1 "$n"); do
        run "$dir/at-once-$k.txt" &
        pids="$pids $!"
    done
    for p in $pids; do wait "$p"; done
    for k in $(seq 1 "$n"); do
        printf '%s %s\n' "$(field 'nodes\/s' "$dir/at-once-$k.txt")" "$(field seconds "$dir/at-once-$k.txt")"
    done | awk -v n="$n" -v one="$alone_rate" -v alone="$alone_seconds" '
        { sum += $1; if ($2 > slow) slow = $2 }
        END { printf "%9d %12.0f %9.2f %9.2f %9.3f %9.3f\n", n, sum, sum / one, sum / one / n, slow, alone }'
done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
