#!/bin/sh
# The famous long problems, one line each: the plies df-pn reports (-3 unknown, -1 no mate), whether that length
# is settled (no shorter mate; "line" where only the line is known, not its length), the published length where
# the set gives one, the nodes and the seconds, then the totals. One process on one thread; run it alone on the
# machine, and judge a change of the search on several table sizes (--entries), as the README says.
#   bench/mate_long.sh [MATE_BINARY] [SET] [mate options, e.g. --first --nodes N --entries N --seconds S]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mate=${1:-$here/../build/release/bin/mate}
set=${2:-$here/../tests/data/mate/famous-long.txt}
[ $# -gt 2 ] && shift 2 || set --
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

echo "load average $(cut -d' ' -f1-3 /proc/loadavg), options: ${*:-none}"
# The bench prints a line a position in the set's order; its exit status only counts wrong answers.
"$mate" --bench "$@" "$set" >"$dir/out.txt" || true
grep '^mate ' "$set" | sed 's/^[^#]*# *//' >"$dir/titles.txt"
grep -v '^positions' "$dir/out.txt" | paste -d'|' "$dir/titles.txt" - | awk -F'|' '
    {
        split($2, f, " ")
        title = $1
        published = "-"
        if (match(title, /published [0-9]+ plies/)) {
            published = substr(title, RSTART + 10, RLENGTH - 16)
            sub(/, published [0-9]+ plies/, "", title)
        }
        printf "%-44s %9s %6s %7s %11s %9s\n", substr(title, 1, 44), published, f[2], f[3] == "s" ? "yes" : f[3] == "?" ? "line" : "no", f[4], f[5]
        nodes += f[4]; seconds += f[5]; n++
        if (f[2] >= 0) proved++
    }
    BEGIN { printf "%-44s %9s %6s %7s %11s %9s\n", "problem", "published", "found", "settled", "nodes", "seconds" }
    END { printf "proved %d of %d, nodes %d, seconds %.1f\n", proved, n, nodes, seconds }'
