#pragma once
// Position files from our own engine's games: every played move is scored by the engine's own search of the
// position after it, at a budget deeper than the game's, so the fit learns what the deeper search saw.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shogiban.h"
#include "learn/position_file.h"

// The mover's score of `move` on `board` as a position file stores it (the board comes back unchanged);
// false when there is none.
using move_scorer = std::function<bool(shogiban& board, move_word move, std::int16_t& score)>;

// The mover's stored score of a move from the search value of the position after it (that side to move's
// view, search_rules.h): a mate value becomes a mate distance one ply longer, the rest is negated and
// clamped. False for a value no finished search returns (a stopped search's window bound). `move_plies` is
// what the move adds to a mate's distance: 1, or 0 to store a root's own value negated.
bool mover_score_after(int value_after, std::int16_t& score, int move_plies = 1);

class Searcher;

// The engine's own scorer: the position after the move searched to `budget` - 100 (the move is the first
// ply) as a fresh search of that position, without the book; a move leaving no legal reply mates in one.
// Clears the searcher's tables first: a game leaves its positions there as draws (the repetition guard),
// which would score the game's own line as level.
move_scorer deeper_search_scorer(Searcher& searcher, int budget);

// The game of a played line for a position file: `moves` from the start position, the first `unscored` of
// them (a random opening) stored with kNoScore, every later one with the scorer's score; both players'
// teacher id is `teacher`. False with the reason in `error` when a move is not legal or the scorer gives no
// score: such a game is dropped, never written.
bool score_played_game(const std::vector<move_word>& moves, int unscored, game_result result, std::uint8_t teacher,
                       const move_scorer& scorer, position_game& game, std::string& error);

// The result of a game stopped at the move limit, judged by its last two scores as the first player sees
// them: a side at least `margin` ahead in both has won; else, or with fewer than two scores, drawn. (A game
// stopped with one side far ahead is no draw, and its positions would teach that it is.)
game_result judged_result(const position_game& game, int margin);
