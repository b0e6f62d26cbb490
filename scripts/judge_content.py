#!/usr/bin/env python3
"""The study content's moves judged by two engines that made none of it: fairy-stockfish (Threads=1, 1 M nodes
a position) and gpsusi (Thread=1, LimitDepth=10, BookDepth=30, MultiPVWidth=0, byoyomi 3000). One engine's
disagreement is a matter of taste or of its blind spots (gpsusi misreads the big handicaps), so an item fails
only when both reject it.

    judge_content.py JOBS MARGIN

JOBS holds scripts/check-openings' lines (kind, name, SFEN before, USI move, SFEN after; no SFEN after: a dojo
start judged for the learner, who is not to move when the name ends in " -"). A move is rejected by an engine
that sees it lose more than MARGIN against its own best move (value before + value after, each from the side to
move; its own best move loses nothing); a dojo start by one that values it below -MARGIN for the learner.
Prints the lines both engines reject, each engine's figures to stderr. Status 2 when an engine cannot be run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from usi_engine import MATE, Usi  # noqa: E402

FAIRY = "/usr/games/fairy-stockfish"
GPS = "/usr/games/gpsusi"
# (command, options, go, a fresh process for each item). fairy-stockfish's search bound by nodes gives the same
# value again only from the same state (its tables keep what earlier searches left), so each item gets a fresh
# one and its verdict does not depend on what else is judged; gpsusi is bound by time and takes seconds to start.
ENGINES = {
    "fairy-stockfish": ([FAIRY], [("UCI_Variant", "shogi"), ("Threads", "1")], "go nodes 1000000", True),
    # gpsusi keeps its options between runs in a file every run shares: each one it keeps is named.
    "gpsusi": ([GPS], [("Thread", "1"), ("LimitDepth", "10"), ("BookDepth", "30"), ("MultiPVWidth", "0")],
               "go btime 0 wtime 0 byoyomi 3000", False),
}


def searched(engine, sfen, go):
    """(value for the side to move or None when the engine gave no score, as for a book move; its best move).
    A mate counts as +-MATE."""
    lines = engine.go(sfen, go)
    v = None
    for w in lines[:-1]:
        if len(w) > 3 and w[0] == "info" and "score" in w and ("multipv" not in w or w[w.index("multipv") + 1] == "1"):
            kind, number = w[w.index("score") + 1], w[w.index("score") + 2]
            v = int(number) if kind == "cp" else (-MATE if number.startswith("-") else MATE)
    return v, lines[-1][1] if len(lines[-1]) > 1 else ""


def judge(engine, go, job, margin):
    """(rejected, figure text) of one job by one engine."""
    kind, name, before, move, after = job
    cache = {}

    def search(sfen):
        if sfen not in cache:
            cache[sfen] = searched(engine, sfen, go)
        return cache[sfen]

    v0, best = search(before)
    if not after:
        if v0 is None:
            return False, "no score"
        v = -v0 if name.endswith(" -") else v0
        return v < -margin, "value %d for the learner" % v
    if best == move:
        return False, "its own move"
    v1 = search(after)[0]
    if v0 is None or v1 is None:
        return False, "no score (best %s)" % best
    loss = v0 + v1
    return loss > margin, "loses %d (best %s)" % (loss, best)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    jobs = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
    margin = int(sys.argv[2])
    verdicts = [[] for _ in jobs]
    for label, (command, options, go, fresh) in ENGINES.items():
        if not os.access(command[0], os.X_OK):
            print("judge_content: %s not found" % command[0], file=sys.stderr)
            return 2
        engine = None
        try:
            for job, verdict in zip(jobs, verdicts):
                if engine is None or fresh:
                    if engine is not None:
                        engine.close()
                    engine = Usi(command, options)
                rejected, text = judge(engine, go, job, margin)
                verdict.append(rejected)
                print("%s: %s %s: %s %s" % (job[0], job[1], job[3], label, text), file=sys.stderr)
        finally:
            if engine is not None:
                engine.close()
    for job, verdict in zip(jobs, verdicts):
        if all(verdict):
            print("\t".join(job))
    return 0


if __name__ == "__main__":
    sys.exit(main())
