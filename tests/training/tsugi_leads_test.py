#!/usr/bin/env python3
"""The battle's second move and reply as scripts/check-tsugi-leads names them: a bishop, rook or pawn that may
promote and does not is named promoted; every other move stands as the engine gave it.

  tsugi_leads_test.py SOURCE_DIR"""
import importlib.machinery
import os
import sys

leads = importlib.machinery.SourceFileLoader(
    'check_tsugi_leads', os.path.join(sys.argv[1], 'scripts', 'check-tsugi-leads')).load_module()

# Bare boards: the first player's silver on 6三, pawn on 5四, bishop on 9九 and rook on 1九; the second
# player's rook on 1一, pawn on 9六 and a pawn in hand.
BARE = '4k3r/9/3S5/4P4/9/p8/9/9/B3K3R b p 1'
# The second player's bishop on 4四 looks into the first player's camp.
BISHOP = 'ln1gkgs1l/1Bs4r1/ppppppnpp/5bp2/9/2P1P1P2/PP1P1P1PP/3G1S1R1/LNS1KG1NL b - 1'
failures = []
for what, sfen, before, move, wanted in [
        ('a pawn into the camp', BARE, [], '5d5c', '5d5c+'),
        ('a silver may stay unpromoted', BARE, [], '6c6b', None),
        ('a rook into the camp', BARE, [], '1i1b', '1i1b+'),
        ('a rook already promoting', BARE, [], '1i1b+', None),
        ('a bishop along the long diagonal into the camp', BARE, [], '9i3c', '9i3c+'),
        ('a bishop short of the camp', BARE, [], '9i6f', None),
        ('a drop', BARE, [], 'P*3c', None),
        ('the second player\'s pawn into the first player\'s camp', BARE, ['6c6b'], '9f9g', '9f9g+'),
        ('the second player\'s rook out of its own camp', BARE, ['6c6b'], '1a1d', None),
        ('the reply of the second player, its bishop into the first player\'s camp', BISHOP, ['6h7g'], '4d7g',
         '4d7g+'),
        ('a pawn that moved in the moves before', BARE, ['6c6b', '9f9g', '5d5c+'], '9g9h', '9g9h+'),
        ('a piece dropped in the moves before', BARE, ['6c6b', 'P*5f', '1i1h'], '5f5g', '5f5g+')]:
    got = leads.promotion_of(sfen, before, move)
    if got != wanted:
        failures.append('%s: %s gives %r, wanted %r' % (what, move, got, wanted))
for f in failures:
    print(f)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
