#!/bin/sh
# selfplay --start: every game goes on from the given moves (a game replayed from a ply), which stand first in
# its record; a move that is not legal there refuses the run before any game.
#   selfplay_start.sh SELFPLAY DIR
set -eu
selfplay=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
start="7g7f 3c3d 8h2b+ 3a2b"
"$selfplay" -n 2 --level 0 --time 60000 --max-moves 6 --table-entries 262144 --start "$start" --out "$dir/ok" \
  > "$dir.ok.out" 2>&1 || { echo "the run failed"; cat "$dir.ok.out"; exit 1; }
for g in 1 2; do
  moves=$(grep -E '^[+-][0-9]{4}[A-Z]{2}' "$dir/ok/game_000$g.csa" | tr -d '\r' | tr '\n' ' ')
  case "$moves" in
    "+7776FU -3334FU +8822UM -3122GI "?*) ;;
    *) echo "game $g does not go on from the given moves: $moves"; exit 1 ;;
  esac
done
if "$selfplay" -n 1 --level 0 --start "7g7f 7g7f" --out "$dir/bad" > "$dir.bad.out" 2>&1; then
  echo "an illegal start was played"; exit 1
fi
[ ! -e "$dir/bad/game_0001.csa" ] || { echo "a game was written from an illegal start"; exit 1; }
echo "selfplay start ok"
