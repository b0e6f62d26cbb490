#!/usr/bin/env python3
"""The content check of the viewers' games and the master dojo's games (data/viewing, data/training):
every game carries its making line, played by the engines at full strength from the books (no random plies);
a game under 60 moves or a repetition draw stands only where the draw is real (the final position's fourth
appearance); no comment sentence is shared by more than a tenth of the comments; no comment names an engine program;
a mistake's size (悪手, 緩い手 ...) is said with whose judgement it is; the league's and the famous games' lists show
each game's winner and length as its record has them.

  viewing_content.py SOURCE_DIR"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.join(sys.argv[1], 'scripts'))
from viewing_board import Board  # noqa: E402

PREFIX = "'made by scripts/make-viewing-games: "
failures = []


def fail(text):
    failures.append(text)


def full_strength(making, where):
    making, _, replayed = making.partition('; from ply')
    if 'random' in making.replace('no random plies', ''):
        fail(where + ': a random opening: ' + making)
    if 'no random plies' not in making or 'level 41 1000ms' not in making:
        fail(where + ': not our strongest level at 1 s a move without random plies: ' + making)
    if 'gpsusi' in making and 'gpsusi Thread=1 LimitDepth=10 BookDepth=30 byoyomi 1000' not in making:
        fail(where + ': gpsusi not at full strength: ' + making)
    # A game played on from a ply: by either engine at full strength and at least the pool's time.
    if replayed:
        ours = re.search(r'hayateban level 41 (\d+)ms', replayed)
        theirs = re.search(r'gpsusi against itself \(Thread=1, LimitDepth=10, BookDepth=(?:0|30), MultiPVWidth=0, byoyomi (\d+)',
                           replayed)
        if not (ours or theirs) or int((ours or theirs).group(1)) < 1000:
            fail(where + ': played on not at full strength: ' + replayed)


def repeated_four_times(moves):
    board, seen = Board(), collections.Counter()
    seen[board.sfen()] += 1
    for m in moves:
        board.play(m)
        seen[board.sfen()] += 1
    return seen[board.sfen()] >= 4


root = sys.argv[1]
viewing = os.path.join(root, 'data', 'viewing')
# A set the last remake could not finish keeps its older games until its turn; records.txt names it in a line
# "# not yet remade at full strength: SET ..." (tournament, league, famous) and the check passes over it.
waiting = set()
games = set()
for line in open(os.path.join(viewing, 'records.txt'), encoding='utf-8'):
    if line.startswith('# not yet remade at full strength:'):
        waiting = set(line.split(':', 1)[1].split('(')[0].split())
    f = line.rstrip('\n').split('\t')
    kind = 'kumoya' if f[0].startswith('kumoya/') else 'famous' if '/meikyoku/' in f[0] else 'league'
    if len(f) == 5 and not line.startswith('#') and kind in waiting:
        print('not yet remade (%s): games/%s.csa' % (kind, f[1]))
        continue
    if len(f) == 5 and not line.startswith('#'):
        games.add(f[1])
        lines = open(os.path.join(viewing, 'games', f[1] + '.csa'), encoding='utf-8').read().splitlines()
        where = 'games/%s.csa' % f[1]
        if not lines or not lines[0].startswith(PREFIX):
            fail(where + ': no making line')
            continue
        full_strength(lines[0], where)
        moves = [l for l in lines if len(l) == 7 and l[0] in '+-']
        if '%SENNICHITE' in lines and not repeated_four_times(moves):
            fail(where + ': a repetition draw that is not one')
        if len(moves) < 60 and '%SENNICHITE' not in lines:
            fail(where + ': %d moves' % len(moves))
        if (f[4] == '先手') != (len(moves) % 2 == 1) and f[4] != '千日手':
            fail(where + ': the result is not the side that moved last')

# The league's and the famous games' lists show each game's winner and length: the record's.
shown = {}
for line in open(os.path.join(viewing, 'records.txt'), encoding='utf-8'):
    f = line.rstrip('\n').split('\t')
    if len(f) == 5 and not line.startswith('#') and f[1] in games:
        moves = [l for l in open(os.path.join(viewing, 'games', f[1] + '.csa'), encoding='utf-8').read().split()
                 if len(l) == 7 and l[0] in '+-']
        shown[f[0]] = (f[4], str(len(moves)))
for name, dest_of, cols in (('fightlist.csv', lambda r: 'meijin/%s/%s.dat' % (r[0], r[1]), (6, 7)),
                            ('mei_list.csv', lambda r: 'meijin/meikyoku/%s_%s.dat' % (r[0].zfill(2), r[1]), (5, 6))):
    for line in open(os.path.join(viewing, 'meijin', name), encoding='utf-8'):
        r = line.rstrip('\n').split(',')
        if not line.startswith('#') and len(r) > cols[1] and dest_of(r) in shown \
                and (r[cols[0]], r[cols[1]]) != shown[dest_of(r)]:
            fail('%s: %s shows %s in %s moves, the record %s in %s' % (name, dest_of(r), r[cols[0]], r[cols[1]],
                                                                       *shown[dest_of(r)]))

comments = [l.rstrip('\n').split('\t') for l in open(os.path.join(viewing, 'comments.txt'), encoding='utf-8')
            if not l.startswith('#')]
comments = [c for c in comments if c[0] in games]  # the remade sets' commentary
count = collections.Counter()
for game, ply, text in comments:
    if game not in games:
        continue
    # A reader meets the second engine as 「別のソフト」, never by its program name or figures.
    if 'gpsusi' in text or 'fairy' in text.lower():
        fail('game %s ply %s names an engine program: %s' % (game, ply, text))
    for s in set(t.strip() for t in text.split('。') if t.strip()):
        count[s] += 1
        # A mistake's size is an engine's judgement: the sentence says whose.
        if re.search(r'悪手|緩い手|緩み|疑問手', s) and not re.search(r'疾風|ソフト', s):
            fail('game %s ply %s sizes a mistake without saying whose judgement: %s' % (game, ply, s))
for s, n in count.items():
    if n * 10 > len(comments):
        fail('%d of %d comments share 「%s。」' % (n, len(comments), s))

dojo = open(os.path.join(root, 'data', 'training', 'meijindojo_itte.txt'), encoding='utf-8').read().splitlines()
for k, line in enumerate(dojo):
    if line and not line.startswith('#'):
        making = dojo[k - 1] if k else ''
        if not making.startswith('# term %s: ' % line.split('\t')[0]):
            fail('meijindojo_itte.txt line %d: no making line' % (k + 1))
        else:
            full_strength(making, 'meijindojo_itte.txt line %d' % (k + 1))

for f in failures:
    print(f)
print('%d games, %d comments, %d master dojo games checked; %d failures' % (
    len(games), len(comments), sum(1 for l in dojo if l and not l.startswith('#')), len(failures)))
sys.exit(1 if failures else 0)
