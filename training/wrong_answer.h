#pragma once
// What a wrong answer meets, shown before the explanation: the reply that refutes the move played.
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

class kifu_tree;
class shogiban;
class Searcher;

// Wrong moves judged when a problem was made, each with its text ("▲５六銀には△同歩と返されます。…").
using WrongMoveTexts = std::vector<std::pair<move_word, std::string>>;

// A next-move problem (the battle, the opening quiz, the master dojo, the machine, the story's problems): `before`
// is the problem's position and `played` the user's move. Where the explanation already gives a reply to that move
// (judged when the problem was made), the explanation alone; where `judged` holds a text for the move, that text.
// Otherwise our engine searches the reply to `depth` (1/100 ply), and only what the board bears out is said, with
// no value: a reply that takes a piece ("▲５六銀には△同歩と取られます。") or one after which the search sees a
// mate ("…と返されて詰まされます。"); else, and when the move leaves the opponent no legal reply, the explanation
// alone. A reply said comes first, then the explanation on a line of its own (none when it is empty) without its
// reply to another move, so the text names one reply.
std::string WrongNextMoveText(Searcher& searcher, const shogiban& before, move_word played,
                              const std::string& explanation, int depth = 600, const WrongMoveTexts& judged = {});

// The same for the last move of a record's main line (a result may follow it), played from the position before it.
std::string WrongLastMoveText(Searcher& searcher, const kifu_tree& record, const std::string& explanation,
                              const WrongMoveTexts& judged = {});

// The explanation without its sentences that give a reply to a move ("…には△同歩と返されます。"); a line that
// opens with one goes whole (what follows there tells what that reply does).
std::string WithoutReplies(const std::string& explanation);

// A mate problem failed: `before` is its position with the attacker to move, `played` the moves made from there
// (the defence's replies included), `answer` its answer line from there (empty: the answer is not shown) and
// `explanation` the text it ships with (empty: the answer line is named instead). The refutation walks the
// played line to the first attacker move that gives no check ("▲５二金は王手ではないので、△４一玉と逃げられて
// 詰みません。" where df-pn proves that reply leaves no mate, else the rule of checks), or to the first check
// whose reply (the one played, or one found) df-pn proves leaves no mate ("▲２三金には△１一玉と逃げられて詰み
// ません。"). Where nothing is proved, the first move off the answer and the reply played to it. Then the
// explanation or "正解手順は ▲…… まで、3手詰です。". Empty when there is nothing to say.
std::string WrongMateText(const shogiban& before, const std::vector<move_word>& played,
                          const std::vector<move_word>& answer, const std::string& explanation);

// The verdict on a wrong answer: "不正解です。" and the reason on a line of its own, or `bare` when there is none.
std::string WrongVerdictText(const std::string& reason, const std::string& bare = "不正解です。");

// The moves of a record's main line from ply `from` on (from 0: all of them).
std::vector<move_word> RecordLineFrom(const kifu_tree& record, int from = 0);
// The board of a record at ply `ply` of its main line; false when the record does not set up or is shorter.
bool RecordBoardAt(const kifu_tree& record, int ply, shogiban& board);
