#pragma once
// What a wrong answer meets, shown before the explanation: the reply that refutes the move played.
#include <string>

#include "core/types.h"

class kifu_tree;
class shogiban;
class Searcher;

// A next-move problem (the battle, the opening quiz): `before` is the problem's position and `played` the
// user's move. The reply is our engine's, searched to `depth` (1/100 ply): "▲５六歩には△２四角と返されます
// （指した後の形勢は手番側から見ておよそ-350点）。" followed by the explanation on a line of its own; the
// explanation alone when the move leaves the opponent no legal reply.
std::string WrongNextMoveText(Searcher& searcher, const shogiban& before, move_word played,
                              const std::string& explanation, int depth = 600);

// A mate problem played out on `played` against the defence, `answer` the problem's answer record (its root
// comment the explanation): the first attacker move off the answer and the defence's reply to it on the played
// line ("▲２三金には△１一玉と応じられます。"), or that it gave no check, then the explanation (or the answer's
// line when it has none). Empty when the played line never left the answer.
std::string WrongMateText(const kifu_tree& played, const kifu_tree& answer);
