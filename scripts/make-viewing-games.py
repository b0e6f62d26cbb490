#!/usr/bin/env python3
"""The viewers' games and commentary and the master dojo's games from the pool of full-strength engine games
(scripts/make-viewing-pool); see scripts/make-viewing-games.

make-viewing-games.py judge POOL ANALYSE [K N [backward]] judges (as worker K of N; from the end) the turning points of every finished pool game (cached)
make-viewing-games.py write POOL DATA OPENINGS_TOOL [SET ...]
                                              picks the games for each set (the named ones, in that order: kumoya
                                              league famous; all unless named) and writes data/viewing and the
                                              master dojo's game list
"""
import glob
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewing_judge import Gps, game_values, judge_batch  # noqa: E402
from viewing_write import write  # noqa: E402

MIN_MOVES = 60
# An opening a player would play: the game's first 4 plies are the start of a game of the book corpus in which
# gpsusi played both sides from its own book, and each of the next 8 is a move such games play in their first 16
# plies. Our book also holds fairy-stockfish's openings, sound to an engine but odd to a player (▲６八金 or
# ▲４八飛 first), which a viewed game should not show.
OPENING_START, OPENING_PLIES, OPENING_MOVES = 4, 12, 16
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'book', 'corpus.txt')


def book_openings(path=CORPUS):
    """What the corpus games gpsusi played from its book start with: the set of their first OPENING_START plies
    (CSA moves run together) and the set of moves of their first OPENING_MOVES plies."""
    starts, moves = set(), set()
    for line in open(path, encoding='utf-8'):
        f = line.split()
        if len(f) == 3 and f[1] == 'gpsb-gpsb':
            starts.add(f[2][:7 * OPENING_START])
            moves.update(f[2][i:i + 7] for i in range(0, min(len(f[2]), 7 * OPENING_MOVES), 7))
    return starts, moves


def sound_opening(moves, openings):
    starts, book_moves = openings
    return ''.join(moves[:OPENING_START]) in starts and all(
        m in book_moves for m in moves[OPENING_START:OPENING_PLIES])


def real_resignation(kif, result):
    """Whether a resignation ends a lost game: gpsusi resigns after a short search as well, so where the side
    without our values (gpsusi's) resigned, our last value must show the winner at least 1000 ahead."""
    values = game_values(kif)
    if not values:
        return True
    plies = sorted(values)
    ours_first = plies[0] % 2 == 1 and all(p % 2 == 1 for p in plies[:5])
    ours_second = all(p % 2 == 0 for p in plies[:5])
    winner_first = result == '先手'
    if ours_first or ours_second:
        we_won = winner_first == ours_first
        if we_won:
            last = values[plies[-1]]
            return (last if winner_first else -last) >= 1000
    return True


def pool_games(pool):
    """Finished pool games in a fixed order that takes the runs in turn: dicts of key, run, moves, result
    ('先手' / '後手' winner or '千日手'), ending, the KIF path and who played first."""
    by_run = {}
    openings = book_openings()
    # A chunk still playing (.part) lists the games it finished.
    for out in sorted(glob.glob(os.path.join(pool, '*.out')) + glob.glob(os.path.join(pool, '*.part'))):
        chunk = os.path.basename(out)[:-4] if out.endswith('.out') else os.path.basename(out)[:-5]
        run = chunk.rsplit('-', 1)[0]
        for line in open(out, encoding='utf-8', errors='replace'):
            m = re.match(r'(game_(\d+)): (\d+) moves, (\S+)(?: \((\S+)\))?', line)
            if not m:
                continue
            base = os.path.join(pool, chunk, m.group(1))
            if not os.path.exists(base + '.csa'):
                continue
            text = open(base + '.csa', 'rb').read().decode('cp932')
            moves = [l for l in text.splitlines() if len(l) == 7 and l[0] in '+-' and l[1:5].isdigit()]
            if not sound_opening(moves, openings):
                continue
            ending, loser = m.group(4), m.group(5) or ''
            if ending in ('投了', '詰み'):
                result = '後手' if loser.startswith('先手') else '先手'
                if not real_resignation(base + '.kif', result):
                    continue
            elif ending == '千日手':
                result = '千日手'
            else:
                continue
            number = int(m.group(2))
            by_run.setdefault(run, []).append({
                'key': '%s-%04d' % (run, number), 'run': run, 'number': number, 'moves': moves,
                'result': result, 'ending': ending, 'kif': base + '.kif',
                'mate': any(abs(v) >= 30000 for v in game_values(base + '.kif').values())})
    for games in by_run.values():
        games.sort(key=lambda g: g['number'])
    order, seen = [], set()
    for i in range(max((len(g) for g in by_run.values()), default=0)):
        for run in sorted(by_run):
            if i < len(by_run[run]):
                g = by_run[run][i]
                short_real = g['result'] == '千日手' or g['mate']
                if ' '.join(g['moves']) not in seen and (len(g['moves']) >= MIN_MOVES or short_real):
                    seen.add(' '.join(g['moves']))
                    order.append(g)
    return order


def judge(pool, analyse, worker=0, workers=1, backward=False, batch=6):
    cache = os.path.join(pool, 'judged')
    os.makedirs(cache, exist_ok=True)
    games = pool_games(pool)[::-1] if backward else pool_games(pool)
    mine = [(g['key'], g['moves'], g['kif']) for k, g in enumerate(games) if k % workers == worker]
    mine = [g for g in mine if not os.path.exists(os.path.join(cache, g[0] + '.json'))]
    if not mine:
        return
    gps = Gps()
    try:
        for i in range(0, len(mine), batch):
            for key in judge_batch(cache, mine[i:i + batch], analyse, gps):
                print(key, flush=True)
    finally:
        gps.close()


if __name__ == '__main__':
    if sys.argv[1] == 'judge':
        judge(sys.argv[2], sys.argv[3], *[int(a) for a in sys.argv[4:6]], backward=sys.argv[6:] == ['backward'])
    elif sys.argv[1] == 'write':
        write(sys.argv[2], sys.argv[3], sys.argv[4], pool_games(sys.argv[2]), tuple(sys.argv[5:]) or None)
