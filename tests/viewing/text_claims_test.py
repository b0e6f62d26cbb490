#!/usr/bin/env python3
"""The reading of the shipped texts into claims (scripts/text_claims.py, what scripts/sample-claims judges with
the outside engines): sentences as shipped -> claim kinds, and a mate problem's KIF -> position and moves.

  text_claims_test.py SOURCE_DIR"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[1], 'scripts'))
import text_claims as tc  # noqa: E402
from viewing_board import Board  # noqa: E402

failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append('%s: %r, wanted %r' % (what, got, wanted))


def kinds(claims, fields=('kind',)):
    return [tuple(c.get(f) for f in fields) for c in claims]


COMMENT = ('kind', 'when', 'side', 'word')
for name, text, wanted in [
        ('a castle: the board only', '▲７八玉で先手は舟囲いに囲った。', [('board', None, None, None)]),
        ('our word with both standings, our line a better-move claim',
         '▲５四歩と指した。疾風の解析ではやや緩い手で、後手優勢（-1181）から後手優勢（-1417）へ差が広がった。'
         '代えて▲５八飛なら、以下△７四馬、▲７六銀という進行が疾風の本線だった。',
         [('mistake', None, None, 'やや緩い手'), ('standing', 'before', '後手', '優勢'),
          ('standing', 'after', '後手', '優勢'), ('better', None, None, '本線')]),
        ('the outside engines\' word stands for the mistake; level both sides of the move',
         '疾風の解析では悪手で、互角のまま（+256→-201）後手に傾いた。ただし別の二つのソフトはそろって大きな悪手と見ており、'
         'その見方では損はもっと大きい。',
         [('mistake', None, None, '大きな悪手'), ('standing', 'before', None, '互角'),
          ('standing', 'after', None, '互角')]),
        ('a mate stated as the standing after the move',
         '疾風の解析では大きな悪手で、後手優勢（-1200）から後手の勝ち（詰みあり）へ差が広がった。',
         [('mistake', None, None, '大きな悪手'), ('standing', 'before', '後手', '優勢'), ('mate', 'after', '後手', None)]),
        ('the end: a mate against the loser, named by the winner',
         'まで118手、最後は△１五金と打って王手をかけた。先手の玉（２六）は詰んでおり、鷹取 宗一郎が投了した。',
         [('board', None, None, None), ('mate', 'end', '後手', None)]),
        ('the end: our engine sees the game won',
         'まで110手、最後は△７二玉と指した。疾風の読みでは後手の勝ちが決まっており、石動 蓮司が投了した。',
         [('standing', 'end', '後手', '勝ち')])]:
    check(name, kinds(tc.comment_claims(text), COMMENT), wanted)
for text, wanted in [
        ('疾風の読みでは▲９八銀が最善で、以下△７二金、▲５二成桂と続く。', ('▲９八銀', '最善')),
        ('▲５八金がまさり、疾風は以下△５七歩、▲５六角と読んでいた。', ('▲５八金', 'まさり')),
        ('ここは▲２一成香が本線で、以下△５八銀成、▲同玉と進む読みだった。', ('▲２一成香', '本線')),
        ('代えて△８六歩なら、以下▲同歩という進行が疾風の本線だった。', ('△８六歩', '本線')),
        ('対して△同金と取り返したのが、疾風の読み筋どおりの応手だった。', None)]:
    got = [(c['move'], c['word']) for c in tc.comment_claims(text) if c['kind'] == 'better']
    check('the better move of ' + text, got, [wanted] if wanted else [])
check('a threat of mate', [c['form'] for c in tc.comment_claims('後手の玉（１二）に受けのない詰めろがかかり、投了した。')],
      ['詰めろ'])

for name, text, wanted in [
        ('a mate problem', '正解手順は ▲８四金△９二玉▲８二歩成 まで、3手詰です。'
         '初手▲８四金で玉の逃げ道の９四を押さえ、△９二玉と逃げる一手にします。'
         '最後は▲８二歩成で詰みです。▲８二歩成は７三の成香が支えているので玉で取れません。',
         [('length', 3, None), ('only move', None, '△９二玉'), ('checkmate', None, None), ('board', None, None)]),
        ('a forced interposition', '初手▲４三馬の王手に、玉方は合駒をするしかなく、△３二飛と合駒します。',
         [('interposition', None, '△３二飛')])]:
    check(name, kinds(tc.mate_claims(text), ('kind', 'n', 'move')), wanted)

ANSWER = ('kind', 'move', 'fairy', 'gps')
# A capture's claim names the piece the answer takes: the one standing there (飛車 after ▲同飛, 馬 after △同角成).
for text, wanted in [('正解は△同飛で、８六の飛車を取り返す手です。', ('の飛車を取り返す手', '飛車')),
                     ('正解は▲同銀で、７七の馬を取り返す手です。', ('の馬を取り返す手', '馬')),
                     ('正解は▲同歩で、２四の歩を取る手です。', ('の歩を取る手', '歩')),
                     ('正解は△同歩で、１五に突いてきた歩を取る手です。', ('突いてきた歩', None))]:
    got = [(c['what'], c['piece']) for c in tc.answer_claims(text) if c['kind'] == 'capture']
    check(text, got, [wanted])
for name, text, wanted in [
        ('an opening quiz answer: its standard move, a move as good, a move refuted and the game after it',
         '正解は△同歩で、７五に突いてきた歩を取る手です。△７二飛も有力です。△８四歩には▲７四歩と返され、歩を取られます。'
         '△同歩で形勢は後手がやや指しやすいです。',
         [('reach', None, None, None), ('capture', None, None, None), ('playable', '△７二飛', None, None),
          ('refuted', '△８四歩', None, None), ('standing', None, None, None)]),
        ('a battle answer',
         '正解の▲５五角は８二の飛と２二の銀の両取りです（指した後の形勢は手番側から見ておよそ+348点）。'
         '次善の▲３七角ではおよそ-257点で、605点の差がつきます。▲３七角には△８一飛と返されます。飛を８一へ活用し、次の狙いを作ります。',
         [('best', None, None, None), ('figure', None, 348, None), ('other', '▲３七角', None, None),
          ('lead', None, None, None), ('figure', None, -257, None), ('reply', '△８一飛', None, None),
          ('board', None, None, None)])]:
    check(name, kinds(tc.answer_claims(text), ANSWER), wanted)

# A mate problem as the books lay it out: the defender holds the rest (十七 pawns), a promotion and a take-back.
KIF = '''# ----  KIF  ----
後手の持駒：飛二　角二　金三　銀四　桂三　香三　歩十七
  ９ ８ ７ ６ ５ ４ ３ ２ １
+---------------------------+
| ・ ・ ・ ・ ・ ・ ・ ・ ・|一
| ・ ・ ・ ・ ・ ・ ・ ・ ・|二
|v玉 歩 杏 ・ ・ ・ ・ ・ ・|三
| ・ ・ ・ ・ ・ ・ ・ ・ ・|四
| ・ ・ ・ ・ ・ ・ ・ ・ ・|五
| 桂 ・ ・ ・ ・ ・ ・ ・ ・|六
| ・ ・ ・ ・ ・ ・ ・ ・ ・|七
| ・ ・ ・ ・ ・ ・ ・ ・ ・|八
| ・ ・ ・ 玉 ・ ・ ・ ・ ・|九
+---------------------------+
先手の持駒：金一
手数----指手---------消費時間--
*正解手順は ▲８四金△９二玉▲８二歩成 まで、3手詰です。
   1 ８四金打     ( 0:00/00:00:00)
   2 ９二玉(93)   ( 0:00/00:00:00)
   3 ８二歩成(83) ( 0:00/00:00:00)
   4 同　玉(92)   ( 0:00/00:00:00)
'''
with tempfile.TemporaryDirectory() as work:
    path = os.path.join(work, 'p.kif')
    open(path, 'wb').write(KIF.encode('cp932'))
    board, moves, comments = tc.read_kif(path)
check('the KIF position', board.sfen(), '9/9/kP+L6/9/9/N8/9/9/3K5 b G2r2b3g4s3n3l17p 1')
check('the KIF moves', moves, ['G*8d', '9c9b', '8c8b+', '9b8b'])
check('the KIF comments', comments, [(0, '正解手順は ▲８四金△９二玉▲８二歩成 まで、3手詰です。')])
texts = tc.line_texts(board, moves)
check('the line named', [t for t, _ in texts], ['▲８四金打', '△９二玉', '▲８二歩成', '△同　玉'])
check('a named move found', tc.named_move(texts[1][1], '△９二玉', None, ['9c9b', '9c9d']), '9c9b')
# A silver on 6六 and one in hand: 「５五銀打」 is the drop, 「５五銀」 the move.
SILVERS = Board.from_sfen('4k4/9/9/9/9/3S5/9/9/4K4 b S 1')
for text, wanted in [('▲５五銀打', 'S*5e'), ('▲５五銀', '6f5e')]:
    check('the move %s names' % text, tc.named_move(SILVERS, text, None, ['6f5e', 'S*5e', '6f6e']), wanted)

for f in failures:
    print(f)
# A move two pieces of a kind could make is read by the word that tells them apart, from each side's own view.
for what, sfen, text, wanted in [
        ('the first player\'s left gold', '4k4/9/9/9/9/9/9/9/3GKG3 b - 1', '▲５八金左', '6i5h'),
        ('the first player\'s right gold', '4k4/9/9/9/9/9/9/9/3GKG3 b - 1', '▲５八金右', '4i5h'),
        ('the second player\'s left gold', '3gkg3/9/9/9/9/9/9/9/4K4 w - 1', '△５二金左', '4a5b'),
        ('the second player\'s right gold', '3gkg3/9/9/9/9/9/9/9/4K4 w - 1', '△５二金右', '6a5b')]:
    board = tc.Board.from_sfen(sfen)
    legal = ['6i5h', '4i5h'] if board.turn == '+' else ['6a5b', '4a5b']
    check(what, tc.named_move(board, text, None, legal), wanted)

sys.exit(1 if failures else 0)
