#!/bin/bash
# Every record the build laid out for the viewers reads with tools/kifu (".dat" through the scrambling reader)
# and holds moves; every league and famous-game list row names one of them.
set -u
kifu=$1 program=$2
failed=0 count=0
while IFS= read -r -d '' file; do
  count=$((count + 1))
  if ! moves=$("$kifu" "$file" --moves 2>/dev/null) || ! grep -q '^1 ' <<<"$moves"; then
    echo "does not read: $file"; failed=1
  fi
done < <(find "$program/kumoya" "$program/meijin" \( -name '*.kif' -o -name '*.dat' \) -print0)
[ "$count" -ge 30 ] || { echo "only $count records"; failed=1; }
while IFS=, read -r folder name _; do
  [ -f "$program/meijin/$folder/$name.dat" ] || { echo "fightlist names a missing record: $folder/$name"; failed=1; }
done < <(iconv -f CP932 -t UTF-8 "$program/meijin/fightlist.csv" | tr -d '\r' | grep -v '^#')
while IFS=, read -r term game _; do
  [ ${#term} -eq 1 ] && term="0$term"
  [ -f "$program/meijin/meikyoku/${term}_$game.dat" ] || { echo "mei_list names a missing record: ${term}_$game"; failed=1; }
done < <(iconv -f CP932 -t UTF-8 "$program/meijin/mei_list.csv" | tr -d '\r' | grep -v '^#')
echo "$count records"
exit $failed
