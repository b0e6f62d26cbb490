"""The commentary's words for a judged turning point (scripts/viewing_write.py writes them, scripts/mend-texts
rewrites shipped comments with them): the standing in a player's words with the value once, how much the move
lost as both outside engines see it, the second engine as 「別のソフト」, and the reply in varied words."""
import zlib

# The loss a mistake's word needs, by the least any engine saw it lose: a move no outside engine confirms is not
# called a mistake at all.
CONFIRMED = 100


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


def swing_text(before, after):
    """Our analysis' values before and after the move, in words."""
    if side_of(before) == side_of(after) == 0:
        return '疾風の解析では互角の範囲ながら、%+dから%+dへ形勢が動いた。' % (before, after)
    if side_of(before) == side_of(after):
        verb = '差が広がった' if abs(after) > abs(before) else '差が縮まった'
        return '疾風の解析では%sから%sへ%s。' % (standing(before), standing(after), verb)
    return '疾風の解析では%sから%sへ傾いた。' % (standing(before), standing(after))


def severity(loss, after):
    """How a confirmed mistake is named, by the least loss the engines agree on."""
    if loss >= 800:
        return 'これが大きな悪手で、'
    if loss >= 400:
        return 'これが敗着につながる悪手で、' if abs(after) >= 1200 else 'ここが疑問手で、'
    if loss >= 150:
        return 'この手はやや緩く、'
    return '小さな緩みで、'


def pick(key, choices):
    """One of the choices, the same for the same key (a game and ply), spread over the texts."""
    return choices[zlib.crc32(key.encode()) % len(choices)]


REPLY_FORMS = (
    '対して{d}のが、疾風の読み筋どおりの応手だった。',
    'これに{d}。疾風の読み筋にあった応手だ。',
    '相手はすかさず{d}。',
    '対して{d}。',
    '{d}のが的確な応手で、疾風もこの手を読んでいた。',
)
SECOND_BIGGER = '別のソフトの判定では、この手で形勢をさらに大きく損ねている。'
SECOND_FORMS = (
    '別のソフトの判定でも、この手で形勢を損ねている。',
    '別のソフトもこの手を損と見ている。',
    '別のソフトの判定も同じ向きだった。',
)
