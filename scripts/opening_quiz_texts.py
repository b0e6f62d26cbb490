"""The opening quiz's rows (scripts/make-opening-quiz): the engines' verdicts checked once more, answers that take the
piece just moved kept to a third, and each problem's question and explanation written from the board and the
verdicts."""
import os
import re

from viewing_board import Board, NAME, BASE, DIGITS, castle, usi_to_csa, move_names, square_name

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TRAINING = os.path.join(ROOT, "data", "training")
FOLDERS = {"居飛車": "ibisha", "振り飛車": "furibisha"}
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


def takes(moves, answer):
    """Whether the answer after the moves takes a piece."""
    return answer[1] != '*' and to_of(answer) in replay(moves)[0].sq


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
    'recapture': 'どの駒で取るのが良いか考えてください。',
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
    'other': 'この局面で一番良い手を考えてください。',
}


def lead_words(margin):
    """fairy-stockfish's lead of the answer over the best other move, as a player says it."""
    if margin >= 800:
        return 'ほかの手とは比べものにならない差です'
    if margin >= 400:
        return '大きな差です'
    if margin >= 250:
        return 'はっきりした差です'
    return '小さくない差です'


def standing_words(first_fairy, first_gps):
    """The game after the answer (first player's view by each engine) in a player's words: a side is named only
    where both engines put it ahead."""
    if abs(first_fairy) < 150 or first_fairy * first_gps <= 0:
        return '形勢はほぼ互角です'
    side = '先手' if first_fairy > 0 else '後手'
    if abs(first_fairy) < 400:
        return '%sがやや指しやすい形勢です' % side
    return '%sが有利な形勢です' % side


JUDGING = ('戦いやすい', '指しやすい', '有利', '優勢', '良くなり')


def lesson_comment(comments, ahead):
    """The lesson's comment on the move; a sentence that names a side as better stays only where both engines put
    that side (`ahead`, None when neither) ahead."""
    text = []
    for c in comments:
        if c.startswith('第') and '節　' in c:
            continue
        for sentence in re.findall(r'[^。]+。?', c.lstrip('○◇×')):
            if any(w in sentence for w in JUDGING) and (ahead is None or ahead not in sentence):
                continue
            text.append(sentence)
    return ''.join(text)


def problem(args, j, lesson, moves, line_move, kind_name, answer, other):
    """(row fields, facts) or None when the verdicts do not hold."""
    fairy = j.get('fairy', ' '.join(moves), 2)
    gps = j.get('gps', ' '.join(moves))
    if other.rstrip('+') == answer.rstrip('+'):
        return None  # promoting or not is no choice a student weighs against the answer
    ga, go = j.get('gps', ' '.join(moves + [answer])), j.get('gps', ' '.join(moves + [other]))
    if not (fairy and gps and ga and go) or gps['best'] != answer or ga['value'] is None or go['value'] is None:
        return None
    gv_a, gv_o = -ga['value'], -go['value']
    fv_a, fv_o = fairy['lines'][0][0], fairy['lines'][1][0]
    if gv_a - gv_o < args.gps_margin or abs(gv_a) > 2 * args.plausible:
        return None
    board, texts, taken = replay(moves)
    mover = board.turn
    sign = 1 if mover == '+' else -1
    after, answer_texts, _ = replay(moves + [answer])
    answer_text = answer_texts[-1].replace('同　', '同')
    other_board, other_texts, _ = replay(moves + [other])
    other_text = other_texts[-1].replace('同　', '同')
    kind = kind_of(answer, moves[-1], board, taken[-1])
    course, chapter, chapter_title, number, lesson_title, main = lesson[:6]
    short = lesson_title.split(' ', 1)[-1]
    last = texts[-1].replace('同　', '同')
    # The question: what was just played, then what to look for.
    if kind_name == 'line':
        opening = '「%s」の%d手目、%s' % (short, len(moves), last)
    elif kind_name == 'book':
        # A book game that passed through the lesson's line and went on its own way.
        opening = '「%s」の形から進んだ%d手目、%s' % (short, len(moves), last)
    else:
        _, line_texts, _ = replay(moves[:-1] + [main[len(moves) - 1][0]])
        # The line's move in brackets: a note, not a move of this board.
        opening = '「%s」で（定跡は%s）、%s' % (short, line_texts[-1].replace('同　', '同'), last)
    last_to = (int(moves[-1][2]), 'abcdefghi'.index(moves[-1][3]) + 1)
    pushed = moves[-1][1] != '*' and board.sq[last_to][1] == 'FU' and not taken[-1]
    if taken[-1]:
        happened = '%sと%sを取ってきました。' % (opening, name(BASE.get(taken[-1], taken[-1])))
    elif pushed:
        happened = '%sと歩を突いてきました。' % opening
    else:
        happened = '%sと指してきました。' % opening
    look_for = LOOK_FOR[kind]
    if kind == 'capture' and pushed and to_of(answer) == last_to:
        look_for = '突いてきた歩にどう応じるか考えてください。'
    question = happened + '%sの次の一手は？%s' % (SIDE[mover], look_for)
    # The explanation: what the answer does on the board, the lesson's words where the line plays it, the reply to
    # the best other move and how much the engines prefer the answer.
    # The answer and what it does, one sentence (the motif alone would read the same in many answers).
    to = (int(answer[2]), 'abcdefghi'.index(answer[3]) + 1)
    if kind == 'recapture':
        motif = '%sで取られた%sを取り返して、駒の損を取り戻す手' % (square_name(to), name(BASE.get(taken[-1], taken[-1])))
    elif kind == 'capture' and pushed and to == last_to:
        motif = '%sに突いてきた歩をすぐに取る手' % square_name(to)
    elif kind == 'capture':
        motif = '%sの%sを取る手' % (square_name(to), name(board.sq[to][1]))
    elif kind == 'meet':
        motif = '%sの歩に自分の歩をぶつける手' % square_name((to[0], to[1] + (-1 if mover == '+' else 1)))
    else:
        motif = quiet_motif(board, after, answer, kind)
    body = ['正解は%sで、%sです。' % (answer_text, motif) if motif else '正解は%sです。' % answer_text]
    first_f, first_g = sign * fv_a, sign * gv_a
    ahead = None if first_f * first_g <= 0 or abs(first_f) < 150 else ('先手' if first_f > 0 else '後手')
    if line_move:
        comment = lesson_comment(main[len(moves)][1], ahead)
        if comment:
            body.append(comment)
    # A deviation the lesson shows as its own variation: the lesson's words on that move.
    variation = [var[0][1] for ply, var in lesson[6] if kind_name == 'deviation' and ply == len(moves) and var
                 and var[0][0] == moves[-1]]
    comment = lesson_comment(variation[0], ahead) if variation else ''
    if comment:
        body.append('講座では%sについて「%s」と説明しています。' % (last, comment))
    fairy_reply = fairy['lines'][1][2][1] if len(fairy['lines'][1]) > 2 and len(fairy['lines'][1][2]) > 1 else ''
    gps_reply = go['best']
    if fairy_reply and fairy_reply == gps_reply:
        reply_text = replay(moves + [other, fairy_reply])[1][-1].replace('同　', '同')
        body.append('次善の%sには%sと返されます。' % (other_text, reply_text))
    else:
        body.append('次善の手は%sです。' % other_text)
    margin = fv_a - fv_o
    body.append('%sは二つのソフトがどちらも最善と見る手で、%sとの差は一方のソフトで%d点、もう一方で%d点と、%s。'
                % (answer_text, other_text, margin, gv_a - gv_o, lead_words(min(margin, gv_a - gv_o))))
    body.append('%sと指した後は%s（先手から見て一方のソフトで%+d点、もう一方で%+d点）。'
                % (answer_text, standing_words(sign * fv_a, sign * gv_a), sign * fv_a, sign * gv_a))
    return {'lesson': lesson, 'moves': moves + [answer], 'question': question, 'explanation': ''.join(body),
            'kind': kind, 'source': kind_name, 'margin': min(margin, gv_a - gv_o), 'fairy': (fv_a, fv_o),
            'gps': (gv_a, gv_o)}


def cap_taking(problems):
    """The problems with the captures cut to a third of the quiz, those the engines favour least first: those that
    take the piece just moved (recaptures and pushed pawns taken alike), and any other, for the rest of the quiz
    is to be the opening's own ideas."""
    taking = sorted((p for p in problems if p['kind'] in ('recapture', 'capture')), key=lambda p: p['margin'])
    others = len(problems) - len(taking)
    keep = set(map(id, taking[len(taking) - min(len(taking), others // 2):]))
    return [p for p in problems if id(p) in keep or p['kind'] not in ('recapture', 'capture')]


def write_file(path, text):
    with open(path + '.tmp', 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(path + '.tmp', path)


def refuted_lines(report, kept):
    """The lines of the shipped quiz's problems a scripts/sample-claims report finds a false claim in, added to
    those of earlier reports (`kept`, one line a line: a report names the problems as the quiz it judged numbers
    them)."""
    ids = set(re.findall(r'^- quiz (\S+) \(', open(report, encoding='utf-8').read(), re.M))
    lines = {}
    for line in open(os.path.join(TRAINING, 'josekitsugi.txt'), encoding='utf-8'):
        f = line.rstrip('\n').split('\t')
        if not line.startswith('#') and len(f) == 4:
            lines[f[0]] = f[1]
    refuted = {lines[i] for i in ids if i in lines}
    if os.path.exists(kept):
        refuted |= {l.strip() for l in open(kept, encoding='utf-8') if l.strip()}
    write_file(kept, ''.join(l + '\n' for l in sorted(refuted)))
    return refuted


def write(args, j, chosen):
    problems = [p for p in (problem(args, j, *c) for c in chosen) if p]
    if args.refuted:
        # A problem a second judgement refutes goes, and the cap below counts without it.
        refuted = refuted_lines(args.refuted, os.path.join(ROOT, 'build', 'opening-quiz', 'refuted.txt'))
        print('refuted by %s: %d' % (args.refuted, len(refuted)))
        problems = [p for p in problems if ' '.join(p['moves']) not in refuted]
    print('gpsusi puts the same answer %d or more ahead in %d' % (args.gps_margin, len(problems)))
    # The same answer on the same square (the 8th file's pawn taken after its push, say) at most --same times: the
    # quiz asks for the opening's several ideas, not one many times. Those the engines favour least go first.
    groups = {}
    for p in sorted(problems, key=lambda p: -p['margin']):
        groups.setdefault((p['kind'], p['moves'][-1][2:4], len(p['moves']) % 2), []).append(p)
    problems = [p for g in groups.values() for p in g[:args.same]]
    # No position twice (a book game may reach one by another order).
    boards = {}
    for p in sorted(problems, key=lambda p: (p['source'] != 'line', -p['margin'])):
        boards.setdefault(replay(p['moves'][:-1])[0].sfen(), p)
    problems = [p for p in problems if p in boards.values()]
    # A lesson whose book games run into many exchanges would fill the quiz: at most --book-share problems from
    # them, those that take nothing and the clearer first.
    from_book = {}
    for p in sorted((p for p in problems if p['source'] == 'book'),
                    key=lambda p: (p['kind'] in ('recapture', 'capture'), -p['margin'])):
        from_book.setdefault(p['lesson'][4], []).append(p)
    extra = {id(p) for g in from_book.values() for p in g[args.book_share:]}
    problems = [p for p in problems if id(p) not in extra]
    problems = cap_taking(problems)
    problems.sort(key=lambda p: (list(FOLDERS).index(p['lesson'][0]), p['lesson'][1], p['lesson'][3],
                                 len(p['moves']), p['moves']))
    index, rows = [], []
    strategies = {}
    for p in problems:
        strategies.setdefault((p['lesson'][0], p['lesson'][1], p['lesson'][3]), []).append(p)
    for course in FOLDERS:
        index.append('%s\t%s\\' % (course, FOLDERS[course]))
        chapters = sorted({k[1] for k in strategies if k[0] == course})
        for cn, chapter in enumerate(chapters, 1):
            lessons_of = sorted(k for k in strategies if k[0] == course and k[1] == chapter)
            index.append('-%s\t%d' % (strategies[lessons_of[0]][0]['lesson'][2].split(' ', 1)[-1], cn))
            for sn, key in enumerate(lessons_of, 1):
                group = strategies[key]
                index.append('--%s\t%d' % (group[0]['lesson'][4].split(' ', 1)[-1], len(group)))
                for pn, p in enumerate(group, 1):
                    rows.append('%s/%02d%02d%02d\t%s\t%s\t%s' % (FOLDERS[course], cn, sn, pn, ' '.join(p['moves']),
                                                                 p['question'], p['explanation']))
    header = ('# The opening next-move quiz: "type folder/CCSSNN<TAB>the line (USI) whose last move is the answer<TAB>the\n'
              '# question<TAB>the explanation". Made by scripts/make-opening-quiz; the index is josekitsugi_index.txt.\n')
    write_file(os.path.join(TRAINING, 'josekitsugi.txt'), header + '\n'.join(rows) + '\n')
    write_file(os.path.join(TRAINING, 'josekitsugi_index.txt'), '\n'.join(index) + '\n')
    counts = {}
    for p in problems:
        taking = 'takes the piece just moved' if takes_last(p['moves'][-2], p['moves'][-1]) else 'other'
        took = 'takes a piece' if takes(p['moves'][:-1], p['moves'][-1]) else 'quiet'
        for k in (p['kind'], p['source'], taking, took):
            counts[k] = counts.get(k, 0) + 1
    print('%d problems: %s' % (len(rows), ', '.join('%s %d' % kv for kv in sorted(counts.items()))))
    return problems
