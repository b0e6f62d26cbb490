#pragma once
// Next-move problem generator: the engine plays itself from the start position and every position of those
// games is scored. A good problem is a quiet position where one move is much better than every other: the
// best move is not a plain capture or escape, no mate exists, a shallow search misses the move and deeper
// searches still choose it. The best-scoring position becomes the problem, its engine move the answer.
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>

#include "core/shogiban.h"

class Searcher;

struct tsugi_settings {
    int mlogp = 500;        // search budget in 1/100 ply: (level + 5) x 100
    int games = 1;          // games at least: 1, 2, 4 for the short, normal and long settings
    int max_games = 12;     // games at most while no position scored (then the null move)
    int max_plies = 180;    // plies a game
    int deep_limit = 1600;  // last budget of the deep check, before the early-game bonus
    // The first plies of a game are drawn at random, 2 .. this many, so that the games differ.
    int random_plies = 6;
};

// The winning chances of a value from the side to move's view: 1 / (1 + e^(-v / 500)).
double tsugi_win_probability(int value);

// The scores of the problem found: V0 the answer's value, V1 the best other move's (side to move's view).
struct tsugi_scores {
    int score = 0;
    int v0 = 0;
    int v1 = 0;
};

// Makes a problem on `board` (left holding the problem, its side to move) and returns the answer. The null
// move when `cancel` is raised (the board then holds the game in progress) or when max_games games gave no
// usable position. `progress` gets the percent of the current game; log lines go to `log` when given.
move_word generate_tsugi_problem(Searcher& searcher, shogiban& board, const tsugi_settings& settings,
                                 std::mt19937& random, tsugi_scores* scores = nullptr,
                                 const std::atomic<bool>* cancel = nullptr,
                                 const std::function<void(int)>& progress = {}, std::FILE* log = nullptr);

// The problem score of the board's position whose search gave `value` (first player's view) and best move
// `move`; 0 when unusable. `best` is the best score so far, raised after a full verification. `scores`
// receives V0, V1 and the score.
int score_tsugi_position(Searcher& searcher, int& best, shogiban& board, const tsugi_settings& settings, int value,
                         move_word move, tsugi_scores* scores = nullptr, std::FILE* log = nullptr);
