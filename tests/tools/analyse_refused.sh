#!/bin/sh
# The analyse tool given only files it cannot read (a missing file, a folder) says why for each and ends with
# exit code 1 without making the engine: its tables (about a gigabyte on a machine of 16 GB) and weights are
# made for the first record that reads, and their loading is what names the weight files.
#   analyse_refused.sh ANALYSE DIR
set -eu
analyse=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir/folder.kif"
status=0
"$analyse" "$dir/none.kif" "$dir/folder.kif" > "$dir/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "exit code $status, not 1"; cat "$dir/out"; exit 1; }
grep -qF "none.kif: no such file" "$dir/out" || { echo "the missing file is not named:"; cat "$dir/out"; exit 1; }
grep -qF "folder.kif: a folder, not a file" "$dir/out" || { echo "the folder is not named:"; cat "$dir/out"; exit 1; }
if grep -q "kifuu/default" "$dir/out"; then
  echo "the engine was made for files that were all refused:"; cat "$dir/out"; exit 1
fi
echo "analyse refused files ok"
