#!/bin/bash
# selfplay --link S:PORT waits for its peer asleep: with no peer it uses next to no processor time, and a peer
# that connects and closes again ends the wait with a message.
#   link_listen.sh SELFPLAY OUT_DIR
set -u
selfplay=$1 out=$2
rm -rf "$out" && mkdir -p "$out"
port=$(( 20000 + $$ % 20000 ))
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Whether a socket listens on port $1 (the kernel's tables: state 0A is LISTEN).
listening() {
    awk -v port=":$(printf '%04X' "$1")" '$2 ~ port "$" && $4 == "0A" { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

"$selfplay" -n 1 --level 0 --time 100 --table-entries 65536 --link "S:$port" --side second --out "$out/games" \
    >"$out/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
# Measured from when it listens: starting (tables, weights) takes long in a sanitised build on a busy machine.
for _ in $(seq 300); do
    listening $port && break
    sleep 0.1
done
sleep 0.5
before=$(ticks $pid)
sleep 2
used=$(( $(ticks $pid) - before ))
kill $pid; wait $pid 2>/dev/null
# Clock ticks are hundredths of a second: a spinning wait takes about 200 of them in 2 s.
[ "$used" -lt 40 ] || { echo "link_listen: the wait for a peer took $used ticks of 200"; cat "$out/log"; exit 1; }

port=$(( port + 1 ))
timeout 30 "$selfplay" -n 1 --level 0 --time 100 --table-entries 65536 --link "S:$port" --side second \
    --out "$out/games2" >"$out/log2" 2>&1 &
pid=$!
for _ in $(seq 50); do
    sleep 0.1
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
done
wait $pid
rc=$?
cat "$out/log2"
[ $rc -ne 124 ] || { echo "link_listen: a peer that went was still awaited after 30 s"; exit 1; }
[ $rc -eq 1 ] || { echo "link_listen: exit status $rc, not 1"; exit 1; }
echo "link_listen: ok ($used ticks while waiting)"
