#pragma once
// Move generation from the attack lists. Moves are pseudo-legal: pieces move by their kind and the
// promotion and drop rules hold, but a move may leave the mover's king attacked and a pawn drop may
// give mate. Every generator appends to the list it is given and returns how many it appended.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pool.h"
#include "core/shogiban.h"

// Board moves of the side to move onto `target` whose kind (or promoted kind) is in `kind_mask`.
int generate_moves_to(const shogiban& board, move_list& out, int target, std::uint32_t kind_mask);
// Drops onto the empty `target`, in the order pawn, lance, knight, silver, gold, bishop, rook.
int generate_drops_to(const shogiban& board, move_list& out, int target, std::uint32_t kind_mask);
// Every pseudo-legal move, by target square (file-major), board moves before drops.
int generate_all_moves(const shogiban& board, move_list& out);
// Captures with their promotion variants, and promotions onto empty squares.
int generate_captures_promotions(const shogiban& board, move_list& out);
// Moves that may answer a check: captures of the checker, king moves, interpositions. The king's moves never
// step into attack: they are legal as they stand.
int generate_evasions(const shogiban& board, move_list& out);
// Evasions when the side to move's king has any opponent attack entry, else every move.
int generate_moves_or_evasions(const shogiban& board, move_list& out);
// Moves of the piece on `from` in the directions of `direction_mask` (bit = direction index; knights
// ignore it); with `quiet`, no captures and no promotions.
int generate_piece_moves(const shogiban& board, move_list& out, int from, std::uint32_t direction_mask, bool quiet);
// Moves and drops onto the squares between the king on `king_square` and the sliders checking it;
// with `pass_through`, the walk goes on past a checker backed by another slider on the same line.
int generate_interpositions(const shogiban& board, move_list& out, int king_square, bool pass_through);
// Moves onto `target` by pieces that do not stand on or already attack `reference`.
int generate_checking_moves_to(const shogiban& board, move_list& out, int target, std::uint32_t kind_mask,
                               int reference, bool no_promotion);
// Checking moves against the king on `king_square`, for the mate solvers; `non_captures` also
// suppresses promotions.
int generate_checks(const shogiban& board, move_list& out, int king_square, std::uint32_t kind_mask,
                    bool non_captures, bool no_drops);
// Moves and drops onto the squares next to `square` (mating-net test); with `knights`, also knight checks.
int generate_king_area_moves(const shogiban& board, move_list& out, int square, bool knights);
// Square numbers (not moves): attacked enemy pieces, then empty squares reachable with promotion.
int collect_target_squares(const shogiban& board, move_list& out);
// Square numbers of captures and of promotions.
int collect_capture_squares(const shogiban& board, move_list& out);
// Square numbers of enemy pieces attacked by the side to move.
int collect_attacked_enemy_squares(const shogiban& board, move_list& out);
// Removes repeated moves, keeping the first; removed ones are appended to `removed` when given.
// Returns the number of moves kept.
int filter_duplicate_moves(move_list& list, move_list* removed = nullptr);

// Legal moves for a game: pseudo-legal, the mover's king not left attacked, no pawn-drop mate.
// Makes and takes back each candidate with the board-only form. Returns how many it appended.
int generate_legal_moves(shogiban& board, move_list& out);
// True when `move` is legal for a game (is_legal, king safe afterwards, not a pawn-drop mate).
bool is_fully_legal(shogiban& board, move_word move);
// How many moves at the start of `line` can be played one after another in a game (each is_fully_legal where
// it stands), so that a line is shown only up to its first move that is not legal. The board comes back unchanged.
std::size_t legal_prefix_length(shogiban& board, std::span<const move_word> line);
// With `move` just made on the board: true when the mover's king is not attacked and the move is not
// a pawn drop that mates.
bool legal_after(shogiban& board, move_word move);
// The number of legal moves (those generate_legal_moves appends), most decided without making them: perft
// counts its last ply with it.
std::uint64_t count_legal_moves(shogiban& board);
// True when the side to move has no legal move.
bool has_no_legal_move(shogiban& board);

// Move tests and the quiet-move filter that the search and the mate solvers share.
// True for a non-promoting board move of a pawn, bishop or rook from or into `side`'s promotion zone.
bool is_needless_nonpromotion(int side, move_word move);
// True for the nine offsets of a king step or no step (-18..18 around 0).
bool is_near_square(int offset);
// Removes pointless moves of side `side`: non-promoting rook, bishop and pawn moves from or into the
// promotion zone, king moves onto attacked squares, non-promoting lance moves onto the second rank.
void prune_quiet_moves(const shogiban& board, move_list& list, int side);
