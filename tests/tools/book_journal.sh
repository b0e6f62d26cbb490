#!/bin/bash
# A book beside a damaged or foreign journal: the commands that read the book (info, check, dump) change no
# byte of the book or the journal and say why the journal was left alone; `book edit` refuses to apply it.
# `book edit` refuses a book `book check` calls broken unless given --repair.
#   book_journal.sh BOOK_TOOL DIR BROKEN_BOOK
set -u
book=$1 dir=$2 broken=$3
rm -rf "$dir" && mkdir -p "$dir"
fail() { echo "$*"; exit 1; }

# A writer killed in the middle of an edit: a committed store, then one not committed.
"$book" create 1009 "$dir/base.hjs" || fail "cannot create"
mkfifo "$dir/ops"
"$book" edit "$dir/base.hjs" <"$dir/ops" 2>/dev/null &
pid=$!
exec 3>"$dir/ops"
printf 'store +7776FU -3334FU\ncommit\nstore +2726FU -8384FU\n' >&3
for _ in $(seq 100); do [ -s "$dir/base.hjs.jnl" ] && [ "$(stat -c %s "$dir/base.hjs.jnl" 2>/dev/null || echo 0)" -gt 100 ] && break; sleep 0.1; done
sleep 0.5
kill -9 $pid
wait $pid 2>/dev/null
exec 3>&-
[ -s "$dir/base.hjs.jnl" ] || fail "the killed edit left no journal"
journal=$dir/base.hjs.jnl

# Journals made from the killed one: "NAME EXPECTED" with EXPECTED a text of the tool's message.
make_journal() {
    local name=$1 out=$dir/$1.jnl
    case $name in
    zero)    { head -c 8 "$journal"; printf '\0\0\0\0\0\0\0\0'; tail -c +17 "$journal"; } >"$out" ;;
    tera)    { head -c 8 "$journal"; printf '\0\0\0\0\0\1\0\0'; tail -c +17 "$journal"; } >"$out" ;;
    # The previous writer's layout: no check word in the head.
    old_zero) { printf 'HJSUNDO1\0\0\0\0\0\0\0\0'; tail -c +21 "$journal"; } >"$out" ;;
    old_tera) { printf 'HJSUNDO1\0\0\0\0\0\1\0\0'; tail -c +21 "$journal"; } >"$out" ;;
    checkword) { head -c 16 "$journal"; printf 'XXXX'; tail -c +21 "$journal"; } >"$out" ;;
    foreign) { printf 'NOTOURS!'; tail -c +9 "$journal"; } >"$out" ;;
    truncated) head -c 12 "$journal" >"$out" ;;
    esac
}
cases="zero:left.as.it.is tera:left.as.it.is old_zero:left.as.it.is old_tera:left.as.it.is
checkword:left.as.it.is foreign:not.a.journal truncated:nothing.to.roll.back"
for c in $cases; do
    name=${c%%:*} expected=${c#*:}
    make_journal "$name"
    for command in info check dump; do
        cp "$dir/base.hjs" "$dir/b.hjs"
        cp "$dir/$name.jnl" "$dir/b.hjs.jnl"
        "$book" "$command" "$dir/b.hjs" >"$dir/out" 2>"$dir/err"
        cmp -s "$dir/b.hjs" "$dir/base.hjs" || fail "$name: book $command changed the book"
        cmp -s "$dir/b.hjs.jnl" "$dir/$name.jnl" || fail "$name: book $command changed the journal"
        grep -q "$expected" "$dir/err" || { cat "$dir/err"; fail "$name: book $command did not say '$expected'"; }
    done
    [ "$expected" = nothing.to.roll.back ] && continue
    "$book" edit "$dir/b.hjs" </dev/null 2>"$dir/err" && fail "$name: book edit applied an unsound journal"
    cmp -s "$dir/b.hjs" "$dir/base.hjs" || fail "$name: book edit changed the book"
    cmp -s "$dir/b.hjs.jnl" "$dir/$name.jnl" || fail "$name: book edit changed the journal"
    echo "$name: left alone"
done
# The journal as the writer left it: read around by the readers, rolled back by the next edit.
cp "$dir/base.hjs" "$dir/b.hjs"
cp "$journal" "$dir/b.hjs.jnl"
"$book" check "$dir/b.hjs" >"$dir/out" 2>"$dir/err" || { cat "$dir/out"; fail "sound journal: check failed"; }
cmp -s "$dir/b.hjs" "$dir/base.hjs" || fail "sound journal: check changed the book"
"$book" edit "$dir/b.hjs" </dev/null || fail "sound journal: the edit did not roll back"
[ -e "$dir/b.hjs.jnl" ] && fail "sound journal: still there after the edit"
"$book" check "$dir/b.hjs" >/dev/null || fail "sound journal: broken after the rollback"

# A broken book is edited only when asked to repair it.
cp "$broken" "$dir/broken.hjs"
echo commit | "$book" edit "$dir/broken.hjs" 2>"$dir/err" && fail "book edit wrote into a broken book"
grep -q "is broken" "$dir/err" || { cat "$dir/err"; fail "the refusal does not say why"; }
cmp -s "$dir/broken.hjs" "$broken" || fail "the refused edit changed the book"
echo commit | "$book" edit --repair "$dir/broken.hjs" || fail "book edit --repair refused"
echo "book_journal: ok"
