#!/bin/sh
# A tool given what is not a file to read whole - a named pipe, /dev/zero, /dev/null, a folder, a file of 2 GB,
# a missing file - ends at once with exit code 1 and says why. The tool's arguments hold "@" where the file goes.
#   refused_files.sh DIR EXT TOOL ARGS...     (EXT: the extension the test files get, e.g. kif, csa, dat)
set -eu
dir=$1 ext=$2
shift 2
rm -rf "$dir"
mkdir -p "$dir/folder.$ext"
mkfifo "$dir/pipe.$ext"
truncate -s 2G "$dir/huge.$ext"  # sparse: nothing is written
# Runs the tool with "@" replaced by the path; a tool that blocks on the pipe or reads /dev/zero on is stopped
# and fails the test.
run() {
  path=$1
  shift
  for a do
    shift
    if [ "$a" = @ ]; then set -- "$@" "$path"; else set -- "$@" "$a"; fi
  done
  timeout 20 "$@"
}
check() {
  path=$1 why=$2
  shift 2
  status=0
  run "$path" "$@" > "$dir/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { echo "$path: exit code $status, not 1"; cat "$dir/out"; exit 1; }
  grep -qF "$why" "$dir/out" || { echo "$path: no \"$why\" in:"; cat "$dir/out"; exit 1; }
}
check "$dir/pipe.$ext" "not a regular file" "$@"
check /dev/zero "not a regular file" "$@"
check /dev/null "not a regular file" "$@"
check "$dir/folder.$ext" "a folder, not a file" "$@"
check "$dir/huge.$ext" "larger than 16 MB" "$@"
check "$dir/none.$ext" "no such file" "$@"
check "$dir/none" "no such file" "$@"
echo "refused files ok"
