"""The claims of the shipped texts a student reads, as scripts/sample-claims checks them with the outside engines:
each text's sentences read into claims (what must hold on the board or by the engines), the KIF files the texts
are laid out in, and the moves the sentences name."""
import re

from viewing_board import BASE, KANJI, PROMOTED, Board, move_names, move_text, usi_to_csa

# The size words of a mistake and the least loss each says (our analysis' bounds, scripts/viewing_phrases.py); a
# small slack says only that the move is not the best.
MISTAKE_LOSS = {'大きな悪手': 800, '悪手': 400, 'やや緩い手': 150, '小さな緩み': 1}
MISTAKE = r'(大きな悪手|悪手|やや緩い手|小さな緩み)'
MOVE = (r'[▲△](?:同　?|[１-９][一二三四五六七八九])(?:成香|成桂|成銀|[歩香桂銀金角飛玉王と馬龍竜])'
        r'(?:[右左直上寄引行入]{1,2})?(?:不成|成|打)?')
STANDING = re.compile(r'(先手|後手)(有利|優勢|勝勢)（([+-]?\d+)）|互角（([+-]?\d+)）|互角のまま（([+-]?\d+)→([+-]?\d+)）'
                      r'|(先手|後手)の勝ち（詰みあり）')
# Sentences the claim checker judges from the board alone (openings, castles, the fight's start, what a move
# attacks), and those that report our own engine's reading.
BOARD_WORDS = ('囲', '戦型', '対抗', '選んだ', '戦いが始まった', '千日手', '当て', '王手', '利きを足し', '迫る')
OURS_WORDS = ('疾風', '本線', 'まさ', '読み')


def sentences(text):
    return [s + '。' for s in text.replace('\n', '').split('。') if s.strip()]


def comment_claims(text):
    """The claims of one commentary text: dicts with 'kind' (mistake, standing, mate, board, ours) and
    'sentence'. A mistake's size is the outside engines' word where the text gives theirs, else ours;
    a standing or a mate is of the position 'before' or 'after' the commented move or at the game's 'end'."""
    out = []
    outside = re.search(r'(?:別の|ほかの)二つのソフト[^。]*?' + MISTAKE, text)
    for s in sentences(text):
        m = re.search(r'疾風の解析では' + MISTAKE + 'で', s)
        if m:
            if outside:
                said = [x for x in sentences(text) if '二つのソフト' in x][0]
                out.append({'kind': 'mistake', 'word': outside.group(1), 'by': 'outside', 'sentence': said})
            else:
                out.append({'kind': 'mistake', 'word': m.group(1), 'by': 'ours', 'sentence': s})
        if '疾風の解析では' in s:
            found = []
            for v in STANDING.finditer(s):
                if v.group(1):
                    found.append({'kind': 'standing', 'side': v.group(1), 'word': v.group(2), 'value': int(v.group(3))})
                elif v.group(4):
                    found.append({'kind': 'standing', 'side': None, 'word': '互角', 'value': int(v.group(4))})
                elif v.group(5):
                    found += [{'kind': 'standing', 'side': None, 'word': '互角', 'value': int(v.group(k))} for k in (5, 6)]
                else:
                    found.append({'kind': 'mate', 'side': v.group(7), 'form': '詰みあり'})
            for when, claim in zip(('before', 'after'), found):
                claim.update(when=when, sentence=s)
                out.append(claim)
            continue
        end = re.search(r'(先手|後手)の勝ちが決まっており', s)
        mated = re.search(r'(先手|後手)の玉（[^）]*）(?:は詰んでおり|に受けのない詰めろ)', s)
        if end:
            out.append({'kind': 'standing', 'when': 'end', 'side': end.group(1), 'word': '勝ち', 'sentence': s})
        elif mated:
            out.append({'kind': 'mate', 'when': 'end', 'side': '後手' if mated.group(1) == '先手' else '先手',
                        'form': '詰めろ' if '詰めろ' in s else '詰み', 'sentence': s})
        elif better_claim(s):
            out.append(dict(better_claim(s), kind='better', sentence=s))
        elif 'ソフト' in s:
            continue
        elif any(w in s for w in BOARD_WORDS):
            out.append({'kind': 'board', 'sentence': s})
        elif any(w in s for w in OURS_WORDS):
            out.append({'kind': 'ours', 'sentence': s})
    return out


# Our engine's better move where the commented one was played: 「▲Xが最善」 (the engines' best, or within
# BEST_SLACK of it), 「▲Xがまさり」, 「ここは▲Xが本線」, 「代えて▲Xなら…本線」 (better than the move played).
BETTER = re.compile('(' + MOVE + ')が(最善|まさり|本線)|代えて(' + MOVE + ')なら.*(本線)')


def better_claim(s):
    m = BETTER.search(s)
    if not m:
        return None
    return {'move': m.group(1) or m.group(3), 'word': m.group(2) or m.group(4)}


def mate_claims(text):
    """The claims of a mate problem's explanation: length (n plies), only move and interposition (the defender's
    move named), checkmate (the last move), board (what the claim checker judges from the board)."""
    out = []
    for s in sentences(text):
        m = re.search(r'まで、(\d+)手詰です', s)
        only = re.search('(' + MOVE + ')と逃げる一手', s)
        block = re.search('合駒をするしかなく、(' + MOVE + ')と合駒', s)
        if m:
            out.append({'kind': 'length', 'n': int(m.group(1)), 'sentence': s})
        elif only:
            out.append({'kind': 'only move', 'move': only.group(1), 'sentence': s})
        elif block:
            out.append({'kind': 'interposition', 'move': block.group(1), 'sentence': s})
        elif s.startswith('最後は') and s.endswith('詰みです。'):
            out.append({'kind': 'checkmate', 'sentence': s})
        else:
            out.append({'kind': 'board', 'sentence': s})
    return out


def answer_claims(text):
    """The claims of an opening quiz's or a next-move battle's explanation: best (both engines choose the
    answer), other (the second move named), gap (each engine's stated lead of the answer), lead (the battle's:
    150 or more by both), reply (the named reply to the second move), figure (a stated value after a move, the
    side to move's view or the first player's by each engine), capture (what the answer takes), board."""
    out = []
    for s in sentences(text):
        other = re.search('次善の(?:手は)?(' + MOVE + ')(?:には(' + MOVE + ')と返されます|では|です)', s)
        reply = re.search('(' + MOVE + ')には(' + MOVE + ')と返されます', s)
        if other:
            out.append({'kind': 'other', 'move': other.group(1), 'sentence': s})
        if reply:
            out.append({'kind': 'reply', 'move': reply.group(2), 'sentence': s})
        if '二つのソフトがどちらも最善' in s or s.startswith('正解の'):
            out.append({'kind': 'best', 'sentence': s})
        gap = re.search(r'との差は一方のソフトで(-?\d+)点、もう一方で(-?\d+)点', s)
        if gap:
            out.append({'kind': 'gap', 'fairy': int(gap.group(1)), 'gps': int(gap.group(2)), 'sentence': s})
        figures = re.search(r'先手から見て一方のソフトで([+-]?\d+)点、もう一方で([+-]?\d+)点', s)
        if figures:
            out.append({'kind': 'figure', 'of': 'answer', 'view': 'first', 'fairy': int(figures.group(1)),
                        'gps': int(figures.group(2)), 'sentence': s})
        value = re.search(r'手番側から見ておよそ([+-]?\d+)点', s)
        if value:
            out.append({'kind': 'figure', 'of': 'answer', 'view': 'mover', 'fairy': int(value.group(1)), 'sentence': s})
        second = re.search(r'ではおよそ([+-]?\d+)点で、(\d+)点の差', s)
        if second:
            out.append({'kind': 'lead', 'sentence': s})
            out.append({'kind': 'figure', 'of': 'other', 'view': 'mover', 'fairy': int(second.group(1)), 'sentence': s})
        # The opening quiz's: its answer within reach of the engines' best, the other moves it accepts, the moves
        # it refutes with their reply, and the game after the answer.
        if s.startswith('正解は'):
            out.append({'kind': 'reach', 'sentence': s})
        playable = re.search('(' + MOVE + ')も有力', s)
        if playable:
            out.append({'kind': 'playable', 'move': playable.group(1), 'sentence': s})
        refuted = re.search('(' + MOVE + ')には(' + MOVE + ')と返され(?!ます)', s)
        if refuted:
            out.append({'kind': 'refuted', 'move': refuted.group(1), 'reply': refuted.group(2), 'sentence': s})
        standing = re.search('形勢は(?:ほぼ(互角)|(先手|後手)が(?:やや指しやすい|有利))', s)
        if standing:
            out.append({'kind': 'standing', 'side': standing.group(2), 'sentence': s})
        taken = re.search(r'(突いてきた歩|の(成香|成桂|成銀|飛車|香車|\S)を(?:取る|取り返す)手)', s)
        if taken and s.startswith('正解'):
            out.append({'kind': 'capture', 'what': taken.group(1), 'piece': taken.group(2), 'sentence': s})
        if not any(c['sentence'] == s for c in out):
            out.append({'kind': 'board', 'sentence': s})
    return out


# KIF: the diagram's pieces, the hands' counts and the moves' pieces.
KIF_PIECE = {'歩': 'FU', '香': 'KY', '桂': 'KE', '銀': 'GI', '金': 'KI', '角': 'KA', '飛': 'HI', '玉': 'OU',
             '王': 'OU', 'と': 'TO', '杏': 'NY', '圭': 'NK', '全': 'NG', '馬': 'UM', '龍': 'RY', '竜': 'RY',
             '成香': 'NY', '成桂': 'NK', '成銀': 'NG'}
FULL_DIGITS = '１２３４５６７８９'


def kanji_number(text):
    if not text:
        return 1
    n = 0
    if '十' in text:
        head, text = text.split('十', 1)
        n = 10 * (KANJI.index(head) if head else 1)
    return n + (KANJI.index(text) if text else 0)


def read_kif_variations(path):
    """[(ply, USI move, its comment)] of the variations of a KIF file's main line (each one move long, as the
    problems store another right or a judged wrong move), each read on the board before the move it replaces."""
    text = open(path, 'rb').read().decode('cp932')
    start, moves, _ = read_kif(path)
    out, at = [], None
    for line in text.splitlines():
        m = re.match('変化：(\\d+)手', line)
        if m:
            at = int(m.group(1))
            continue
        if at is None:
            continue
        if line.startswith('*') and out and out[-1][0] == at:
            out[-1] = (at, out[-1][1], out[-1][2] + line[1:])
            continue
        board = start.copy()
        for usi in moves[:at - 1]:
            board.play_usi(usi)
        got = read_move(line, board, usi_to(moves[at - 2]) if at >= 2 else None)
        if got:
            out.append((at, got, ''))
    return out


def read_move(line, board, prev_to):
    """The USI move of a KIF move line on the board before it, or None when the line is no move."""
    m = re.match(r'\s*(\d+) (同　|[１-９][一二三四五六七八九])(成香|成桂|成銀|\S)(成|不成|打)?(?:\((\d)(\d)\))?', line)
    if not m:
        return None
    to = prev_to if m.group(2) == '同　' else (FULL_DIGITS.index(m.group(2)[0]) + 1, KANJI.index(m.group(2)[1]))
    dest = '%d%s' % (to[0], 'abcdefghi'[to[1] - 1])
    kind = KIF_PIECE[m.group(3)]
    if m.group(4) == '打' or not m.group(5):
        return {'FU': 'P', 'KY': 'L', 'KE': 'N', 'GI': 'S', 'KI': 'G', 'KA': 'B', 'HI': 'R'}[kind] + '*' + dest
    return '%s%s%s%s' % (m.group(5), 'abcdefghi'[int(m.group(6)) - 1], dest, '+' if m.group(4) == '成' else '')


def read_kif(path):
    """(the board before the moves, the moves in USI, [(ply the comment follows, its text)]) of a KIF file's main
    line (cp932); the first player moves first unless the file says 後手番."""
    text = open(path, 'rb').read().decode('cp932')
    board = Board()
    board.sq, board.hands, board.turn = {}, {'+': {}, '-': {}}, '+'
    rank, moves, comments, ply = 0, [], [], 0
    prev_to = None
    for line in text.splitlines():
        if line.startswith('変化：'):
            break
        if line.startswith('|'):
            rank += 1
            cells = line[1:line.index('|', 1)]
            for i in range(9):
                cell = cells[i * 2:i * 2 + 2]
                if cell[1] != '・':
                    board.sq[(9 - i, rank)] = ('-' if cell[0] == 'v' else '+', KIF_PIECE[cell[1]])
        elif re.match('(先手|後手)の持駒：', line):
            side = '+' if line.startswith('先手') else '-'
            for item in line.split('：', 1)[1].split('　'):
                if item.strip() and item.strip() != 'なし':
                    board.hands[side][KIF_PIECE[item[0]]] = kanji_number(item[1:].strip())
        elif line.startswith('後手番'):
            board.turn = '-'
        elif line.startswith('*'):
            comments.append((ply, line[1:]))
        else:
            usi = read_move(line, board, prev_to)
            if not usi:
                continue
            if not moves:
                start = board.copy()
            moves.append(usi)
            board.play_usi(usi)
            prev_to, ply = usi_to(usi), ply + 1
    return (start if moves else board), moves, comments


def plain(text):
    """A move's text as compared: no 打, no direction, 同 without its space, one name per piece."""
    text = re.sub('[打右左直上寄引行入　]', '', text)
    return text.replace('龍', '竜').replace('王', '玉')


def named_move(board, text, prev_to, legal):
    """The USI move of the side to move that a sentence's move text names, among the legal ones; None when none."""
    found = []
    for usi in legal:
        csa = usi_to_csa(usi, board)
        said = move_text(csa, board, prev_to)
        if plain(said) == plain(text) or plain(said).replace('不成', '') == plain(text):
            found.append(usi)
    # 打 names a drop; without it a piece on the board that can go there moves (a record writes 打 only then).
    drops = [u for u in found if u[1] == '*']
    moves = [u for u in found if u[1] != '*']
    found = drops if '打' in text else moves or drops
    if len(found) > 1:
        # Two pieces of a kind reach the square: the word that tells them apart (左, 右, 上...) picks one, as the
        # records' notation (`kifu --names`) writes it for the side to move.
        words = re.sub('[^右左直上寄引行入]', '', text)
        found = [u for u in found if re.sub('[^右左直上寄引行入]', '', move_names(board.sfen(), [u])[0]) == words] or found
    return found[0] if found else None


def usi_to(usi):
    return int(usi[2]), 'abcdefghi'.index(usi[3]) + 1


def line_texts(board, moves):
    """Each move's text along the line (同 where it takes back on the last square) and the board before it."""
    b, prev, out = board.copy(), None, []
    for usi in moves:
        csa = usi_to_csa(usi, b)
        out.append((move_text(csa, b, prev), b.copy()))
        b.play(csa)
        prev = usi_to(usi)
    return out
