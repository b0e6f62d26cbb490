#!/bin/sh
# make-mode-data meijin-marks: a term's marks found again from a ply keep the list whole; a list that cannot be
# read, or that lacks the term, fails and leaves what is on disk as it was.
#   meijin_marks.sh MAKE_MODE_DATA LIST DIR
set -eu
tool=$1 list=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cp "$list" "$dir/list.txt"
"$tool" meijin-marks "$dir/list.txt" 65 50 > "$dir/ok.out" 2>&1 || { echo "the run failed"; cat "$dir/ok.out"; exit 1; }
[ "$(wc -l < "$dir/list.txt")" -eq "$(wc -l < "$list")" ] || { echo "the list lost lines"; exit 1; }
grep -q "^65	" "$dir/list.txt" || { echo "term 65 is gone"; exit 1; }
if "$tool" meijin-marks "$dir/none.txt" 65 50 > "$dir/none.out" 2>&1; then echo "an unreadable list passed"; exit 1; fi
[ ! -e "$dir/none.txt" ] || { echo "a list was written where none could be read"; exit 1; }
grep -v "^65	" "$list" > "$dir/short.txt"
cp "$dir/short.txt" "$dir/short.before"
if "$tool" meijin-marks "$dir/short.txt" 65 50 > "$dir/short.out" 2>&1; then echo "a missing term passed"; exit 1; fi
cmp -s "$dir/short.txt" "$dir/short.before" || { echo "the list was rewritten for a missing term"; exit 1; }
echo "meijin marks ok"
