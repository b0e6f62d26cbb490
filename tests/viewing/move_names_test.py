#!/usr/bin/env python3
"""No shipped text names a move two pieces of its kind could make without the word that tells them apart: the
viewers' commentary (the moves played at a comment's ply and the next, named by `kifu --names`) and the opening
quiz (every move of the side to move its texts name, from the question's board). Also the naming rule itself on a table.

  move_names_test.py SOURCE_DIR   (HAYATEBAN_KIFU: the kifu tool)"""
import os
import re
import sys

sys.path.insert(0, os.path.join(sys.argv[1], 'scripts'))
import move_naming  # noqa: E402
from text_claims import MOVE  # noqa: E402
from viewing_board import Board, move_names  # noqa: E402

failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append('%s: %r, wanted %r' % (what, got, wanted))


# The rule on a table: a bare name where a qualified one is due is found and mended; other moves are left.
for what, text, names, wanted in [
        ('gold named bare', '△４二金と指した。', ['△４二金右'], '△４二金右と指した。'),
        ('already qualified', '△４二金右と指した。', ['△４二金右'], '△４二金右と指した。'),
        ('a promoting silver', '▲５三銀成と成り込んだ。', ['▲５三銀左成'], '▲５三銀左成と成り込んだ。'),
        ('a drop of the same kind is another move', '▲５八金打と打った。', ['▲５八金右'], '▲５八金打と打った。'),
        ('a name needing no word', '▲７六歩と指した。', ['▲７六歩'], '▲７六歩と指した。'),
        ('a recapture', '△同銀と取り返した。', ['△同銀右'], '△同銀右と取り返した。')]:
    check(what, move_naming.qualify(text, names), wanted)

# The names themselves come from the records' notation.
check('two golds reach 5八', move_names('4k4/9/9/9/9/9/9/9/3GKG3 b - 1', ['6i5h']), ['▲５八金左'])
check('a recapture', move_names('lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 1',
                                ['8h2b+', '3a2b']), ['▲２二角成', '△同銀'])

root = sys.argv[1]
# The commentary.
rows = [l.split('\t') for l in open(os.path.join(root, 'data', 'viewing', 'comments.txt'), encoding='utf-8')
        .read().splitlines() if not l.startswith('#')]
sys.argv = sys.argv[:1]
import importlib.machinery  # noqa: E402
import importlib.util  # noqa: E402
loader = importlib.machinery.SourceFileLoader('mend_texts', os.path.join(root, 'scripts', 'mend-texts'))
spec = importlib.util.spec_from_loader('mend_texts', loader)
mend = importlib.util.module_from_spec(spec)
loader.exec_module(mend)
played = mend.played_names()
for game, ply, text in (r for r in rows if len(r) == 3):
    for short, name in move_naming.unqualified(text, played[(game, int(ply))]):
        failures.append('comment game %s ply %s: %s where %s is meant' % (game, ply, short, name))

# The opening quiz: the answer (the last move of the row) named in its explanation, and every move of the side to
# move that the question's texts name (the other right moves, the moves refuted), judged on the question's board; no
# text names an outside program.
from viewing_board import NAME  # noqa: E402
OUTSIDE = re.compile('fairy|stockfish|gps|yaneura|komoring', re.I)


def unqualified_on(board, said):
    """Whether the named move (▲５八金, no 同) is one two pieces of its kind on the board could make, bare."""
    to = ('１２３４５６７８９'.index(said[1]) + 1, '一二三四五六七八九'.index(said[2]) + 1)
    kind = said[3:]
    rest = re.sub('(不成|成|打)$', '', re.sub('^(成香|成桂|成銀|.)', '', kind))
    piece = re.match('成香|成桂|成銀|.', kind).group(0)
    kinds = [k for k, v in NAME.items() if v == piece or (piece == '龍' and k == 'RY')]
    reach = [s for s, (side, k) in board.sq.items() if side == board.turn and k in kinds and to in board.attacks(s)]
    return len(reach) >= 2 and not rest and not said.endswith('打')


quiz = 0
for line in open(os.path.join(root, 'data', 'training', 'josekitsugi.txt'), encoding='utf-8'):
    f = line.rstrip('\n').split('\t')
    if line.startswith('#') or len(f) < 4:
        continue
    quiz += 1
    moves = f[1].split()
    board = Board()
    for usi in moves[:-1]:
        board.play_usi(usi)
    texts = [f[3]] + f[5::2]
    answer = move_names(board.sfen(), moves[-1:])
    for short, name in move_naming.unqualified(f[3], answer):
        failures.append('quiz %s: %s where %s is meant' % (f[0], short, name))
    mark = '▲' if board.turn == '+' else '△'
    for text in texts:
        for said in re.findall(MOVE, text):
            if said.startswith(mark) and said[1] != '同' and unqualified_on(board, said):
                failures.append('quiz %s: %s where two pieces reach the square' % (f[0], said))
    for text in [f[2]] + texts:
        if OUTSIDE.search(text):
            failures.append('quiz %s names an outside program: %s' % (f[0], text))

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok: %d comments, %d quiz problems named without a missing qualifier' % (len(rows), quiz))
