#!/bin/sh
# kifusyu scan counts what it could not read and names it: a named pipe, a sparse 2 GB file and garbage under
# record names, beside one good record, make "games 1" and "unreadable 3", each listed.
#   kifusyu_unreadable.sh KIFUSYU DIR
set -eu
kifusyu=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
mkfifo "$dir/pipe.kif"
truncate -s 2G "$dir/huge.csa"  # sparse: nothing is written
printf '\201\377 garbage\r\n' > "$dir/garbage.ki2"
printf 'N+A\r\nN-B\r\nPI\r\n+\r\n+7776FU\r\n-3334FU\r\n%%TORYO\r\n' > "$dir/good.csa"
timeout 60 "$kifusyu" scan "$dir" --others > "$dir/out" 2>&1 || { echo "kifusyu failed"; cat "$dir/out"; exit 1; }
grep -q "^games 1, positions 2, unreadable 3$" "$dir/out" || { echo "wrong counts:"; cat "$dir/out"; exit 1; }
for name in pipe.kif huge.csa garbage.ki2; do
  grep -qF "unreadable: $dir/$name" "$dir/out" || { echo "$name not listed:"; cat "$dir/out"; exit 1; }
done
echo "kifusyu_unreadable: ok"
