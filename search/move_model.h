#pragma once
// The learned move-prediction model. A move's score is a sum of weights chosen by features of the move
// (captures, threats, the squares whose attacks it changes, king distances, piece pairs early in the game,
// the move against the previous one); over a move list the scores become probabilities, and a move's
// search cost in 1/100 ply is its surprise, 65 x log2(1 / p), at most 2000.
// The features are found once, by one extractor, which either sums the weights or lists the
// (index, value) pairs for the trainer tools.
#include <array>
#include <vector>

#include "core/maxent_float_model.h"
#include "core/pool.h"
#include "core/shogiban.h"

// Number of weights the scorer reads (indexes 0 .. 2,015,245). A model with fewer is not used.
constexpr int MOVE_MODEL_WEIGHTS = 2'015'246;

// The scorer's lists of squares: three-word nodes from the thread's third move-list pool.
using square_list = pooled_list<list_node, pool_family::move_list3>;

// What the scorer reads about a position, computed once for all its moves by one thread.
struct move_context {
    int value = 0;                // static evaluation from the side to move's view
    int threatened_square = 0;    // own piece whose loss the enemy's exchange values highest, 0 none
    int best_capture_square = 0;  // target with the highest positive exchange gain for the mover, 0 none
    // Tables indexed by cell(square) = file x 10 + rank; other entries stay 0.
    std::array<int, 100> threat{};               // enemy's exchange gain against each attacked own piece
    std::array<int, 100> slider_step{};          // per enemy slider with a gainful attack: unit step to its target
    std::array<int, 100> threat_origin_count{};  // per square: gainful threats whose first attacker stands there
    std::array<int, 100> capture_gain{};         // mover's exchange gain on each capture or promotion target

    static constexpr int cell(int square) { return file_of(square) * 10 + rank_of(square); }

    // Fills the context for the board's position and side to move, using the pools of `thread`.
    void build(int thread, const shogiban& board);
};

// One feature of a move: the index of its weight and the factor that multiplies it.
struct move_feature {
    int index;
    double value;
};

// True when `model` is set and holds every weight the scorer reads.
bool move_model_loaded(const maxent_float_model* model);
// After a successful load: writes a warning to stderr and returns false when the model is shorter than the
// scorer needs (it is then not used); true when it is long enough.
bool check_move_model_size(const maxent_float_model& model);

// Appends to `list` the squares whose attacks `move` changes (lines it uncovers, squares it reaches);
// a square may come twice. The move is the side to move's, the board before it.
void move_changed_squares(const shogiban& board, move_word move, square_list& list);

// Adds the move's score to `out` (the caller zeroes it first). `clamp` limits the full exchange loss to
// -800; `prev` is the move before (null: no previous-move features). Makes and takes back moves on the
// board for the sacrifice test. Weights past the end of the model count as 0.
void score_move(double& out, bool clamp, int thread, shogiban& board, const move_context& context, move_word move,
                move_word prev, const maxent_float_model& model);
// The same features as a list: appends {weight index, factor} in the order score_move adds them, so
// that the sum of factor x weight over the list is the move's score.
void list_move_features(std::vector<move_feature>& out, bool clamp, int thread, shogiban& board,
                        const move_context& context, move_word move, move_word prev);

// Search cost of a move of probability p: trunc(-ln p x 65 / ln 2), at most 2000 (also for p = 0).
int move_cost_of_probability(double p);
// Scores every move, writes its cost (from the softmax of the scores) into bits 21-31 keeping the low 21
// bits, and returns the index of the first move with the highest score (0 for an empty vector).
int predict_moves(int thread, shogiban& board, const move_context& context, std::vector<move_word>& moves,
                  move_word prev, const maxent_float_model& model);
