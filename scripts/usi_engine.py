"""A USI engine process driven line by line, under nice -n 19, for the scripts that judge or play with outside
engines (scripts/judge-texts, scripts/replay-game, scripts/sample-claims)."""
import subprocess

MATE = 30000


class Usi:
    def __init__(self, command, options):
        self.p = subprocess.Popen(["nice", "-n", "19"] + command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("usi")
        self.wait("usiok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("the engine stopped")
            lines.append(line.split())
            if line.split() and line.split()[0] == word:
                return lines

    def go(self, sfen, go, moves="", until="bestmove"):
        """The engine's lines from a search (`go`) of the SFEN with `moves` played, up to the one starting `until`."""
        self.send("usinewgame")
        self.send("position sfen " + sfen + (" moves " + moves if moves else ""))
        self.send(go)
        return self.wait(until)

    def search(self, sfen, go, moves=""):
        """{multipv: (value for the side to move, pv)} of the last search lines, `moves` played from the SFEN."""
        out = {}
        lines = self.go(sfen, go, moves)
        for w in lines[:-1]:
            if not w or w[0] != "info" or "score" not in w or "pv" not in w:
                continue
            k = int(w[w.index("multipv") + 1]) if "multipv" in w else 1
            kind, value = w[w.index("score") + 1], w[w.index("score") + 2]
            v = int(value) if kind == "cp" else (-MATE if value.startswith("-") else MATE)
            out[k] = (max(-MATE, min(MATE, v)), w[w.index("pv") + 1:])
        best = lines[-1][1] if len(lines[-1]) > 1 else ""
        if 1 not in out and best:
            out[1] = (0, [best])
        return out

    def score(self, sfen, go, moves=""):
        """The last score and line of a search, mates kept with their length: {"mate": plies (negative: the side
        to move is mated)} or {"cp": value}, with "pv" (up to 64 moves)."""
        out = {"cp": 0, "pv": []}
        lines = self.go(sfen, go, moves)
        for w in lines[:-1]:
            if len(w) > 2 and w[0] == "info" and "score" in w and "pv" in w and (
                    "multipv" not in w or w[w.index("multipv") + 1] == "1"):
                kind, value = w[w.index("score") + 1], w[w.index("score") + 2]
                out = {kind: int(value), "pv": w[w.index("pv") + 1:w.index("pv") + 65]}
        best = lines[-1][1] if len(lines[-1]) > 1 else ""
        if not out["pv"] and best:
            out["pv"] = [best]
        return out

    def mate_search(self, sfen, go):
        """The engine's mate search (USI `go mate`): {"mate": plies, "pv": line}, or {"nomate": 1},
        {"timeout": 1}."""
        w = self.go(sfen, go, until="checkmate")[-1]
        if w[1] in ("nomate", "timeout", "notimplemented"):
            return {w[1]: 1}
        return {"mate": len(w) - 1, "pv": w[1:]}

    def legal_moves(self, sfen, moves=""):
        """The legal moves (USI) by the engine's move generator (fairy-stockfish's `go perft 1`)."""
        self.send("position sfen " + sfen + (" moves " + moves if moves else ""))
        self.send("go perft 1")
        lines = self.wait("Nodes")
        return [w[0].rstrip(":") for w in lines[:-1] if len(w) == 2 and w[0].endswith(":")]

    def best_move(self, moves, go):
        """The engine's move (USI, or "resign" / "win") after the USI moves from the start position."""
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.send(go)
        last = self.wait("bestmove")[-1]
        return last[1] if len(last) > 1 else "resign"

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()


def gps():
    # gpsusi keeps its options between runs in a file every run shares: each one it keeps is named.
    # Its book answers only from the start position's moves, never a position given as SFEN.
    return Usi(["/usr/games/gpsusi"], [("Thread", "1"), ("BookDepth", "30"), ("LimitDepth", "10"),
                                       ("MultiPVWidth", "0")])
