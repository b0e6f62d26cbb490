"""A small shogi board for the viewers' commentary (scripts/make-viewing-games): CSA moves, attacks, checks,
SFEN and the names a player uses for squares, pieces and castles."""
import os
import subprocess

KINDS = ['FU', 'KY', 'KE', 'GI', 'KI', 'KA', 'HI', 'OU', 'TO', 'NY', 'NK', 'NG', 'UM', 'RY']
BASE = {'TO': 'FU', 'NY': 'KY', 'NK': 'KE', 'NG': 'GI', 'UM': 'KA', 'RY': 'HI'}
PROMOTED = {v: k for k, v in BASE.items()}
NAME = {'FU': '歩', 'KY': '香', 'KE': '桂', 'GI': '銀', 'KI': '金', 'KA': '角', 'HI': '飛', 'OU': '玉',
        'TO': 'と', 'NY': '成香', 'NK': '成桂', 'NG': '成銀', 'UM': '馬', 'RY': '竜'}
VALUE = {'FU': 1, 'KY': 3, 'KE': 4, 'GI': 5, 'KI': 6, 'KA': 8, 'HI': 10, 'OU': 100, 'TO': 6, 'NY': 6, 'NK': 6,
         'NG': 6, 'UM': 11, 'RY': 12}
USI = {'FU': 'P', 'KY': 'L', 'KE': 'N', 'GI': 'S', 'KI': 'G', 'KA': 'B', 'HI': 'R', 'OU': 'K'}
DIGITS = '０１２３４５６７８９'
KANJI = '〇一二三四五六七八九'
GOLD_STEPS = [(0, -1), (-1, -1), (1, -1), (-1, 0), (1, 0), (0, 1)]
STEPS = {'FU': [(0, -1)], 'GI': [(0, -1), (-1, -1), (1, -1), (-1, 1), (1, 1)], 'KI': GOLD_STEPS,
         'OU': [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy], 'KE': [(-1, -2), (1, -2)],
         'TO': GOLD_STEPS, 'NY': GOLD_STEPS, 'NK': GOLD_STEPS, 'NG': GOLD_STEPS,
         'UM': [(0, -1), (0, 1), (-1, 0), (1, 0)], 'RY': [(-1, -1), (1, -1), (-1, 1), (1, 1)]}
SLIDES = {'KY': [(0, -1)], 'KA': [(-1, -1), (1, -1), (-1, 1), (1, 1)], 'HI': [(0, -1), (0, 1), (-1, 0), (1, 0)],
          'UM': [(-1, -1), (1, -1), (-1, 1), (1, 1)], 'RY': [(0, -1), (0, 1), (-1, 0), (1, 0)]}
START = ['-KY-KE-GI-KI-OU-KI-GI-KE-KY', ' * -HI *  *  *  *  * -KA * ', '-FU-FU-FU-FU-FU-FU-FU-FU-FU',
         ' *  *  *  *  *  *  *  *  * ', ' *  *  *  *  *  *  *  *  * ', ' *  *  *  *  *  *  *  *  * ',
         '+FU+FU+FU+FU+FU+FU+FU+FU+FU', ' * +KA *  *  *  *  * +HI * ', '+KY+KE+GI+KI+OU+KI+GI+KE+KY']


def square_name(sq):
    return DIGITS[sq[0]] + KANJI[sq[1]]


class Board:
    """Squares (file, rank) -> (side, kind), side '+' or '-'; hands per side; the side to move."""

    def __init__(self):
        self.sq = {}
        for r, row in enumerate(START):
            for i in range(9):
                cell = row[i * 3:i * 3 + 3]
                if cell.strip() != '*':
                    self.sq[(9 - i, r + 1)] = (cell[0], cell[1:])
        self.hands = {'+': {}, '-': {}}
        self.turn = '+'

    @staticmethod
    def from_sfen(sfen):
        """The board of an SFEN (its move number ignored)."""
        kinds = {v: k for k, v in USI.items()}
        b = Board.__new__(Board)
        b.sq, b.hands = {}, {'+': {}, '-': {}}
        rows, turn, hand = sfen.split()[:3]
        for r, row in enumerate(rows.split('/')):
            f, promoted = 9, False
            for c in row:
                if c.isdigit():
                    f -= int(c)
                elif c == '+':
                    promoted = True
                else:
                    kind = kinds[c.upper()]
                    b.sq[(f, r + 1)] = ('+' if c.isupper() else '-', PROMOTED[kind] if promoted else kind)
                    f, promoted = f - 1, False
        count = ''
        for c in '' if hand == '-' else hand:
            if c.isdigit():
                count += c
                continue
            side = '+' if c.isupper() else '-'
            b.hands[side][kinds[c.upper()]] = int(count or 1)
            count = ''
        b.turn = '+' if turn == 'b' else '-'
        return b

    def unpromoted(self, usi, kinds=('KA', 'HI', 'FU')):
        """Whether a USI move of the side to move leaves one of these pieces unpromoted where it may promote (it
        starts or ends in the enemy camp)."""
        if usi[1] == '*' or usi.endswith('+'):
            return False
        frm, to = (int(usi[0]), 'abcdefghi'.index(usi[1]) + 1), (int(usi[2]), 'abcdefghi'.index(usi[3]) + 1)
        camp = (lambda r: r <= 3) if self.turn == '+' else (lambda r: r >= 7)
        piece = self.sq.get(frm)
        return bool(piece) and piece[1] in kinds and (camp(frm[1]) or camp(to[1]))

    def play_usi(self, usi):
        """Plays a USI move of the side to move; returns what play returns."""
        return self.play(usi_to_csa(usi, self))

    def copy(self):
        b = Board.__new__(Board)
        b.sq = dict(self.sq)
        b.hands = {s: dict(h) for s, h in self.hands.items()}
        b.turn = self.turn
        return b

    def play(self, csa):
        """Plays "+7776FU"; returns (captured kind or None, kind before the move or None for a drop)."""
        side, frm, to, kind = csa[0], (int(csa[1]), int(csa[2])), (int(csa[3]), int(csa[4])), csa[5:7]
        taken = self.sq.get(to)
        before = None
        if frm == (0, 0):
            self.hands[side][kind] -= 1
        else:
            before = self.sq.pop(frm)[1]
        if taken:
            base = BASE.get(taken[1], taken[1])
            self.hands[side][base] = self.hands[side].get(base, 0) + 1
        self.sq[to] = (side, kind)
        self.turn = '-' if side == '+' else '+'
        return (taken[1] if taken else None), before

    def attacks(self, frm):
        """Squares the piece on frm attacks."""
        side, kind = self.sq[frm]
        sign = 1 if side == '+' else -1  # the tables are the first player's: forward is toward rank 1
        out = []
        for dx, dy in STEPS.get(kind, []):
            t = (frm[0] + dx, frm[1] + dy * sign)
            if 1 <= t[0] <= 9 and 1 <= t[1] <= 9:
                out.append(t)
        for dx, dy in SLIDES.get(kind, []):
            dy = dy * sign
            t = (frm[0] + dx, frm[1] + dy)
            while 1 <= t[0] <= 9 and 1 <= t[1] <= 9:
                out.append(t)
                if t in self.sq:
                    break
                t = (t[0] + dx, t[1] + dy)
        return out

    def attackers(self, target, side):
        return [f for f, (s, _) in self.sq.items() if s == side and target in self.attacks(f)]

    def king(self, side):
        for f, (s, k) in self.sq.items():
            if s == side and k == 'OU':
                return f
        return None

    def in_check(self, side):
        k = self.king(side)
        return bool(k and self.attackers(k, '-' if side == '+' else '+'))

    def sfen(self):
        rows = []
        for r in range(1, 10):
            row, empty = '', 0
            for f in range(9, 0, -1):
                p = self.sq.get((f, r))
                if not p:
                    empty += 1
                    continue
                if empty:
                    row, empty = row + str(empty), 0
                base = BASE.get(p[1], p[1])
                letter = USI[base]
                letter = ('+' if p[1] in BASE else '') + (letter if p[0] == '+' else letter.lower())
                row += letter
            rows.append(row + (str(empty) if empty else ''))
        hand = ''
        for side in '+-':
            for k in ['HI', 'KA', 'KI', 'GI', 'KE', 'KY', 'FU']:
                n = self.hands[side].get(k, 0)
                if n:
                    hand += (str(n) if n > 1 else '') + (USI[k] if side == '+' else USI[k].lower())
        return '/'.join(rows) + ' ' + ('b' if self.turn == '+' else 'w') + ' ' + (hand or '-') + ' 1'


def usi_move(csa, board):
    """The USI text of a CSA move on the board before it."""
    frm, to, kind = (int(csa[1]), int(csa[2])), (int(csa[3]), int(csa[4])), csa[5:7]
    dest = str(to[0]) + 'abcdefghi'[to[1] - 1]
    if frm == (0, 0):
        return USI[kind] + '*' + dest
    before = board.sq[frm][1]
    return str(frm[0]) + 'abcdefghi'[frm[1] - 1] + dest + ('+' if before != kind else '')


def usi_to_csa(usi, board):
    """The CSA text of a USI move on the board before it (the side to move moves)."""
    side = board.turn
    files = 'abcdefghi'
    if usi[1] == '*':
        kind = {v: k for k, v in USI.items()}[usi[0].upper()]
        return '%s00%d%d%s' % (side, int(usi[2]), files.index(usi[3]) + 1, kind)
    frm = (int(usi[0]), files.index(usi[1]) + 1)
    to = (int(usi[2]), files.index(usi[3]) + 1)
    kind = board.sq[frm][1]
    if usi.endswith('+'):
        kind = PROMOTED[kind]
    return '%s%d%d%d%d%s' % (side, frm[0], frm[1], to[0], to[1], kind)


_NAMER = []


def move_names(sfen, usi_moves):
    """The moves' names from the position as the program's texts write them (▲７六歩, △同歩, ▲５八金右: the
    records' own notation, through `kifu --names`; the tool is $HAYATEBAN_KIFU, else the build's)."""
    if not usi_moves:
        return []
    if not _NAMER:
        root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
        tools = [os.environ.get('HAYATEBAN_KIFU', '')] + [os.path.join(root, 'build', b, 'bin', 'kifu')
                                                         for b in ('release', 'test')]
        tool = next((t for t in tools if t and os.access(t, os.X_OK)), None)
        if not tool:
            raise RuntimeError('no kifu tool to name moves: build it or set HAYATEBAN_KIFU')
        _NAMER.append(subprocess.Popen([tool, '--names'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                       encoding='utf-8', bufsize=1))
    namer = _NAMER[0]
    namer.stdin.write(sfen + '\t' + ' '.join(usi_moves) + '\n')
    namer.stdin.flush()
    names = namer.stdout.readline().rstrip('\n')
    if not names:
        raise ValueError('moves not named from %s: %s' % (sfen, ' '.join(usi_moves)))
    return names.split('\t')


def move_text(csa, board, previous_to=None):
    """"▲７六歩" style text of a CSA move on the board before it (同 for a recapture, 打 and 成 / 不成)."""
    mark = '▲' if csa[0] == '+' else '△'
    frm, to, kind = (int(csa[1]), int(csa[2])), (int(csa[3]), int(csa[4])), csa[5:7]
    where = '同　' if to == previous_to else square_name(to)
    if frm == (0, 0):
        return mark + where + NAME[kind] + '打'
    before = board.sq[frm][1]
    if before != kind:
        return mark + where + NAME[before] + '成'
    zone = (lambda r: r <= 3) if csa[0] == '+' else (lambda r: r >= 7)
    could = before in PROMOTED and (zone(frm[1]) or zone(to[1]))
    return mark + where + NAME[kind] + ('不成' if could else '')


# Castles by their full shapes, from the first player's side (file, rank), the second player's turned: the king's
# square and the golds and silvers where the castle stands. The first shape that stands names it, so a castle
# built further on (高美濃 from 美濃) comes before the one it grew from.
CASTLES = [
    ('穴熊', {'OU': [(9, 9)], 'KY': [(9, 8)], 'GI': [(8, 8)]}),
    ('穴熊', {'OU': [(1, 9)], 'KY': [(1, 8)], 'GI': [(2, 8)]}),
    ('銀冠', {'OU': [(2, 8)], 'GI': [(2, 7)], 'KI': [(3, 8)]}),
    ('高美濃囲い', {'OU': [(2, 8)], 'GI': [(3, 8)], 'KI': [(4, 9), (4, 7)]}),
    ('美濃囲い', {'OU': [(2, 8)], 'GI': [(3, 8)], 'KI': [(4, 9), (5, 8)]}),
    ('片美濃囲い', {'OU': [(2, 8)], 'GI': [(3, 8)], 'KI': [(4, 9)]}),
    ('左美濃', {'OU': [(8, 8)], 'GI': [(7, 8)], 'KI': [(6, 9)]}),
    ('矢倉囲い', {'OU': [(8, 8)], 'GI': [(7, 7)], 'KI': [(7, 8), (6, 7)]}),
    ('舟囲い', {'OU': [(7, 8)], 'KI': [(6, 9), (5, 8)]}),
    ('中住まい', {'OU': [(5, 8)], 'KI': [(4, 8), (6, 8)]}),
]


def castle(board, side):
    """The castle name of the side's king, where every piece of the castle stands; else None."""

    def has(kind, f, r):
        sq = (f, r) if side == '+' else (10 - f, 10 - r)
        p = board.sq.get(sq)
        return p is not None and p[0] == side and p[1] == kind

    for name, shape in CASTLES:
        if all(has(kind, f, r) for kind, squares in shape.items() for f, r in squares):
            return name
    return None


def csa_position(board):
    """The board as CSA position lines (P1..P9, the hands, the side to move)."""
    lines = []
    for r in range(1, 10):
        row = ''
        for f in range(9, 0, -1):
            p = board.sq.get((f, r))
            row += p[0] + p[1] if p else ' * '
        lines.append('P%d%s' % (r, row))
    for side in '+-':
        pieces = ''.join('00' + k for k in ['HI', 'KA', 'KI', 'GI', 'KE', 'KY', 'FU']
                         for _ in range(board.hands[side].get(k, 0)))
        if pieces:
            lines.append('P' + side + pieces)
    lines.append(board.turn)
    return '\n'.join(lines) + '\n'
