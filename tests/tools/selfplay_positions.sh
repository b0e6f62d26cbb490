#!/bin/sh
# selfplay --positions end to end: two one-game chunks, each a whole position file of scored moves after the
# unscored random plies; a second run finds both chunks and plays nothing.
#   selfplay_positions.sh SELFPLAY DIR
set -eu
selfplay=$1 dir=$2
rm -rf "$dir" "$dir.out"
run() {
  "$selfplay" --positions "$dir" -n 2 --games-per-chunk 1 --level 0 --time 100 --max-moves 40 --random-plies 2 \
    --score-budget 300 --table-entries 262144 >> "$dir.out"
}
run
for c in 0 1; do
  file="$dir/chunk_0000$c.hpos"
  line=$(grep "chunk_0000$c.hpos: 1 games, " "$dir.out") || { echo "no chunk $c"; cat "$dir.out"; exit 1; }
  plies=$(echo "$line" | sed 's/.*1 games, \([0-9]*\) positions/\1/')
  [ "$(head -c 8 "$file")" = HBPOS001 ] || { echo "$file: no header"; exit 1; }
  # The header, one game header and four bytes a ply.
  [ "$(wc -c < "$file")" -eq $((16 + 4 * plies)) ] || { echo "$file: wrong size for $plies plies"; exit 1; }
  # The random plies carry no score (0x8000 little-endian); the first searched ply does.
  [ "$(od -An -tx1 -j 18 -N 2 "$file" | tr -d ' ')" = 0080 ] || { echo "$file: ply 1 scored"; exit 1; }
  [ "$(od -An -tx1 -j 26 -N 2 "$file" | tr -d ' ')" != 0080 ] || { echo "$file: ply 3 unscored"; exit 1; }
done
lines=$(wc -l < "$dir.out")
run
[ "$(wc -l < "$dir.out")" -eq "$lines" ] || { echo "the rerun played again"; cat "$dir.out"; exit 1; }
echo "selfplay positions ok"
