#!/bin/bash
# `book edit` killed with SIGKILL at random points of a long run of stores, kinds and commits: every time,
# `book check` finds a sound book without writing it or its journal, and the next edit rolls the book back to
# what the check read.
#   book_kill.sh BOOK_TOOL DIR [RUNS]
set -u
book=$1 dir=$2 runs=${3:-20}
rm -rf "$dir" && mkdir -p "$dir"
# A small book, so that each check is quick (a journal's cost does not grow with the book).
"$book" create 1009 "$dir/base.hjs" || exit 1
firsts=(+7776FU +2726FU +5756FU +6978KI +3948GI)
seconds=(-3334FU -8384FU -4132KI -5354FU -6152KI)
thirds=(+6766FU +4746FU +9796FU +1716FU +3736FU)
{
    for a in "${firsts[@]}"; do
        for b in "${seconds[@]}"; do
            for c in "${thirds[@]}"; do
                echo "store $a $b $c"
                echo "store $a $b"  # shows the position after the second move: its moves are the rows
                echo "kind 1 $((RANDOM % 3))"
                [ $((RANDOM % 4)) = 0 ] && echo rollback || echo commit
            done
        done
    done
} >"$dir/ops.txt"
RANDOM=7
edited=0
for run in $(seq "$runs"); do
    cp "$dir/base.hjs" "$dir/b.hjs"
    "$book" edit "$dir/b.hjs" <"$dir/ops.txt" 2>/dev/null &
    pid=$!
    sleep "$((RANDOM % 3)).$(printf '%03d' $((RANDOM % 1000)))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    cp "$dir/b.hjs" "$dir/killed.hjs"
    [ -e "$dir/b.hjs.jnl" ] && cp "$dir/b.hjs.jnl" "$dir/killed.jnl"
    if ! out=$("$book" check "$dir/b.hjs" 2>&1); then
        echo "run $run: the book is broken after the kill:"
        echo "$out" | head -5
        exit 1
    fi
    # Reading writes nothing: the check reads the book as the rollback will leave it.
    cmp -s "$dir/b.hjs" "$dir/killed.hjs" || { echo "run $run: the check wrote the book"; exit 1; }
    if [ -e "$dir/killed.jnl" ]; then
        cmp -s "$dir/b.hjs.jnl" "$dir/killed.jnl" || { echo "run $run: the check changed the journal"; exit 1; }
    fi
    read_positions=$("$book" info "$dir/b.hjs" 2>/dev/null | sed -n 's/^positions //p')
    # The next edit rolls the book back with the journal, to what the check read.
    "$book" edit "$dir/b.hjs" </dev/null 2>"$dir/edit.err" || { echo "run $run: the edit after the kill failed:"; cat "$dir/edit.err"; exit 1; }
    [ -e "$dir/b.hjs.jnl" ] && { echo "run $run: the journal is still there after an edit"; exit 1; }
    rm -f "$dir/killed.jnl"
    if ! out=$("$book" check "$dir/b.hjs" 2>&1); then
        echo "run $run: the book is broken after the rollback:"
        echo "$out" | head -5
        exit 1
    fi
    positions=$("$book" info "$dir/b.hjs" | sed -n 's/^positions //p')
    [ "$positions" = "$read_positions" ] || { echo "run $run: read $read_positions positions, rolled back to $positions"; exit 1; }
    [ "${positions:-0}" -gt 0 ] && edited=$((edited + 1))
    echo "run $run: ok, $positions positions"
done
echo "book_kill: ok ($edited of $runs runs had committed edits)"
