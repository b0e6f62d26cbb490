"""Writes the viewers' data from the judged pool games (scripts/make-viewing-games): each set's slots keep their
players and places; each slot gets the next pool game whose result the slot needs (the tournament's brackets
fix theirs), its commentary from the board and the judged turning points, and the lists their results and
openings from our classifier."""
import json
import os
import re
import subprocess

from viewing_board import NAME, VALUE, BASE, Board, castle, move_names, square_name, usi_move
import viewing_phrases as vp

SETS_ORDER = ('kumoya', 'league', 'famous')
CLASS_TEXT = {'M': '名人戦七番勝負', 'A': 'Ａ級順位戦', 'B1': 'Ｂ級１組順位戦', 'B2': 'Ｂ級２組順位戦',
              'C1': 'Ｃ級１組順位戦', 'C2': 'Ｃ級２組順位戦'}
RUN_ENGINES = {
    'own': 'hayateban level 41 1000ms against itself, book openings',
    'furi': 'hayateban level 41 1000ms against itself, book openings (振飛車 style)',
    'gps': 'hayateban level 41 1000ms against gpsusi Thread=1 LimitDepth=10 BookDepth=30 byoyomi 1000',
    'gpsf': 'hayateban level 41 1000ms (振飛車 style) against gpsusi Thread=1 LimitDepth=10 BookDepth=30 byoyomi 1000',
}
# A later pool's runs (own2, gps3 ...) play as the run of their name without the number.
RUN_ENGINES.update({run + n: RUN_ENGINES[run] for run in list(RUN_ENGINES) for n in '23'})
MAKING = "'made by scripts/make-viewing-games: "
OUR_LOSS, GPS_LOSS = 150, 100  # a turning point: the move loses this much by our analysis and by gpsusi's


def side_name(side):
    return '先手' if side == '+' else '後手'


class Replay:
    """A game replayed with what each move did on the board."""

    def __init__(self, moves):
        self.moves = moves
        self.boards = [Board()]
        self.facts = []
        usi, b = [], Board()
        for m in moves:
            usi.append(usi_move(m, b))
            b.play(m)
        names = move_names(Board().sfen(), usi)
        previous_to, previous_taken = None, None
        for m, text in zip(moves, names):
            b = self.boards[-1].copy()
            to = (int(m[3]), int(m[4]))
            taken, before = b.play(m)
            self.facts.append(self._facts(m, b, text, taken, before, to, previous_to if previous_taken else None))
            self.boards.append(b)
            previous_to, previous_taken = to, taken

    @staticmethod
    def _facts(m, b, text, taken, before, to, previous_to):
        side = m[0]
        enemy = '-' if side == '+' else '+'
        f = {'text': text, 'side': side, 'kind': m[5:7], 'taken': taken, 'drop': m[1:3] == '00',
             'promoted': before is not None and before != m[5:7], 'recapture': to == previous_to and taken,
             'check': b.in_check(enemy)}
        # What the moved piece now attacks: enemy pieces worth a silver or more, or anything undefended.
        targets = []
        for sq in b.attacks(to):
            p = b.sq.get(sq)
            if p and p[0] == enemy and p[1] != 'OU':
                defended = bool(b.attackers(sq, enemy))
                if VALUE[p[1]] > VALUE[m[5:7]] or not defended:
                    targets.append(p[1])
        f['targets'] = sorted(set(targets), key=lambda k: -VALUE[k])
        king = b.king(enemy)
        near = 0
        if king:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    sq = (king[0] + dx, king[1] + dy)
                    if (dx or dy) and sq in b.attacks(to):
                        near += 1
        f['near_king'] = near
        return f


def describe(f):
    """What a move did, in a player's words (a sentence body without the final 。)."""
    t = kif_to_plain(f['text'])
    if f['drop']:
        t = t[:-1] if t.endswith('打') else t
    if f['recapture']:
        act, done = '%sと取り返して' % t, '%sと取り返した' % t
    elif f['taken']:
        act, done = '%sと%sを取って' % (t, NAME[f['taken']]), '%sと%sを取った' % (t, NAME[f['taken']])
    elif f['drop']:
        act, done = '%sと打って' % t, '%sと打った' % t
    elif f['promoted']:
        act, done = '%sと成り込んで' % t, '%sと成り込んだ' % t
    else:
        act, done = '%sとして' % t, '%sと指した' % t
    targets = [k for k in f['targets'] if f['kind'] != 'OU' or VALUE[k] >= 5]
    if f['check'] and targets:
        return act + '王手%s取りをかけた' % NAME[targets[0]]
    if f['check']:
        return act + '王手をかけた'
    if len(targets) >= 2:
        return act + '%sと%sの両取りをかけた' % (NAME[targets[0]], NAME[targets[1]])
    if targets:
        return act + '%sに当てた' % NAME[targets[0]]
    if f['near_king'] >= 2:
        return act + '玉の周りに利きを足した'
    return done


def kif_to_plain(t):
    """A KIF move text as a comment writes it: no blank, and the dragon as the game's record writes it (竜; our
    analysis' lines write 龍)."""
    return t.replace('\u3000', '').replace('龍', '竜')


def plain(t):
    """A move's text without its qualifiers (the same move with or without 右, 打 ...)."""
    return kif_to_plain(t).rstrip('右左直上引寄行打')


def turning_comment(replay, j, next_judged, game_no, outside=None):
    """The comment on a judged mistake: what the move did, the judged swing by both engines, the better move
    and what the reply did; `outside` the other engines' losses for the mover (gpsusi's from `j` unless given)."""
    n = j['ply']
    f = replay.facts[n - 1]
    side = f['side']
    sign = 1 if side == '+' else -1
    # Each engine's size word is its own: ours beside the swing it states, gpsusi's (another scale) without
    # its figures.
    outside = [(j['gps'][0] - j['gps'][1]) * sign] if outside is None else outside
    text = describe(f) + '。' + vp.mistake_text('%s/%s' % (game_no, n), sign, j['ours'], outside)
    best = [kif_to_plain(w) for w in j['line']]
    if best and plain(best[0]) != plain(f['text']) and not best[0].endswith('同'):
        text += vp.line_text('%s/%s' % (game_no, n), best[0], best[1:3])
    if n < len(replay.facts):
        r = replay.facts[n]
        enemy_castle = castle(replay.boards[n], side)
        if next_judged and next_judged['ply'] == n + 1 and next_judged['line'] and \
                plain(next_judged['line'][0]) == plain(r['text']):
            text += vp.pick('%s/%s' % (game_no, n), vp.REPLY_FORMS).format(d=describe(r))
        elif r['check'] or r['targets'] or r['taken'] or r['near_king'] >= 2:
            text += '実戦は%s。' % describe(r)
        if r['near_king'] >= 2 and enemy_castle:
            text += '%sの%sに迫る一手だ。' % (side_name(side), enemy_castle)
    return text


def castle_comments(replay):
    """The ply each side's king first settles in a named castle (kept 6 plies)."""
    out = []
    for side in '+-':
        seen = None
        for n in range(10, min(len(replay.boards), 61)):
            name = castle(replay.boards[n], side)
            if name and all(castle(replay.boards[k], side) == name for k in range(n, min(n + 6, len(replay.boards)))):
                if name != seen:
                    f = replay.facts[n - 1]
                    who = side_name(side)
                    if f['side'] == side:
                        text = '%sで%sは%sに囲った。' % (kif_to_plain(f['text']), who, name)
                    else:
                        text = '%sの玉は%sに収まっている（%d手目）。' % (who, name, n)
                    out.append((n, text))
                    seen = name
                    if len(out) >= 4:
                        break
            if seen:
                break
    return out


def contact_move(replay, n):
    """The move of the plies just before the capture at facts[n] that the capture answers: the first pawn pushed or
    dropped face to face with what the capture takes, or else the move just before that put the taken piece there;
    None when neither did."""
    taken_on = (int(replay.moves[n][3]), int(replay.moves[n][4]))
    for k in range(max(n - 4, 0), n):
        f, m = replay.facts[k], replay.moves[k]
        if f['taken']:
            continue
        to = (int(m[3]), int(m[4]))
        ahead = (to[0], to[1] - 1) if f['side'] == '+' else (to[0], to[1] + 1)
        if f['kind'] == 'FU' and taken_on == ahead and replay.boards[n].sq.get(to) == (f['side'], 'FU'):
            return k
    return n - 1 if n > 0 and replay.moves[n - 1][3:5] == replay.moves[n][3:5] else None


def first_fight(replay):
    """The first capture after the opening: the ply of the move that started the fight (the pawn that first met an
    enemy piece, where one did) and its comment."""
    for n in range(12, len(replay.facts)):
        f = replay.facts[n]
        if f['taken']:
            k = contact_move(replay, n)
            if k is not None:
                start = replay.facts[k]
                if k == n - 1:
                    return n, '%sの仕掛けに%sと応じ、ここから戦いが始まった。' % (
                        kif_to_plain(start['text']), kif_to_plain(f['text']))
                return k + 1, '%sの仕掛けで駒がぶつかり、%d手目で戦いが始まった。' % (kif_to_plain(start['text']), n + 1)
            return n + 1, '%sと%sを取って駒がぶつかり、%d手目で戦いが始まった。' % (
                kif_to_plain(f['text']), NAME[f['taken']], n + 1)
    return None


def hand_text(board, side):
    parts = []
    for k in ['HI', 'KA', 'KI', 'GI', 'KE', 'KY', 'FU']:
        c = board.hands[side].get(k, 0)
        if c:
            parts.append(NAME[k] + ('' if c == 1 else '一二三四五六七八九'[c - 1] if c <= 9 else str(c)))
    return '・'.join(parts) if parts else 'なし'


def end_comment(replay, result, names, values):
    n = len(replay.moves)
    last = replay.facts[-1]
    board = replay.boards[-1]
    if result == '千日手':
        return '%d手目%sで同じ局面が四度目となり千日手が成立した。指し直しとなる。' % (n, kif_to_plain(last['text']))
    winner = '+' if result == '先手' else '-'
    loser = '-' if winner == '+' else '+'
    win_name, lose_name = (names[0], names[1]) if winner == '+' else (names[1], names[0])
    mate = [v for p, v in values.items() if p >= n - 2 and abs(v) >= 30000]
    text = 'まで%d手、最後は%s。' % (n, describe(last))
    kc = board.king(loser)
    where = '%sの玉（%s）' % (side_name(loser), square_name(kc)) if kc else side_name(loser) + 'の玉'
    # The engine's mate is its reading, not a mate on the board: the board's own claims are left to the checker.
    if mate and last['check']:
        text += '%sは王手を逃れても先がなく、' % where
    elif mate:
        text += '疾風の読みでは%sの勝ちが決まっており、' % side_name(winner)
    elif last['check']:
        text += '%sは王手を逃れても先がなく、' % where
    else:
        text += '%sの持ち駒は%sで反撃も届かず、' % (side_name(loser), hand_text(board, loser))
    text += '%sが投了した。%sの勝ち。' % (lose_name, win_name)
    return text


def losses(replay, judged):
    """Each judged move's loss for its mover by our analysis and by gpsusi, with whether the game was still open
    before it: (k, ply, ours, gpsusi's, open)."""
    out = []
    for k, j in enumerate(judged):
        n = j['ply']
        if n >= len(replay.moves):
            continue
        side = 1 if replay.facts[n - 1]['side'] == '+' else -1
        open_game = abs(j['ours'][0]) < 1500 and abs(j['gps'][0]) < 3000 and abs(j['gps'][1]) < 30000
        out.append((k, n, (j['ours'][0] - j['ours'][1]) * side, (j['gps'][0] - j['gps'][1]) * side, open_game))
    return out


def game_comments(replay, judged, result, names, intro, values, game_no=''):
    """The commentary of one game: (ply, text) rows."""
    rows = [(0, intro)]
    taken = {0}
    judged_losses = losses(replay, judged)
    kept = [k for k, n, ours, theirs, open_game in judged_losses if ours >= OUR_LOSS and theirs >= GPS_LOSS and open_game]
    if not kept:
        # A quiet game: the move both engines see lose most, where both see it lose.
        scored = [(min(ours, theirs), k) for k, n, ours, theirs, open_game in judged_losses
                  if ours >= 60 and theirs >= 60 and open_game]
        kept = [max(scored)[1]] if scored else []
    points = [(judged[k]['ply'], turning_comment(replay, judged[k], judged[k + 1] if k + 1 < len(judged) else None, game_no))
              for k in kept]
    for n, text in points:
        rows.append((n, text))
        taken.add(n)
    fight = first_fight(replay)
    if fight and all(abs(fight[0] - t) >= 3 for t in taken):
        rows.append(fight)
        taken.add(fight[0])
    for n, text in castle_comments(replay):
        if all(abs(n - t) >= 2 for t in taken):
            rows.append((n, text))
            taken.add(n)
    rows.append((len(replay.moves), end_comment(replay, result, names, values)))
    return sorted(rows)


def read_tab(path):
    return [l.rstrip('\n').split('\t') for l in open(path, encoding='utf-8')]


RANGING_BY_FILE = {5: '中飛車', 6: '四間飛車', 7: '三間飛車', 8: '向い飛車', 9: '向い飛車'}


def rook_types(moves, types):
    """The classifier's types, where it found none (その他) the type of the file the side's rook stood on last in
    the first 30 moves (a rook exchanged off is still a static rook's)."""
    board = Board()
    files = {}
    for m in moves[:30]:
        board.play(m)
        for (f, r), (s, k) in board.sq.items():
            if k in ('HI', 'RY'):
                files[s] = f if s == '+' else 10 - f
    out = list(types)
    for i, side in enumerate('+-'):
        if out[i] == 'その他' and side in files:
            out[i] = RANGING_BY_FILE.get(files[side], '居飛車')
    ranging = set(RANGING_BY_FILE.values())
    if out[0] in ranging and out[1] in ranging:
        out = ['相振り飛車', '相振り飛車']
    return tuple(out)


def opening_phrase(types, names):
    a, b = types
    ranging = ('四間飛車', '三間飛車', '向い飛車', '中飛車')
    if a == b and a not in ('居飛車', 'その他'):
        return '%sと%sの一局は%sの戦型になった。' % (names[0], names[1], a)
    if a in ranging or b in ranging:
        return '先手の%sは%s、後手の%sは%sで対抗する。' % (names[0], a, names[1], b)
    if a == b == '居飛車':
        return '%sと%sの相居飛車で、定跡の駒組みから始まった。' % (names[0], names[1])
    return '先手の%sは%s、後手の%sは%sを選んだ。' % (names[0], a, names[1], b)


def list_opening(types):
    a, b = types
    if a == b:
        return a
    for t in (a, b):
        if t not in ('居飛車', 'その他', '居飛車急戦', '居飛車穴熊', '左美濃'):
            return t
    for t in (a, b):
        if t not in ('居飛車', 'その他'):
            return t
    return '居飛車' if '居飛車' in (a, b) else 'その他'


def write(pool, data, tool, games, sets=None):
    """Remakes the named sets, in that order, from the pool; the other sets keep their games, and a set waiting
    to be remade stays marked so."""
    from viewing_board import usi_move
    sets = sets or SETS_ORDER
    judged_dir = os.path.join(pool, 'judged')
    unjudged = [g for g in games if not os.path.exists(os.path.join(judged_dir, g['key'] + '.json'))]
    games = [g for g in games if g not in unjudged]
    records = read_tab(os.path.join(data, 'records.txt'))
    waiting = set()
    for f in records:
        if f and f[0].startswith('# not yet remade at full strength:'):
            waiting = set(f[0].split(':', 1)[1].split('(')[0].split())
    old_comments = {}
    for f in read_tab(os.path.join(data, 'comments.txt')):
        if len(f) == 3 and f[1] == '0':
            old_comments[f[0]] = f[2]
    classes, listed_first = {}, {}
    for line in open(os.path.join(data, 'meijin', 'fightlist.csv'), encoding='utf-8'):
        r = line.rstrip('\n').split(',')
        if not line.startswith('#') and len(r) == 10:
            classes['meijin/%s/%s.dat' % (r[0], r[1])] = r[3]
            listed_first['meijin/%s/%s.dat' % (r[0], r[1])] = r[4]
    slots = [f for f in records if len(f) == 5 and not f[0].startswith('#')]
    kind = lambda dest: 'kumoya' if dest.startswith('kumoya/') else 'famous' if '/meikyoku/' in dest else 'league'
    free = list(games)
    chosen = {}
    for want in sets:
        for dest, number, first, second, result in slots:
            if kind(dest) != want:
                continue
            # The tournament's brackets fix its results; a repetition draw needs a real one, and a list slot
            # without one in the pool takes a decisive game, one with the slot's winner where the pool has it
            # (the lists keep their balance of results).
            need = result if want == 'kumoya' else None
            pick = None
            if result == '千日手' or want != 'kumoya':
                pick = next((g for g in free if g['result'] == result), None)
            if pick is None and (want != 'kumoya' or result != '千日手'):
                pick = next((g for g in free if (g['result'] == need if need else g['result'] != '千日手')), None)
            if pick is None:
                continue
            free.remove(pick)
            chosen[number] = pick
    # A set is remade whole or not at all: a set with a slot left over keeps its old games (the tournament's
    # repetition draw excepted: without a real one its bracket game is played once).
    kept_sets = set(SETS_ORDER) - set(sets)
    for want in sets:
        short = [f for f in slots if kind(f[0]) == want and f[1] not in chosen and
                 not (want == 'kumoya' and f[4] == '千日手')]
        if short:
            kept_sets.add(want)
            for f in slots:
                if kind(f[0]) == want and f[1] in chosen:
                    free.append(chosen.pop(f[1]))
    kept = {f[1] for f in slots if kind(f[0]) in kept_sets}
    old_rows = [f for f in read_tab(os.path.join(data, 'comments.txt')) if len(f) == 3 and f[0] in kept]
    missing = [f[1] for f in slots if f[1] not in chosen and f[1] not in kept]
    # A tournament repetition draw without a real one in the pool: its bracket game is played once.
    for dest, number, *_ in slots:
        if number in missing and dest.startswith('kumoya/') and re.search(r'-\d+s\.kif$', dest):
            season = os.path.join(data, dest.split('/kifu/')[0], 'joshi_open.txt')
            text = open(season, encoding='utf-8').read()
            open(season, 'w', encoding='utf-8').write(text.replace('+s>+', '+>+').replace('+s<+', '+<+').replace(
                '決勝は千日手の指し直し。', '決勝は一局で決着。'))
    # Games: compact CSA with the making line.
    for number, g in chosen.items():
        end = '%SENNICHITE' if g['result'] == '千日手' else '%TORYO'
        with open(os.path.join(data, 'games', number + '.csa'), 'w', encoding='utf-8') as w:
            w.write(MAKING + RUN_ENGINES[g['run']] + '; pool game ' + g['key'] + '; no random plies\nPI\n+\n' +
                    '\n'.join(g['moves']) + '\n' + end + '\n')
    for number in missing:
        path = os.path.join(data, 'games', number + '.csa')
        if os.path.exists(path):
            os.remove(path)
    out = subprocess.run([tool, 'viewing-openings', data], capture_output=True, text=True, check=True).stdout
    types = {f[0]: rook_types(chosen[f[0]]['moves'], (f[1], f[2]))
             for f in (l.split('\t') for l in out.splitlines()) if len(f) == 3 and f[0] in chosen}
    # records.txt: the results of the league and famous games follow their new games; missing slots go.
    not_remade = sorted((kept_sets & set(sets)) | (kept_sets & waiting))
    new_records = ['# not yet remade at full strength: %s (scripts/make-viewing-games)' % ' '.join(not_remade)] \
        if not_remade else []
    comments = ['# Our commentary: game (games/NN.csa), ply (0 the start position), text. Lines of '
                                 'one ply are joined. Made by scripts/make-viewing-games.']
    results = {}
    for f in records:
        if len(f) != 5 or f[0].startswith('#'):
            if f and f[0].startswith('#') and 'make-viewing-more' not in f[0] and 'not yet remade' not in f[0]:
                new_records.append('\t'.join(f))
            continue
        dest, number, first, second, result = f
        if number in kept:
            new_records.append('\t'.join(f))
            continue
        if number not in chosen:
            continue
        g = chosen[number]
        result = g['result']
        results[dest] = (result, len(g['moves']), list_opening(types.get(number, ('その他', 'その他'))))
        new_records.append('\t'.join([dest, number, first, second, result]))
        names = (listed_first.get(dest, first) if first in ('@', '＠') else first, second)
        old = old_comments.get(number, '')
        if kind(dest) == 'kumoya':
            part = {'Y': '予選', 'H': '本戦', 'B': '決勝五番勝負'}[dest.split('/')[1][-1]]
            context = old.split('。')[0] + '。' if old else 'クモヤ女子オープン%sの一局。' % part
            if '指し直し' in context and not any(c for c in chosen.values() if c['result'] == '千日手'):
                context = context.replace('の指し直し局', '')
        elif kind(dest) == 'famous':
            m = re.match(r'meijin/meikyoku/0*(\d+)_(\d+)\.dat', dest)
            context = '第%s期名人戦第%s局。' % m.groups()
        else:
            context = '%s年度%sの一局。' % (dest.split('/')[1], CLASS_TEXT.get(classes.get(dest), '順位戦'))
        if first in ('@', '＠'):
            context = old  # the record names its first player by a sign; the list gives the name
        intro = context + opening_phrase(types.get(number, ('その他', 'その他')), names)
        replay = Replay(g['moves'])
        judged = json.load(open(os.path.join(judged_dir, g['key'] + '.json')))
        from viewing_judge import game_values
        for ply, text in game_comments(replay, judged, result, names, intro, game_values(g['kif']), number):
            comments.append('%s\t%d\t%s' % (number, ply, text))
    with open(os.path.join(data, 'records.txt'), 'w', encoding='utf-8') as w:
        w.write('\n'.join(new_records) + '\n')
    comments += ['\t'.join(f) for f in old_rows]
    with open(os.path.join(data, 'comments.txt'), 'w', encoding='utf-8') as w:
        w.write('\n'.join(comments) + '\n')
    # The lists.
    for name, dest_of, cols in (('fightlist.csv', lambda r: 'meijin/%s/%s.dat' % (r[0], r[1]), (6, 7, 8)),
                                ('mei_list.csv', lambda r: 'meijin/meikyoku/%s_%s.dat' % (r[0].zfill(2), r[1]),
                                 (5, 6, 7))):
        path = os.path.join(data, 'meijin', name)
        out_rows = []
        for line in open(path, encoding='utf-8').read().splitlines():
            r = line.split(',')
            if not line.startswith('#') and len(r) > cols[2]:
                dest = dest_of(r)
                if dest not in results:
                    if any(f[0] == dest and f[1] in kept for f in slots):
                        out_rows.append(line)
                    continue
                res, count, opening = results[dest]
                r[cols[0]], r[cols[1]], r[cols[2]] = res, str(count), opening
            out_rows.append(','.join(r))
        open(path, 'w', encoding='utf-8').write('\n'.join(out_rows) + '\n')
    # The master dojo's games (no commentary, so judged or not): the unused pool games first, then the viewers'
    # own (another view of one game where the pool ran short), as USI lines for make-mode-data
    # meijin-from-games.
    with open(os.path.join(pool, 'meijin-games.txt'), 'w', encoding='utf-8') as w:
        for g in free + unjudged + list(chosen.values()):
            if g['result'] == '千日手':
                continue
            b = Board()
            usi = []
            for m in g['moves']:
                usi.append(usi_move(m, b))
                b.play(m)
            w.write('%s\t%s\t%s\n' % (g['key'], RUN_ENGINES[g['run']], ' '.join(usi)))
    print('%d games written, sets kept as they were: %s (not yet remade: %s), slots gone: %s; %d pool games unused'
          % (len(chosen), ' '.join(sorted(kept_sets)) or 'none', ' '.join(not_remade) or 'none',
             ' '.join(missing) or 'none', len(free)))
