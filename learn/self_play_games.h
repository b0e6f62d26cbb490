#pragma once
// Games of the engine against itself for fitting the evaluation: openings drawn from the book and random
// legal plies, no two alike, then a fixed small search a move; every searched position is kept with the
// search's root value (the mover's view), so the games are position files (learn/position_file.h) as they are
// played.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/shogiban.h"
#include "learn/position_file.h"

class joseki_file;

struct opening_settings {
    int book_plies = 24;   // the book is followed for 0..book_plies plies (drawn), as long as it knows the position
    int random_min = 2;    // then random_min..random_max random legal plies (drawn)
    int random_max = 6;
    int attempts = 64;     // draws of a game's opening before a repeated one is taken as it is
};

// The openings of one seed: game g's is drawn from (seed, g, attempt) alone, and an opening whose end position
// (position key) an earlier game of the seed already reached is drawn again. So every process sharing a seed
// gives game g the same opening, and a resumed run the same games.
class opening_source {
public:
    // `book` may be null (random plies only); it must outlive the source.
    opening_source(joseki_file* book, std::uint64_t seed, const opening_settings& settings);
    // Game g's opening (computing those of the games before it once).
    const std::vector<move_word>& opening(int game);
    // Openings taken although their end position repeated an earlier one (attempts ran out).
    int repeats() const { return repeats_; }

private:
    std::vector<move_word> draw(int game, int attempt, position_key& end) const;

    joseki_file* book_;
    std::uint64_t seed_;
    opening_settings settings_;
    std::vector<std::vector<move_word>> openings_;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen_;
    int repeats_ = 0;
};

// A side's move in a game: the move for the board (left unchanged) and its root search value from the mover's
// view in the search's units (search_rules.h); `history` holds the game's position keys so far, the current
// one last. False when there is none (the game is then dropped).
using move_chooser = std::function<bool(shogiban& board, const std::vector<position_key>& history, move_word& move,
                                        int& value)>;

struct game_settings {
    int max_plies = 320;      // a longer game is judged by its last two scores at `decisive`
    int decisive = 3000;      // both of the last two scores this far for one side end the game as its win
    std::uint8_t teacher = 8; // both players' teacher id
};

// The root value of a search (its side to move's view) as a position file stores it: a mate value as a mate
// distance, the rest clamped. False for a value no finished search returns.
bool stored_root_value(int value, std::int16_t& score);

// Plays a game on from `opening` (stored unscored), `first` choosing the first player's moves and `second` the
// second's. It ends at a mate (no legal move), a fourth repetition (drawn), a found mate or two scores in a row
// `decisive` for one side (that side's win) or `max_plies` (judged_result at `decisive`). False with the
// reason in `error` when a chooser gives no move or an illegal one.
bool play_selfplay_game(const std::vector<move_word>& opening, const move_chooser& first, const move_chooser& second,
                        const game_settings& settings, position_game& game, std::string& error);

// The chunk file of (seed, index) in `dir`: "dir/s<seed>-<index, 6 digits>.hpos".
std::string selfplay_chunk_path(const std::string& dir, std::uint64_t seed, int index);
