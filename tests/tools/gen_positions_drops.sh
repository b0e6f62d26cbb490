#!/bin/sh
# gen-positions with a peer that answers an illegal move at its first search and no score at its fourth: each
# of those games alone is dropped and logged, the chunk keeps the other game, and a chunk that exists is kept
# as it is and not played again.
#   gen_positions_drops.sh GEN_POSITIONS DIR
set -eu
gen=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir/games"
cat > "$dir/peer.sh" <<'PEER'
n=0
while read cmd rest; do
  case $cmd in
  usi) echo 'id name peer'; echo usiok;;
  isready) echo readyok;;
  position) moves=$rest;;
  go) n=$((n + 1))
      case "$moves" in *7g7f*) m=3c3d;; *) m=7g7f;; esac
      case $n in
      1) echo "info depth 1 score cp 10 pv 5e5d"; echo "bestmove 5e5d";;
      4) echo "bestmove $m";;
      *) echo "info depth 1 score cp 10 pv $m"; echo "bestmove $m";;
      esac;;
  quit) exit 0;;
  esac
done
PEER
echo kept > "$dir/games/chunk_00001.hpos"
"$gen" --engine "sh $dir/peer.sh" --go "nodes 1" --random-plies 0:0 --cut-plies 2 --games-per-chunk 2 \
  --chunks 3 --out "$dir/games" > "$dir/out" 2> "$dir/err"
fail() { echo "$1"; cat "$dir/out" "$dir/err"; exit 1; }
grep -q 'illegal bestmove 5e5d at ply 1 of startpos moves$' "$dir/err" || fail "the illegal move is not logged"
grep -q 'no score for bestmove 7g7f at ply 1 of startpos moves$' "$dir/err" || fail "the missing score is not logged"
grep -q 'chunk_00000.hpos: 1 games, 2 positions (1 games written, 1 dropped; 2 scored moves' "$dir/out" ||
  fail "chunk 0 is not the one good game"
grep -q 'chunk_00002.hpos: 1 games, 2 positions (2 games written, 2 dropped; 4 scored moves' "$dir/out" ||
  fail "chunk 2 is not the one good game"
[ "$(cat "$dir/games/chunk_00001.hpos")" = kept ] || fail "the chunk that existed was made again"
[ "$(grep -c hpos "$dir/out")" = 2 ] || fail "a chunk was written twice"
echo "gen-positions drops ok"
