#!/usr/bin/env python3
"""The shipped games' screen on small made-up games: the board-only checks (scripts/viewing_screen.py) and the
blunders found from kept engine verdicts (scripts/judge-texts games).

  viewing_screen_test.py SOURCE_DIR"""
import importlib.machinery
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

# The engines' part (scripts/judge-texts games) on kept verdicts: (value for the side to move, best move).
judge = importlib.machinery.SourceFileLoader('judge_texts', os.path.join(sys.argv[1], 'scripts', 'judge-texts')).load_module()
sfens = vs.positions(OPEN[:1])  # the start and after ▲７六歩
for name, scan, full, wanted in [
        ('a blunder the engines play themselves is one all the same',
         [(100, '7g7f'), (400, '')], {'fairy': [(100, '7g7f'), (500, '')], 'gps': [(50, '7g7f'), (450, '')]},
         [(1, 600, 500)]),
        ('one engine alone sees the loss', [(100, ''), (400, '')], {'fairy': [(100, ''), (500, '')],
                                                                     'gps': [(50, ''), (300, '')]}, []),
        ('the game already decided before the move', [(2000, ''), (900, '')],
         {'fairy': [(2000, ''), (500, '')], 'gps': [(2000, ''), (500, '')]}, [])]:
    known = {judge.SCAN[0] + '|' + x: list(v) for x, v in zip(sfens, scan)}
    for engine, values in full.items():
        known.update({judge.FULL[engine][0] + '|' + x: list(v) for x, v in zip(sfens, values)})
    g = {'sfens': sfens, 'candidates': judge.candidates(known, sfens)}
    check(name, judge.blunders(known, g), wanted)

# A master-dojo mark (ply, other move, our values after the answer and after it) against the outside engines'
# values after each (the mover's view).
for name, mark, answer, other, wanted in [
        ('values both engines stand behind', (10, '7g7f', 100, -50), {'fairy': 120, 'gps': 80},
         {'fairy': -40, 'gps': -90}, (10, '7g7f', 100, -50)),
        ('our values far from theirs go, the other move stays', (10, '7g7f', -926, -1200),
         {'fairy': -380, 'gps': -474}, {'fairy': -600, 'gps': -700}, (10, '7g7f', None, None)),
        ('both values near theirs, the gap not of one engine\'s order: the second value goes', (10, '7g7f', 300, 0),
         {'fairy': 300, 'gps': 250}, {'fairy': 150, 'gps': 200}, (10, '7g7f', 300, None)),
        ('one engine prefers the other move: it goes', (10, '7g7f', 100, 0), {'fairy': 100, 'gps': 100},
         {'fairy': 50, 'gps': 150}, (10, '', 100, None)),
        ('both prefer the other move: the mark goes', (10, '7g7f', 100, 0), {'fairy': 100, 'gps': 100},
         {'fairy': 300, 'gps': 150}, None)]:
    check(name, judge.mark_verdict(mark, answer, other), wanted)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
