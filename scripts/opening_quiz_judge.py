"""The two outside engines' verdicts for the opening quiz (scripts/make-opening-quiz): fairy-stockfish (Threads=1,
MultiPV, a node budget) and gpsusi (Thread=1, BookDepth=0, a byoyomi), each position searched once and the verdict
kept in a cache file so that a rerun only searches what is new. Up to --jobs engines run at once, under nice."""
import importlib.machinery
import json
import os
import threading

# The USI process of scripts/judge-texts (started under nice, its options set).
Usi = importlib.machinery.SourceFileLoader(
    "judge_texts", os.path.join(os.path.dirname(os.path.abspath(__file__)), "judge-texts")).load_module().Usi

MATE = 30000


def search(engine, moves, go):
    """The lines (split into words) of one search from the start position after the moves, to its bestmove."""
    engine.send("usinewgame")
    engine.send("position startpos" + (" moves " + moves if moves else ""))
    engine.send(go)
    return engine.wait("bestmove")


def score(w):
    kind, value = w[w.index("score") + 1], w[w.index("score") + 2]
    v = int(value) if kind == "cp" else (-MATE if value.startswith("-") else MATE)
    return max(-MATE, min(MATE, v))


def fairy_lines(lines):
    """{"best": move, "lines": [[value, first move, the line's first moves], ...]} from the deepest depth whose every line is exact (a node
    budget can stop the last depth half way, its lines then bounds)."""
    depths = {}
    for w in lines[:-1]:
        if not w or w[0] != "info" or "score" not in w or "pv" not in w or "depth" not in w:
            continue
        if "lowerbound" in w or "upperbound" in w:
            continue
        d = int(w[w.index("depth") + 1])
        k = int(w[w.index("multipv") + 1]) if "multipv" in w else 1
        depths.setdefault(d, {})[k] = [score(w), w[w.index("pv") + 1], w[w.index("pv") + 1:w.index("pv") + 5]]
    best = lines[-1][1] if len(lines[-1]) > 1 else ""
    most = max((len(v) for v in depths.values()), default=0)
    full = [d for d, v in depths.items() if len(v) == most]
    if not full:
        return {"best": best, "lines": []}
    got = depths[max(full)]
    return {"best": best, "depth": max(full), "lines": [got[k] for k in sorted(got)]}


def gps_line(lines):
    """{"best": move, "value": value of the best move}: gpsusi reports each root move it looks at, so the value is
    the last one reported for the move it plays."""
    best = lines[-1][1] if len(lines[-1]) > 1 else ""
    value = None
    for w in lines[:-1]:
        if w and w[0] == "info" and "score" in w and "pv" in w and w[w.index("pv") + 1] == best:
            value = score(w)
    return {"best": best, "value": value}


class Judge:
    """fairy(moves, multipv) and gps(moves): cached verdicts; run(queries) fills the cache in parallel."""

    def __init__(self, path, fairy_nodes, gps_ms, jobs, searching=True):
        self.path = path
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        self.searching = searching
        self.fairy_nodes = fairy_nodes
        self.gps_ms = gps_ms
        self.jobs = jobs
        self.cache = json.load(open(path)) if os.path.exists(path) else {}
        self.lock = threading.Lock()

    def key(self, engine, moves, multipv=1, nodes=None):
        if engine == "fairy":
            return "fairy nodes %d multipv %d|%s" % (nodes or self.fairy_nodes, multipv, moves)
        return "gps byoyomi %d|%s" % (self.gps_ms, moves)

    def get(self, engine, moves, multipv=1, nodes=None):
        return self.cache.get(self.key(engine, moves, multipv, nodes))

    def save(self):
        with open(self.path + ".tmp", "w") as f:
            json.dump(self.cache, f, ensure_ascii=False, indent=0)
        os.replace(self.path + ".tmp", self.path)

    def run(self, engine, queries, multipv=1, progress=None, nodes=None):
        """Searches every (moves) of queries not yet in the cache; fairy-stockfish with `nodes` in place of its
        budget (a quick first look)."""
        todo = [q for q in dict.fromkeys(queries) if self.key(engine, q, multipv, nodes) not in self.cache]
        if not todo or not self.searching:
            return
        parts = [todo[j::self.jobs] for j in range(self.jobs)]
        done = [0]

        def work(part):
            if engine == "fairy":
                e = Usi(["/usr/games/fairy-stockfish"], [("UCI_Variant", "shogi"), ("Threads", "1"), ("Hash", "64"),
                                                         ("MultiPV", str(multipv))])
                go, parse = "go nodes %d" % (nodes or self.fairy_nodes), fairy_lines
            else:
                e = Usi(["/usr/games/gpsusi"], [("Thread", "1"), ("BookDepth", "0"), ("LimitDepth", "10"),
                                                 ("MultiPVWidth", "0")])
                go, parse = "go btime 0 wtime 0 byoyomi %d" % self.gps_ms, gps_line
            try:
                for q in part:
                    verdict = parse(search(e, q, go))
                    with self.lock:
                        self.cache[self.key(engine, q, multipv, nodes)] = verdict
                        done[0] += 1
                        if done[0] % 20 == 0:
                            self.save()
                            if progress:
                                progress("%s: %d of %d" % (engine, done[0], len(todo)))
            finally:
                e.close()

        threads = [threading.Thread(target=work, args=(p,)) for p in parts if p]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.save()
