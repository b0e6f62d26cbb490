#!/usr/bin/env python3
"""The board-only checks of the shipped games' screen (scripts/viewing_screen.py) on small made-up games.

  viewing_screen_test.py SOURCE_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[1], 'scripts'))
import viewing_screen as vs  # noqa: E402

failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append('%s: %r, wanted %r' % (what, got, wanted))


OPEN = ['+7776FU', '-3334FU', '+2726FU', '-8384FU']
# Rooks back and forth: 16 quiet plies, every one after the first four taking a rook back.
ROOKS = ['+2838HI', '-8272HI', '+3828HI', '-7282HI'] * 4
# Kings and golds walking to their castles: quiet too, but nothing goes back.
CASTLES = ['+5968OU', '-5142OU', '+6878OU', '-4232OU', '+7968GI', '-7162GI', '+4958KI', '-6152KI',
           '+6979KI', '-3142GI', '+3948GI', '-4131KI']
for name, moves, wanted in [
        ('a rook shuffle', OPEN + ROOKS, [(5, 16)]),
        ('a shuffle cut by a pawn move', OPEN + ROOKS[:8] + ['+9796FU'] + ROOKS[:7], []),
        ('castling', OPEN + CASTLES, []),
        ('a shuffle after castling', OPEN + CASTLES + ROOKS[:12], [(5, 24)])]:
    check(name, vs.shuffles(moves), wanted)

for name, moves, wanted in [
        ('bishops exchanged and one dropped', ['+7776FU', '-3334FU', '+8822UM', '-3122GI', '+0045KA'], 5),
        ('no drop', OPEN, None),
        ('a drop after ply 20', OPEN + CASTLES + ROOKS[:4] + ['+0055KA'], None)]:
    check(name, vs.bishop_drop(moves), wanted)

games = [{'key': 'a', 'set': 'league', 'moves': OPEN + ['+2625FU']},
         {'key': 'b', 'set': 'league', 'moves': OPEN + ['+6978KI']},
         {'key': 'c', 'set': 'famous', 'moves': OPEN + ['+2625FU']}]
check('openings shared within a set only', vs.shared_openings(games), {'a': (4, 'b'), 'b': (4, 'a')})
for wins, wanted in [((12, 4), True), ((9, 7), False), ((0, 0), False)]:
    check('unbalanced %r' % (wins,), vs.unbalanced(wins), wanted)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
