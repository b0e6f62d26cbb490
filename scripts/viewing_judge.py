"""The judging of a viewed game's turning points (scripts/make-viewing-games): the candidate windows come from
the game's own values; each window's positions are searched again by our analysis (the analyse tool, every
position alike) and by gpsusi, and a move's stated swing is our analysis' change over it, kept only where
gpsusi's change goes the same way."""
import json
import os
import re
import subprocess
import tempfile

from usi_engine import Usi
from viewing_board import Board, csa_position, usi_to_csa

OUR_MS = 1000       # our analysis' think time per position
GPS_BYOYOMI = 1000  # gpsusi's per position (it stops at LimitDepth first where it can)
# Every option gpsusi keeps between runs (in a file all runs share) is named; no book in a judge.
GPS_OPTIONS = [('Thread', '1'), ('LimitDepth', '8'), ('BookDepth', '0'), ('MultiPVWidth', '0')]
MATE = 30000


def game_values(kif_path):
    """The in-game values (first player's view) after each ply that a game evaluation line ('**評価値 N', in older
    records '*<fight>N') follows; {} for none."""
    text = open(kif_path, 'rb').read().decode('cp932', errors='replace')
    values, ply = {}, 0
    for line in text.splitlines():
        m = re.match(r'\s*(\d+) ', line)
        if m and not line.startswith('*'):
            ply = int(m.group(1))
            continue
        f = re.match(r'\*(?:<fight>|\*評価値 )(-?\d+)', line)
        if f and ply:
            values[ply] = int(f.group(1))
    return values


def candidate_windows(values, count, length):
    """Starts (1-based plies) of two-move windows where the game's own value swings most, at least 150, the
    position not yet decided; apart by 6 plies."""
    plies = sorted(values)
    swings = []
    for a, b in zip(plies, plies[1:]):
        if b - a > 2 or a < 12 or b > length:
            continue
        va, vb = [max(-3000, min(3000, values[p])) for p in (a, b)]
        if abs(va) < 1500 and abs(vb - va) >= 150:
            swings.append((abs(vb - va), a + 1 if b - a == 2 else a))
    chosen = []
    for _, start in sorted(swings, reverse=True):
        if all(abs(start - c) >= 6 for c in chosen):
            chosen.append(start)
        if len(chosen) == count:
            break
    return sorted(chosen)


class Gps(Usi):
    """One gpsusi process for a worker's judgements."""

    def __init__(self):
        super().__init__(['/usr/games/gpsusi'], GPS_OPTIONS)

    def judge(self, sfen):
        """(value for the side to move, best move USI) of a position."""
        self.send('usinewgame')
        self.send('position sfen ' + sfen)
        self.send('go btime 0 wtime 0 byoyomi %d' % GPS_BYOYOMI)
        score = 0
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError('gpsusi ended')
            w = line.split()
            if w and w[0] == 'info' and 'score' in w:
                i = w.index('score')
                if w[i + 1] == 'cp':
                    score = int(w[i + 2])
                elif w[i + 1] == 'mate':
                    n = w[i + 2]
                    score = -MATE if n.startswith('-') else MATE
            if w and w[0] == 'bestmove':
                # Its resign follows a short search as often as a lost position: the last score stands.
                return score, w[1]


def our_analysis(analyse, windows):
    """Our analysis of each window (a board and its moves): per window the values of the position and after
    each move (first player's view) and the best line of the position before each move, from one run of the
    analyse tool."""
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for k, (board, moves) in enumerate(windows):
            paths.append(os.path.join(work, 'w%d.csa' % k))
            with open(paths[-1], 'w', encoding='cp932') as w:
                w.write('V2.2\n' + csa_position(board) + '\n'.join(moves) + '\n')
        subprocess.run(['nice', '-n', '19', analyse, '--kiryoku', '16', '--time', str(OUR_MS), '--threads', '1',
                        '--out', work] + paths, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        out = []
        for path in paths:
            text = open(path[:-4] + '.analysed.csa', 'rb').read().decode('cp932')
            values, lines = [], []
            for line in text.splitlines():
                a = re.match(r"'<analyze>(-?\d+) ?(.*)</analyze>", line)
                if a:
                    values.append(int(a.group(1)))
                    if len(values) > 1:
                        lines.append([w for w in a.group(2).split(' ') if w])
            out.append((values, lines))
    return out


def game_windows(csa_moves, kif_path, count=4):
    """The candidate windows of a game: (start ply, the board before it, its two moves)."""
    windows = []
    for start in candidate_windows(game_values(kif_path), count, len(csa_moves)):
        board = Board()
        for m in csa_moves[:start - 1]:
            board.play(m)
        windows.append((start, board, csa_moves[start - 1:start + 1]))
    return windows


def judge_windows(windows, analysed, gps):
    """The judged moves of a game's windows: each move with our analysis' values before and after it (first
    player's view) and our line before it (KIF texts, the best move first), and gpsusi's values before and after
    (first player's view) with its best move (CSA)."""
    judged = []
    for (start, board, window), (ours, lines) in zip(windows, analysed):
        b = board.copy()
        positions = [b.copy()]
        for m in window:
            b.play(m)
            positions.append(b.copy())
        theirs, bests = [], []
        for p in positions:
            v, best = gps.judge(p.sfen())
            v = max(-MATE, min(MATE, v))
            theirs.append(v if p.turn == '+' else -v)
            bests.append(usi_to_csa(best, p) if best not in ('resign', 'win') and len(best) >= 4 else '')
        for k in range(len(window)):
            if k + 1 >= len(ours):
                break
            judged.append({'ply': start + k, 'ours': [ours[k], ours[k + 1]], 'line': lines[k] if k < len(lines) else [],
                           'gps': [theirs[k], theirs[k + 1]], 'gps_best': bests[k]})
    return judged


def judge_batch(cache, games, analyse, gps):
    """Judges the games (key, CSA moves, KIF path) not yet in the cache: one run of our analysis for all their
    windows (its start-up is the dear part on a loaded machine), then gpsusi position by position."""
    todo = [(key, moves, kif) for key, moves, kif in games if not os.path.exists(os.path.join(cache, key + '.json'))]
    per_game = [game_windows(moves, kif) for _, moves, kif in todo]
    flat = [(b, w) for windows in per_game for _, b, w in windows]
    analysed = our_analysis(analyse, flat) if flat else []
    at = 0
    for (key, _, _), windows in zip(todo, per_game):
        judged = judge_windows(windows, analysed[at:at + len(windows)], gps)
        at += len(windows)
        path = os.path.join(cache, key + '.json')
        json.dump(judged, open(path + '.tmp', 'w'))
        os.replace(path + '.tmp', path)
    return [key for key, _, _ in todo]
