"""The opening quiz's rows (scripts/make-opening-quiz): answers that take the piece just moved kept to a third, and
each problem's question, explanation and other right moves written from the board, the lesson and the verdicts."""
import os
import re

from viewing_board import Board, NAME, BASE, DIGITS, castle, usi_to_csa, move_names, square_name

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TRAINING = os.path.join(ROOT, "data", "training")
SIDE = {'+': '先手', '-': '後手'}


def replay(moves):
    """The board after the moves, the texts of the moves, and for each move what it took (None when nothing)."""
    board = Board()
    texts, taken = move_names(board.sfen(), moves), []
    for usi in moves:
        csa = usi_to_csa(usi, board)
        got = board.sq.get((int(csa[3]), int(csa[4])))
        taken.append(got[1] if got else None)
        board.play(csa)
    return board, texts, taken


def to_of(usi):
    return (int(usi[2]), 'abcdefghi'.index(usi[3]) + 1)


def takes_last(last, answer):
    """Whether the answer takes the piece the opponent just moved (a recapture, a pushed or dropped pawn taken): it
    moves a piece onto the last move's square, where that piece stands."""
    return answer[1] != '*' and answer[2:4] == last[2:4]


def name(kind):
    # 桂, not 桂馬: the claim checker would read 馬 (a promoted bishop) in it.
    return {'HI': '飛車', 'RY': '竜', 'KY': '香車'}.get(kind, NAME[kind])


def kind_of(answer, last, board, last_taken):
    """What the answer does: recapture, capture, push (meets an enemy pawn), drop, or the piece moved."""
    to = (int(answer[2]), 'abcdefghi'.index(answer[3]) + 1)
    target = board.sq.get(to)
    if answer[1] == '*':
        return 'drop'
    if target:
        last_to = (int(last[2]), 'abcdefghi'.index(last[3]) + 1)
        return 'recapture' if to == last_to and last_taken else 'capture'
    frm = (int(answer[0]), 'abcdefghi'.index(answer[1]) + 1)
    piece = board.sq[frm][1]
    if piece == 'FU':
        ahead = (to[0], to[1] + (-1 if board.turn == '+' else 1))
        enemy = '-' if board.turn == '+' else '+'
        return 'meet' if board.sq.get(ahead) == (enemy, 'FU') else 'pawn'
    return {'OU': 'king', 'HI': 'rook', 'RY': 'rook', 'KA': 'bishop', 'UM': 'bishop', 'GI': 'metal', 'KI': 'metal',
            'KE': 'knight', 'KY': 'lance'}.get(piece, 'other')


USI_KIND = {'P': 'FU', 'L': 'KY', 'N': 'KE', 'S': 'GI', 'G': 'KI', 'B': 'KA', 'R': 'HI'}


def quiet_motif(board, after, answer, kind):
    """What an answer that takes nothing does, as the board shows it ('' where nothing plain can be said)."""
    mover = board.turn
    to = to_of(answer)
    if kind == 'drop':
        return '%sを%sに打つ手' % (name(USI_KIND[answer[0]]), square_name(to))
    frm = (int(answer[0]), 'abcdefghi'.index(answer[1]) + 1)
    piece = board.sq[frm][1]
    if piece == 'FU':
        rooks = [sq for sq, pc in board.sq.items() if pc == (mover, 'HI') and sq[0] == frm[0]]
        if rooks:
            return '飛車先の歩を%sへ伸ばす手' % square_name(to)
        bishop = [sq for sq, pc in board.sq.items() if pc[0] == mover and pc[1] in ('KA', 'UM')]
        if bishop and len(after.attacks(bishop[0])) > len(board.attacks(bishop[0])):
            return '歩を%sへ突いて角道を開ける手' % square_name(to)
        return '%s筋の歩を%sへ突く手' % (DIGITS[to[0]], square_name(to))
    if piece == 'OU':
        built = castle(after, mover)
        if built and built != castle(board, mover):
            return '玉を%sへ移して%sを作る手' % (square_name(to), built)
        return '玉を%sへ移す手' % square_name(to)
    if kind == 'rook' and to[0] != frm[0]:
        return '飛車を%s筋へ回る手' % DIGITS[to[0]]
    if piece == 'KE':
        return '桂を%sへ跳ねる手' % square_name(to)
    return '%sを%sへ動かす手' % (name(piece), square_name(to))


LOOK_FOR = {
    'recapture': 'どう応じるか考えてください。',
    'capture': '取れる相手の駒がないか、盤全体を見てください。',
    'meet': '歩をぶつけて戦いを起こす手がないか考えてください。',
    'pawn': 'どの歩を突くのが良いか考えてください。',
    'drop': '持ち駒をどこに打つか考えてください。',
    'king': '玉をどこに置くのが良いか考えてください。',
    'rook': '飛車をどこで使うのが良いか考えてください。',
    'bishop': '角をどう使うか考えてください。',
    'metal': '金銀をどう動かすのが良いか考えてください。',
    'knight': '桂馬の使い方を考えてください。',
    'lance': '香車の使い方を考えてください。',
    'other': 'この定跡で指される手を考えてください。',
}


def standing_words(first_fairy, first_gps):
    """The game after the answer (first player's view by each engine) in a player's words, '' where the engines
    are too far apart to say: a side is named only where both put it ahead."""
    if abs(first_fairy) < 150 and abs(first_gps) < 400:
        return '形勢はほぼ互角です'
    if first_fairy * first_gps <= 0 or abs(first_fairy) >= 800:
        return ''
    side = '先手' if first_fairy > 0 else '後手'
    return '形勢は%sがやや指しやすいです' % side if abs(first_fairy) < 400 else '形勢は%sが有利です' % side


JUDGING = ('戦いやすい', '指しやすい', '有利', '優勢', '良くなり', '互角')


def lesson_comment(comments, ahead):
    """The lesson's comment on the move; a sentence that weighs the game stays only where both engines put the
    side it names (`ahead`, None when neither) ahead."""
    text = []
    for c in comments:
        if c.startswith('第') and '節　' in c:
            continue
        for sentence in re.findall(r'[^。]+。?', c.lstrip('○◇×')):
            if any(w in sentence for w in JUDGING) and (ahead is None or ahead not in sentence):
                continue
            text.append(sentence)
    return ''.join(text)


def plain(name):
    return name.replace('同　', '同')


def problem(lesson, moves, answer, facts):
    """The problem's fields: the question, the explanation and the accepted other moves with their texts."""
    board, names, taken = replay(moves)
    mover = board.turn
    sign = 1 if mover == '+' else -1
    after = replay(moves + [answer])[0]
    def named(*after):
        # Named after the line, so a move onto the last move's square reads 同.
        return [plain(n) for n in move_names(Board().sfen(), moves + list(after))[-len(after):]]
    answer_text = named(answer)[0]
    kind = kind_of(answer, moves[-1], board, taken[-1])
    short = lesson[4].split(' ', 1)[-1]
    last = plain(names[-1])
    # A line position is the lesson's own; a book position came off its line, in the opening it teaches.
    on_line = [usi for usi, _ in lesson[5][:len(moves) + 1]] == moves + [answer]
    opening = ('「%s」の%d手目、%s' if on_line else '「%s」の形から進んだ%d手目、%s') % (short, len(moves), last)
    last_to = to_of(moves[-1])
    pushed = moves[-1][1] != '*' and board.sq[last_to][1] == 'FU' and not taken[-1]
    if taken[-1]:
        happened = '%sと%sを取ってきました。' % (opening, name(BASE.get(taken[-1], taken[-1])))
    elif pushed:
        happened = '%sと歩を突いてきました。' % opening
    else:
        happened = '%sと指してきました。' % opening
    # The hint names the answer's kind only where no accepted move is of another kind.
    kinds = {kind_of(m, moves[-1], board, taken[-1]) for m in facts['accepted']} | {kind}
    look_for = LOOK_FOR[kind if len(kinds) == 1 else 'other']
    if kind == 'capture' and pushed and to_of(answer) == last_to and len(kinds) == 1:
        look_for = '突いてきた歩にどう応じるか考えてください。'
    question = happened + '%sの次の一手は？%s' % (SIDE[mover], look_for)
    to = to_of(answer)
    if kind == 'recapture':
        # What it takes is the piece that took there, not the piece that was taken.
        motif = '%sの%sを取り返す手' % (square_name(to), name(board.sq[to][1]))
    elif kind == 'capture' and pushed and to == last_to:
        motif = '%sに突いてきた歩を取る手' % square_name(to)
    elif kind == 'capture':
        motif = '%sの%sを取る手' % (square_name(to), name(board.sq[to][1]))
    elif kind == 'meet':
        motif = '%sの歩に自分の歩をぶつける手' % square_name((to[0], to[1] + (-1 if mover == '+' else 1)))
    else:
        motif = quiet_motif(board, after, answer, kind)
    body = ['正解は%sで、%sです。' % (answer_text, motif) if motif else '正解は%sです。' % answer_text]
    first_f, first_g = sign * facts['fairy'], sign * facts['gps']
    ahead = None if first_f * first_g <= 0 or abs(first_f) < 150 else ('先手' if first_f > 0 else '後手')
    comment = lesson_comment(lesson[5][len(moves)][1], ahead) if on_line else ''
    if comment:
        body.append(comment)
    others = []
    for m in facts['accepted']:
        text = named(m)[0]
        body.append('%sも有力です。' % text)
        others.append((m, '%sも有力で、正解です。この定跡では%sと指されます。' % (text, answer_text)))
    for m, reply in facts['refuted']:
        pair = named(m, reply)
        bite = replay(moves + [m])[0].sq.get(to_of(reply)) if reply[1] != '*' else None
        why = '、%sを取られます' % name(bite[1]) if bite else 'て、正解の手より悪くなります'
        body.append('%sには%sと返され%s。' % (pair[0], pair[1], why))
    standing = standing_words(first_f, first_g)
    if standing:
        body.append('%sで%s。' % (answer_text, standing))
    return {'lesson': lesson, 'moves': moves + [answer], 'question': question, 'explanation': ''.join(body),
            'kind': kind, 'others': others, 'takes_last': takes_last(moves[-1], answer)}


def cap_taking(problems):
    """The problems with those that take the piece just moved cut to a third of the quiz, the latest in a line
    first: the quiz is to teach the openings' own moves."""
    taking = sorted((p for p in problems if p['takes_last']), key=lambda p: len(p['moves']))
    others = len(problems) - len(taking)
    keep = set(map(id, taking[:others // 2]))
    return [p for p in problems if id(p) in keep or not p['takes_last']]


def write_file(path, text):
    with open(path + '.tmp', 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(path + '.tmp', path)


def write(chosen, folders):
    problems = cap_taking([problem(lesson, moves, line, facts) for lesson, moves, line, facts in chosen])
    problems.sort(key=lambda p: (list(folders).index(p['lesson'][0]), p['lesson'][1], p['lesson'][3],
                                 len(p['moves']), p['moves']))
    index, rows = [], []
    strategies = {}
    for p in problems:
        strategies.setdefault((p['lesson'][0], p['lesson'][1], p['lesson'][3]), []).append(p)
    for course in folders:
        index.append('%s\t%s\\' % (course, folders[course]))
        chapters = sorted({k[1] for k in strategies if k[0] == course})
        for cn, chapter in enumerate(chapters, 1):
            lessons_of = sorted(k for k in strategies if k[0] == course and k[1] == chapter)
            index.append('-%s\t%d' % (strategies[lessons_of[0]][0]['lesson'][2].split(' ', 1)[-1], cn))
            for sn, key in enumerate(lessons_of, 1):
                group = strategies[key]
                index.append('--%s\t%d' % (group[0]['lesson'][4].split(' ', 1)[-1], len(group)))
                for pn, p in enumerate(group, 1):
                    fields = ['%s/%02d%02d%02d' % (folders[course], cn, sn, pn), ' '.join(p['moves']), p['question'],
                              p['explanation']]
                    for move, text in p['others']:
                        fields += [move, text]
                    rows.append('\t'.join(fields))
    header = ('# The opening next-move quiz: "type folder/CCSSNN<TAB>the line (USI) whose last move is the answer<TAB>the\n'
              '# question<TAB>the explanation[<TAB>another right move (USI)<TAB>its text]...". Made by\n'
              '# scripts/make-opening-quiz; the index is josekitsugi_index.txt.\n')
    write_file(os.path.join(TRAINING, 'josekitsugi.txt'), header + '\n'.join(rows) + '\n')
    write_file(os.path.join(TRAINING, 'josekitsugi_index.txt'), '\n'.join(index) + '\n')
    print('%d problems, %d taking the piece just moved, %d with other right moves' % (
        len(rows), sum(p['takes_last'] for p in problems), sum(bool(p['others']) for p in problems)))
    return problems
