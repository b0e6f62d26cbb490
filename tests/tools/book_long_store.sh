#!/bin/bash
# `book edit` stores a line longer than the board's move history (1,100 king steps) and commits it; the book
# checks sound afterwards.
#   book_long_store.sh BOOK_TOOL DIR
set -u
book=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
"$book" create 1009 "$dir/long.hjs" || exit 1
line="store"
for (( i = 0; i < 275; i++ )); do line+=" +5958OU -5152OU +5859OU -5251OU"; done
printf '%s\ncommit\n' "$line" | "$book" edit "$dir/long.hjs"
rc=$?
[ $rc -eq 0 ] || { echo "book_long_store: book edit ended with status $rc"; exit 1; }
"$book" check "$dir/long.hjs" || { echo "book_long_store: the book does not check"; exit 1; }
echo "book_long_store: ok"
