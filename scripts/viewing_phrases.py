"""The commentary's words for a judged turning point (scripts/viewing_write.py writes them, scripts/mend-texts
rewrites shipped comments with them): how bad the move is in each engine's own view, our engine's with its
standing before and after in a player's words and the value once, the other engines as 「別のソフト」 by the
least loss they agree on and never by their figures (another scale), and the reply in varied words."""
import zlib

# The loss a mistake's word needs, by the least any engine saw it lose: a move no outside engine confirms is not
# called a mistake at all.
CONFIRMED = 100
# A mistake's size by its loss: the word a commentator uses from each lower bound up. The claim checker
# (make-mode-data check-claims) holds our engine's word to the swing stated beside it with the same bounds.
SIZES = ((800, '大きな悪手'), (400, '悪手'), (150, 'やや緩い手'), (0, '小さな緩み'))


def size_word(loss):
    return next(word for bound, word in SIZES if loss >= bound)


def standing(v):
    """A value (first player's view) in a player's words, the value once: 互角（+120）, 後手優勢（-1417）."""
    if abs(v) >= 30000:
        return ('先手' if v > 0 else '後手') + 'の勝ち（詰みあり）'
    a = abs(v)
    if a < 300:
        return '互角（%+d）' % v
    word = '有利' if a < 800 else '優勢' if a < 2000 else '勝勢'
    return '%s%s（%+d）' % ('先手' if v > 0 else '後手', word, v)


def side_of(v):
    return 0 if abs(v) < 300 else (1 if v > 0 else -1)


def swing_text(before, after, loss):
    """Our analysis' judgement of the move: its size word (by `loss`, the mover's loss) and the values before and
    after it in words, one sentence."""
    said = '疾風の解析では%sで、' % (size_word(loss) if loss >= 60 else 'ほとんど損のない手')
    if side_of(before) == side_of(after) == 0:
        return said + '互角のまま（%+d→%+d）%sに傾いた。' % (before, after, '先手' if after > before else '後手')
    if side_of(before) == side_of(after):
        verb = '差が広がった' if abs(after) > abs(before) else '差が縮まった'
        return said + '%sから%sへ%s。' % (standing(before), standing(after), verb)
    return said + '%sから%sへ傾いた。' % (standing(before), standing(after))


def pick(key, choices):
    """One of the choices, the same for the same key (a game and ply), spread over the texts."""
    return choices[zlib.crc32(key.encode()) % len(choices)]


# The other engines' word: the same as ours, a bigger or a smaller one. Where two disagree (one sees the move
# lose, the other not) they have no size to give, and a commentator leaves them out.
AGREE_ONE = ('別のソフトも{w}と見ている。', '別のソフトの判定も{w}だった。', '別のソフトも同じく{w}と判定した。')
BIGGER_ONE = ('ただし別のソフトは{w}と見ており、その見方では損はもっと大きい。', '別のソフトの判定はさらに厳しく、{w}だった。')
SMALLER_ONE = ('別のソフトの判定では{w}にとどまる。', '一方、別のソフトは{w}と軽く見ている。')
AGREE_TWO = ('別の二つのソフトもそろって{w}と見ている。', '別の二つのソフトの判定もそろって{w}だった。',
             '別の二つのソフトも同じく{w}と判定した。', 'ほかの二つのソフトの見方も{w}で一致している。')
BIGGER_TWO = ('ただし別の二つのソフトはそろって{w}と見ており、その見方では損はもっと大きい。',
              '別の二つのソフトの判定はさらに厳しく、そろって{w}だった。',
              'ほかの二つのソフトはそろって{w}と見ている。疾風の見立てより重い一手だ。')
SMALLER_TWO = ('別の二つのソフトの判定ではそろって{w}にとどまる。', '一方、別の二つのソフトはそろって{w}と軽く見ている。',
               'ほかの二つのソフトの見方はそろって{w}で、疾風ほど重くは見ていない。')
ORDER = [word for _, word in SIZES]


def outside_text(key, ours, losses):
    """What the other engines (their losses for the mover, one engine or two) make of a move our analysis calls
    `ours` (its size word, '' for none): the size of the least loss they all see; nothing unless all see one."""
    if not losses or min(losses) < CONFIRMED:
        return ''
    word = size_word(min(losses))
    two = len(losses) == 2
    if word == ours:
        forms = AGREE_TWO if two else AGREE_ONE
    elif not ours or ORDER.index(word) < ORDER.index(ours):
        forms = BIGGER_TWO if two else BIGGER_ONE
    else:
        forms = SMALLER_TWO if two else SMALLER_ONE
    return pick(key, forms).format(w=word)


def mistake_text(key, sign, ours, outside):
    """The judgement sentences of a mistake: `ours` our analysis' values before and after it (first player's
    view), `sign` +1 where the first player moved, `outside` the other engines' losses for the mover."""
    before, after = ours
    loss = (before - after) * sign
    return swing_text(before, after, loss) + outside_text(key + '/second', size_word(loss) if loss >= 60 else '', outside)


REPLY_FORMS = (
    '対して{d}のが、疾風の読み筋どおりの応手だった。',
    'これに{d}。疾風の読み筋にあった応手だ。',
    '相手はすかさず{d}。',
    '対して{d}。',
    '{d}のが的確な応手で、疾風もこの手を読んでいた。',
)

# Our better move and the line after it (moves as the record writes them).
LINE_FORMS = (
    'ここは{b}が本線で、以下{f}と進む読みだった。',
    '疾風の読みでは{b}が最善で、以下{f}と続く。',
    '代えて{b}なら、以下{f}という進行が疾風の本線だった。',
    '{b}がまさり、疾風は以下{f}と読んでいた。',
)


def line_text(key, best, follow):
    """Our better move `best` and the moves after it in our line (a list, maybe empty)."""
    if not follow:
        return 'ここは%sがまさった。' % best
    return pick(key + '/line', LINE_FORMS).format(b=best, f='、'.join(follow))
