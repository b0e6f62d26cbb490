#!/bin/bash
# installed_program.sh BUILD APP_ID RECORD: installs BUILD into a scratch prefix as a user would (cmake --install),
# checks the menu entry, record types and metainfo with the desktop's own validators, checks that every data
# folder and file of the build's program folder was installed, then starts the installed program by its menu
# entry's Exec line with RECORD and quits it by the window manager's close (run under with_openbox.sh).
set -u
build=$1 id=$2 record=$3
for tool in desktop-file-validate update-mime-database xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
program=
trap '[ -n "$program" ] && kill "$program" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "installed_program: $*" >&2; exit 1; }
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
echo "installed: $(du -sh "$prefix" | cut -f1), $(find "$prefix" -type f | wc -l) files"

desktop="$prefix/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "the menu entry does not validate"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not validate"
fi
# The record types are known once the desktop's database is rebuilt from our package file.
XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" || fail "the record types do not load"
for type in kif ki2 csa; do
  [ -f "$prefix/share/mime/application/x-shogi-$type.xml" ] || fail "no record type application/x-shogi-$type"
  grep -q "application/x-shogi-$type" "$desktop" || fail "the menu entry does not open application/x-shogi-$type"
done
for size in 16 32 48 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}x$size icon"
done

# What the build laid out beside the program (every entry but the executables and the build's stamps) is
# installed where the installed program looks for it.
data="$prefix/share/hayateban"
for entry in "$build/bin"/*; do
  name=$(basename "$entry")
  if [ -f "$entry" ] && [ -x "$entry" ]; then
    [ "$name" = hayateban ] || [ -x "$prefix/lib/hayateban/$name" ] || [ "$name" = make-mode-data ] ||
      fail "the tool $name is not installed"
    continue
  fi
  [ -e "$data/$name" ] || fail "$name of the program folder is not installed in share/hayateban/"
done
[ -x "$prefix/bin/hayateban" ] || fail "no bin/hayateban"

# The menu entry's command with its %f, from the installed copy only.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
cp "$record" "$work/installed-game.kif"
command=${exec_line//%f/$work/installed-game.kif}
mkdir -m 700 "$work/run"
(cd "$work" && env -i HOME="$work" PATH="$prefix/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
  XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES=1 \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  $command) 2>"$work/err" &
program=$!
# The record is open once the main window is titled with its name.
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name "installed-game\\.kif" 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/err"; fail "the installed program showed no window titled with the record"; }
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 300); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program" 2>/dev/null && fail "the installed program did not quit on the window manager's close"
wait "$program"
status=$?
program=
cat "$work/err"
[ "$status" -eq 0 ] || fail "the installed program exited with $status"
grep -q "message box" "$work/err" && fail "the installed program showed a message box"
echo "installed_program: the menu entry's command opened the record and quit"
exit 0
