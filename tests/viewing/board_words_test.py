#!/usr/bin/env python3
"""What the commentary says from the board alone (scripts/viewing_board.py, scripts/viewing_write.py): a castle
named only where all its pieces stand, for either side, and the fight's first move the contact that began it.

  board_words_test.py SOURCE_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[1], 'scripts'))
from viewing_board import Board, castle, usi_to_csa  # noqa: E402
from viewing_write import Replay, first_fight  # noqa: E402

failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append('%s: %r, wanted %r' % (what, got, wanted))


def board_with(side, pieces):
    """A board holding the side's pieces [(kind, file, rank)] given from the first player's side (turned for the
    second) and the other king."""
    b = Board.from_sfen('9/9/9/9/9/9/9/9/9 b - 1')
    other = '-' if side == '+' else '+'
    b.sq[(5, 1) if side == '+' else (5, 9)] = (other, 'OU')
    for kind, f, r in pieces:
        b.sq[(f, r) if side == '+' else (10 - f, 10 - r)] = (side, kind)
    return b


MINO = [('OU', 2, 8), ('GI', 3, 8), ('KI', 4, 9), ('KI', 5, 8)]
YAGURA = [('OU', 8, 8), ('GI', 7, 7), ('KI', 7, 8), ('KI', 6, 7)]
# (what, pieces, castle): each castle standing, one piece short and the king one square off.
CASES = [
    ('美濃 standing', MINO, '美濃囲い'),
    ('美濃 with the king on 3九', [('OU', 3, 9)] + MINO[1:], None),
    ('美濃 without the 5八 gold', MINO[:3], '片美濃囲い'),
    ('美濃 without its silver', MINO[:1] + MINO[2:], None),
    ('高美濃 standing', MINO[:3] + [('KI', 4, 7)], '高美濃囲い'),
    ('銀冠 standing', [('OU', 2, 8), ('GI', 2, 7), ('KI', 3, 8), ('KI', 4, 7)], '銀冠'),
    ('銀冠 with the king on 1八', [('OU', 1, 8), ('GI', 2, 7), ('KI', 3, 8), ('KI', 4, 7)], None),
    ('矢倉 standing', YAGURA, '矢倉囲い'),
    ('矢倉 with the king on 7九', [('OU', 7, 9)] + YAGURA[1:], None),
    ('矢倉 without the 6七 gold', YAGURA[:3], None),
    ('左美濃 standing', [('OU', 8, 8), ('GI', 7, 8), ('KI', 6, 9), ('KI', 5, 8)], '左美濃'),
    ('左美濃 with the king on 7九', [('OU', 7, 9), ('GI', 7, 8), ('KI', 6, 9), ('KI', 5, 8)], None),
    ('舟囲い standing', [('OU', 7, 8), ('KI', 6, 9), ('KI', 5, 8)], '舟囲い'),
    ('舟囲い with the king on 6八', [('OU', 6, 8), ('KI', 6, 9), ('KI', 5, 8)], None),
    ('舟囲い with the gold still on 4九', [('OU', 7, 8), ('KI', 6, 9), ('KI', 4, 9)], None),
    ('穴熊 standing', [('OU', 9, 9), ('KY', 9, 8), ('GI', 8, 8), ('KI', 7, 8)], '穴熊'),
    ('穴熊 with the lance still on 9九', [('OU', 8, 9), ('KY', 9, 9), ('GI', 8, 8), ('KI', 7, 8)], None),
    ('振り飛車穴熊 standing', [('OU', 1, 9), ('KY', 1, 8), ('GI', 2, 8), ('KI', 3, 9)], '穴熊'),
    ('中住まい standing', [('OU', 5, 8), ('KI', 4, 8), ('KI', 6, 8)], '中住まい'),
    ('中住まい one gold short', [('OU', 5, 8), ('KI', 4, 8), ('KI', 6, 9)], None),
]
for what, pieces, name in CASES:
    for side in '+-':
        check('%s (%s)' % (what, side), castle(board_with(side, pieces), side), name)


def csa_moves(usi_moves):
    board, out = Board(), []
    for usi in usi_moves.split():
        out.append(usi_to_csa(usi, board))
        board.play(out[-1])
    return out


QUIET = '7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 3i3h 7a7b 5i6h 5a4a '
# (what, game, (the comment's ply, its words)): the pawn that first met what the capture takes, else the move the
# capture takes back, else the capture itself.
FIGHTS = [
    ('a pawn pushed into contact, taken at once', QUIET + '2e2d 2c2d',
     (13, '▲２四歩の仕掛けに△同歩と応じ、ここから戦いが始まった。')),
    ('a pawn pushed into contact, its target taken later', QUIET + '2e2d 9c9d 2d2c+',
     (13, '▲２四歩の仕掛けで駒がぶつかり、15手目で戦いが始まった。')),
    ('a capture no contact led to', QUIET + '8h2b+',
     (13, '▲２二角成と角を取って駒がぶつかり、13手目で戦いが始まった。')),
]
for what, moves, wanted in FIGHTS:
    check(what, first_fight(Replay(csa_moves(moves))), wanted)

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok: %d castle cases, %d fights' % (2 * len(CASES), len(FIGHTS)))
