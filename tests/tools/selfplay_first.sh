#!/bin/sh
# selfplay --first: games 2..3 of a run, played alone, are the whole run's games 2 and 3 move for move (their
# openings and colours come from their numbers), and game 1 is not played.
#   selfplay_first.sh SELFPLAY DIR
set -eu
selfplay=$1 dir=$2
rm -rf "$dir"
run() {
  name=$1
  shift
  "$selfplay" -n 3 --level 0 --time 60000 --max-moves 30 --random-plies 1:4 --seed 7 --table-entries 262144 \
    --out "$dir/$name" "$@" > "$dir.$name.out" 2>&1 || { echo "run $name failed"; cat "$dir.$name.out"; exit 1; }
}
mkdir -p "$dir"
run whole
run part --first 2
[ ! -e "$dir/part/game_0001.csa" ] || { echo "game 1 played"; exit 1; }
for g in 2 3; do
  moves() { grep -E '^[+-][0-9]{4}[A-Z]{2}' "$dir/$1/game_000$g.csa"; }
  [ "$(moves whole | wc -l)" -gt 4 ] || { echo "game $g: too few moves"; exit 1; }
  [ "$(moves whole)" = "$(moves part)" ] || { echo "game $g differs"; exit 1; }
done
# The openings differ between the games, so the comparison is of two games, not one twice.
[ "$(grep -E '^[+-][0-9]{4}' "$dir/whole/game_0002.csa" | head -4)" != \
  "$(grep -E '^[+-][0-9]{4}' "$dir/whole/game_0003.csa" | head -4)" ] || { echo "games 2 and 3 open alike"; exit 1; }
echo "selfplay first ok"
