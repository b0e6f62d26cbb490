#!/bin/bash
# The window program's start with a normal and a 5 MB user.ini, and the opening of a 200,000-ply CSA record:
# ROUNDS runs of each, one line each from window_open_bench (seconds), in scratch user and runtime folders.
#
#   bench/window_open.sh [BIN [ROUNDS [PLIES [INI_MB]]]]    e.g. under xvfb-run -a -s "-screen 0 1280x1024x24"
#
# BIN is a build's program folder (default build/release/bin); PLIES 0 leaves the record out. The record: a bishop exchange, then both kings
# step back and forth (the reader takes repeated positions; no ply of it is special). The large user.ini: the
# file a normal close writes, with INI_MB (default 5) megabytes of short lines, half of them keys of the first
# [normal] section and half one-key sections of their own, after it.
set -euo pipefail
bin=${1:-build/release/bin}
rounds=${2:-3}
plies=${3:-200000}
ini_mb=${4:-5}
bench="$bin/../bench/window_open_bench"
[ -x "$bench" ] || { echo "no $bench (build the target window_open_bench)" >&2; exit 2; }

scratch=$(mktemp -d /tmp/window-open.XXXXXX)
trap 'status=$?; [ $status = 0 ] || tail -5 "$scratch/err" >&2; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data/hayateban16" "$scratch/run"
touch "$scratch/err"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES=1
ini="$scratch/data/hayateban16/user.ini"

awk -v plies="$plies" 'BEGIN {
    printf "N+long\nN-record\nPI\n+\n+7776FU\n-3334FU\n+8822UM\n-3122GI\n"
    split("+5958OU -5152OU +5859OU -5251OU", shuffle, " ")
    for (p = 5; p <= plies; ++p) printf "%s\n", shuffle[(p - 5) % 4 + 1]
    printf "%%CHUDAN\n"
}' > "$scratch/long.csa"

# The normal file: what the first close writes.
"$bench" > /dev/null 2>>"$scratch/err"
cp "$ini" "$scratch/normal.ini"
awk -v bytes=$((ini_mb * 1000000)) 'BEGIN { ORS = "\r\n" }
    { sub(/\r$/, ""); print; if (!done && tolower($0) == "[normal]") { done = 1
        for (n = 0; size < bytes / 2; ++n) { line = sprintf("junk%06d=%d", n, n % 10); print line; size += length(line) + 2 } } }
    END { for (n = 0; size < bytes; ++n) { line = sprintf("[s%06d]", n); print line; print "k=1"; size += length(line) + 7 } }' \
    "$scratch/normal.ini" > "$scratch/large.ini"
echo "user.ini: normal $(stat -c %s "$scratch/normal.ini") bytes, large $(stat -c %s "$scratch/large.ini") bytes;" \
     "record $(stat -c %s "$scratch/long.csa") bytes"

# A file the last close wrote an hour ago: one written within the last two seconds is read again at each
# lookup (a change in the same tick of the file system's clock keeps its time).
use_ini() { cp "$1" "$ini"; touch -d '1 hour ago' "$ini"; }
for ((r = 1; r <= rounds; ++r)); do
    use_ini "$scratch/normal.ini"; echo "normal user.ini: $("$bench" 2>>"$scratch/err")"
    use_ini "$scratch/large.ini"; echo "large user.ini:  $("$bench" 2>>"$scratch/err")"
done
for ((r = 1; r <= rounds && plies > 0; ++r)); do
    use_ini "$scratch/normal.ini"; echo "record $plies plies: $("$bench" "$scratch/long.csa" 2>>"$scratch/err")"
done
