#!/bin/sh
# selfplay against a USI engine that answers "go" once and then only writes info lines: each game ends at the
# --opponent-wait bound as a failure, and the run goes on to the next game with the engine started afresh. An
# engine that never says usiok, and one that answers an illegal move, end the run with a clear error.
#   selfplay_opponent_wait.sh SELFPLAY DIR
set -eu
selfplay=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
cat > "$dir/peer.sh" <<'PEER'
answered=
while read cmd rest; do
  case $cmd in
  usi) echo 'id name answers once'; echo usiok;;
  isready) echo readyok;;
  position) set -- $rest; plies=$(($# > 2 ? $# - 2 : 0));;
  go)
    if [ -n "$answered" ]; then
      while :; do echo 'info depth 1 score cp 0 pv 1c1d'; sleep 0.2; done
    fi
    answered=1
    if [ "$plies" -gt 0 ]; then echo 'bestmove 1c1d'; else echo 'bestmove 7g7f'; fi;;
  quit) exit 0;;
  esac
done
PEER
start=$(date +%s)
status=0
"$selfplay" -n 2 --level 0 --time 100 --max-moves 20 --random-plies 0 --table-entries 262144 \
  --opponent "usi:sh $dir/peer.sh" --opponent-wait 2 --out "$dir/games" > "$dir/out" 2> "$dir/err" || status=$?
took=$(( $(date +%s) - start ))
[ "$status" -eq 1 ] || { echo "exit status $status, not 1"; cat "$dir/out" "$dir/err"; exit 1; }
grep -q 'game_0002:' "$dir/out" || { echo "the run stopped after the first game"; cat "$dir/out" "$dir/err"; exit 1; }
grep -q '(2 failed)' "$dir/out" || { echo "the stalled games were not counted as failed"; cat "$dir/out" "$dir/err"; exit 1; }
[ "$(grep -c 'no bestmove within 2000 ms' "$dir/err")" -eq 2 ] || { echo "no stall reported"; cat "$dir/err"; exit 1; }
# An engine that never says usiok and names itself for ever: the start-up is bounded as a whole.
cat > "$dir/chatty.sh" <<'PEER'
while :; do echo 'id name chatty'; sleep 0.05; done
PEER
status=0
timeout 60 "$selfplay" -n 1 --level 0 --time 100 --table-entries 262144 \
  --opponent "usi:sh $dir/chatty.sh" --opponent-wait 2 --out "$dir/games_chatty" > "$dir/out2" 2> "$dir/err2" || status=$?
[ "$status" -eq 1 ] || { echo "chatty engine: exit status $status, not 1"; cat "$dir/out2" "$dir/err2"; exit 1; }
grep -q 'no "usiok" within 2000 ms' "$dir/err2" || { echo "chatty engine: no bound reported"; cat "$dir/err2"; exit 1; }
# An engine that answers an illegal move: the error names the move and the position it was asked about.
cat > "$dir/illegal.sh" <<'PEER'
while read cmd rest; do
  case $cmd in
  usi) echo 'id name illegal'; echo usiok;;
  isready) echo readyok;;
  go) echo 'bestmove 5e5a';;
  quit) exit 0;;
  esac
done
PEER
status=0
timeout 60 "$selfplay" -n 1 --level 0 --time 100 --max-moves 20 --random-plies 0 --table-entries 262144 \
  --opponent "usi:sh $dir/illegal.sh" --opponent-wait 2 --out "$dir/games_illegal" > "$dir/out3" 2> "$dir/err3" || status=$?
[ "$status" -eq 1 ] || { echo "illegal move: exit status $status, not 1"; cat "$dir/out3" "$dir/err3"; exit 1; }
grep -q 'illegal move 5e5a after position startpos moves' "$dir/err3" ||
  { echo "illegal move: the error does not name the position"; cat "$dir/err3"; exit 1; }
echo "selfplay opponent wait ok (${took} s for two games bounded at 2 s each)"
