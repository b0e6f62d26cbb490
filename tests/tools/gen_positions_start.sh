#!/bin/sh
# gen-positions with a peer that misses its first start-up handshake: the start is retried, so the game is
# played and nothing is dropped.
#   gen_positions_start.sh GEN_POSITIONS DIR
set -eu
gen=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
# The peer answers "usi" only after 5 s the first time it runs, at once after; it opens 7g7f and answers 3c3d.
cat > "$dir/peer.sh" <<'PEER'
marker=$1
while read cmd rest; do
  case $cmd in
  usi) if [ ! -e "$marker" ]; then : > "$marker"; sleep 5; fi; echo 'id name slow starter'; echo usiok;;
  isready) echo readyok;;
  position) moves=$rest;;
  go) case "$moves" in *7g7f*) m=3c3d;; *) m=7g7f;; esac; echo "info depth 1 score cp 10 pv $m"; echo "bestmove $m";;
  quit) exit 0;;
  esac
done
PEER
"$gen" --engine "sh $dir/peer.sh $dir/started" --go "nodes 1" --random-plies 0:0 --cut-plies 2 --games-per-chunk 1 \
  --chunks 1 --start-wait 1 --out "$dir/games" > "$dir/out" 2> "$dir/err"
grep -q 'no "usiok" within 1000 ms; retrying' "$dir/err" || { echo "no retry"; cat "$dir/err"; exit 1; }
grep -q "chunk_00000.hpos: 1 games, 2 positions (1 games written, 0 dropped; 2 scored moves" "$dir/out" ||
  { echo "the game was not played"; cat "$dir/out" "$dir/err"; exit 1; }
echo "gen-positions start ok"
