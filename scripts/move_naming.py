"""A text's move names held to the records' notation: where two pieces of a kind reach a square, the name carries
the word that tells them apart (▲５八金右), as `kifu --names` gives it (viewing_board.move_names)."""
import re

QUALIFIERS = '右左直上寄引行入'


def bare(name):
    """The name without the words that tell like pieces apart."""
    return re.sub('[%s]' % QUALIFIERS, '', name)


def unqualified(text, names):
    """[(the bare name, the name)] for each of `names` needing a qualifier that `text` writes without it."""
    out = []
    for name in names:
        short = bare(name)
        if short == name:
            continue
        # The bare name as a whole move: not the start of another (a qualified, promoting or dropped one).
        if re.search(re.escape(short) + '(?![%s成不打])' % QUALIFIERS, text):
            out.append((short, name))
    return out


def qualify(text, names):
    """`text` with each of `names` written with its qualifier where it stood bare."""
    for short, name in unqualified(text, names):
        text = re.sub(re.escape(short) + '(?![%s成不打])' % QUALIFIERS, name, text)
    return text
