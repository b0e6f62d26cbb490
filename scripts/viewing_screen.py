"""What makes a shipped game one a student can learn from, apart from the engines' verdicts (scripts/judge-texts
games runs those): the viewers' games (data/viewing) and the master dojo's (data/training/meijindojo_itte.txt) by
set, openings repeated within a set, early bishop drops, shuffling stretches and the colours' shares of wins."""
import os

from viewing_board import Board, usi_to_csa

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SETS = ("tournament", "league", "famous", "dojo")
SHARED_OPENING = 16  # plies two games of a set may not share
BISHOP_DROP_PLIES = 20  # a bishop dropped this early makes a bishop-drop race
SHUFFLE_PLIES = 12  # quiet plies, a third of them taking a piece back, make a shuffle
BALANCE = 0.4  # the fewer wins of a colour in a set, as a share of its decisive games, below which it fails


def viewer_games(root=ROOT):
    """[{key, set, moves (CSA), result ('先手' / '後手' winner or '千日手'), resigned}] of records.txt's games."""
    out, seen = [], set()
    for line in open(os.path.join(root, "data", "viewing", "records.txt"), encoding="utf-8"):
        f = line.rstrip("\n").split("\t")
        if len(f) != 5 or line.startswith("#") or f[1] in seen:
            continue
        seen.add(f[1])
        kind = "tournament" if f[0].startswith("kumoya/") else "famous" if "/meikyoku/" in f[0] else "league"
        lines = open(os.path.join(root, "data", "viewing", "games", f[1] + ".csa"), encoding="utf-8").read().split()
        moves = [m for m in lines if len(m) == 7 and m[0] in "+-" and m[1:5].isdigit()]
        out.append({"key": f[1], "set": kind, "moves": moves, "result": f[4], "resigned": "%TORYO" in lines})
    return sorted(out, key=lambda g: (SETS.index(g["set"]), g["key"]))


def dojo_games(root=ROOT):
    """The master dojo's games, one a term, as viewer_games gives them (each ends in a resignation)."""
    out = []
    for line in open(os.path.join(root, "data", "training", "meijindojo_itte.txt"), encoding="utf-8"):
        f = line.rstrip("\n").split("\t")
        if line.startswith("#") or len(f) < 4:
            continue
        board, moves = Board(), []
        for usi in f[3].split():
            moves.append(usi_to_csa(usi, board))
            board.play(moves[-1])
        out.append({"key": "dojo " + f[0], "set": "dojo", "moves": moves,
                    "result": "先手" if len(moves) % 2 else "後手", "resigned": True})
    return out


def all_games(root=ROOT):
    return viewer_games(root) + dojo_games(root)


def shared_openings(games):
    """{key: (plies, other key)} of each game's longest opening shared with another game of its set."""
    out = {}
    for a in games:
        for b in games:
            if a is b or a["set"] != b["set"]:
                continue
            n = 0
            while n < min(len(a["moves"]), len(b["moves"])) and a["moves"][n] == b["moves"][n]:
                n += 1
            if n > out.get(a["key"], (-1, ""))[0]:
                out[a["key"]] = (n, b["key"])
    return out


def bishop_drop(moves):
    """The ply of the first bishop drop within the first BISHOP_DROP_PLIES, or None."""
    for ply, m in enumerate(moves[:BISHOP_DROP_PLIES], 1):
        if m[1:3] == "00" and m[5:] == "KA":
            return ply
    return None


def shuffles(moves):
    """(first ply, plies) of each stretch of SHUFFLE_PLIES or more quiet plies (no capture, pawn move, drop or
    promotion) in which a third of the moves or more take a piece back to a square it (or one of its kind) left
    in the stretch."""
    board, found, start, back, left = Board(), [], None, 0, set()
    for ply, m in enumerate(moves + [None], 1):
        quiet = False
        if m:
            frm, to = m[1:3], m[3:5]
            before = board.sq.get((int(m[1]), int(m[2])))
            quiet = (frm != "00" and (int(m[3]), int(m[4])) not in board.sq and m[5:] != "FU" and before
                     and before[1] == m[5:])
        if quiet:
            if start is None:
                start, back, left = ply, 0, set()
            back += (m[0], to, m[5:]) in left
            left.add((m[0], frm, m[5:]))
        else:
            if start is not None and ply - start >= SHUFFLE_PLIES and back * 3 >= ply - start:
                found.append((start, ply - start))
            start = None
        if m:
            board.play(m)
    return found


def colour_shares(games):
    """{set: (first player's wins, second player's wins)} of the decisive games."""
    out = {s: [0, 0] for s in SETS}
    for g in games:
        if g["result"] in ("先手", "後手"):
            out[g["set"]][g["result"] == "後手"] += 1
    return {s: tuple(v) for s, v in out.items()}


def unbalanced(wins):
    total = sum(wins)
    return total > 0 and min(wins) < BALANCE * total


def positions(moves):
    """The SFEN of the start and after each move."""
    board, out = Board(), []
    out.append(board.sfen())
    for m in moves:
        board.play(m)
        out.append(board.sfen())
    return out
