#pragma once
// The game corpus behind the shipped opening books, and the book built from it.
//
// A corpus is text, one game a line: "RESULT SOURCE MOVES", RESULT "+" (the first player won), "-" (the second
// player won) or "=" (drawn), SOURCE a word naming the players ("fs-gps"), MOVES the CSA moves from the standard
// start run together ("+7776FU-3334FU..."). Empty lines and lines starting with '#' are skipped.
//
// A book is built through the collection's export (joban_hash): each position's moves weighted by how often they
// were played and how they scored, the static-rook (1) and ranging-rook (2) flags from the opening classifier of
// the game's side that played them (a side it cannot name counts as static rook when its rook kept its file; a
// move taking the rook off its file is never static rook), moves whose player scored below 11 % over enough
// games left out of the weighting, and the bucket count chosen so the book has an exact length.
//
// The 居飛車 mask makes the probe keep to the moves flagged static rook where a position has any, and fall back
// to every move where it has none. So that a game of two masked players stays static rook through the book,
// a static-rook move loses its flag when the position it leads to is not settled and a static-rook move to a
// settled one stands beside it. A position is settled when it is out of the book, or offers a static-rook move
// to a settled position, or (offering none) only moves that keep the rook home and lead to settled positions.
// A flagged move with no better one beside it keeps the flag, for a player masked alone. The ranging-rook flag
// is settled the same way, the harmless moves where the probe falls back being a rook swing and any move of a
// side whose rook has already left.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/position_key.h"
#include "learn/position_file.h"

struct corpus_game {
    std::uint8_t result = drawn;  // game_result
    std::string source;
    std::vector<std::string> moves;  // "+7776FU"
};

// The line of a game (without the line end).
std::string corpus_line(const corpus_game& game);
// Reads a line; false with a reason for a bad result, a missing source or moves that are not 7-character CSA
// moves of alternating sides starting with the first player. Legality is checked when the game is used.
bool parse_corpus_line(const std::string& line, corpus_game& game, std::string& error);
// A teacher-scored game's first `max_plies` plies as a corpus game; false with the position file's reason when
// a move is not legal.
bool corpus_game_from_positions(const position_game& game, const std::string& source, int max_plies,
                                corpus_game& out, std::string& error);

// Book flags of a side's opening type: 1 static rook, 2 ranging rook, 0 neither (その他).
std::uint32_t opening_style_flags(int opening_type);
// Whether a CSA move ("+2824HI") takes the mover's rook (or dragon) off its starting file (2 for the first
// player, 8 for the second).
bool rook_leaves_home_file(const std::string& csa_move);

class joseki_file;

// Every line two players with the opening-style mask `mask` can draw from the book, from the start position
// through the book probe's choice (book_candidates), up to `max_plies` plies.
struct masked_walk {
    std::size_t positions = 0;     // book positions reached
    std::size_t rook_leaving = 0;  // moves among the choices there that take a rook off its starting file
    std::string first_leaving;     // the line to the first of them ("+7776FU-3334FU...")
};
masked_walk walk_masked_book(joseki_file& book, std::uint32_t mask, int max_plies);

// The moves of the games' first `plies` plies after which the engine's search (budget in 1/100 ply) finds the
// mover `margin` or more behind and `margin` or more below the position's value before the move (a move in a
// position already lost is not to blame), each once: the CSA moves from the start ending with the move, and
// the mover's value after it. Needs the evaluation weights loaded. `progress` hears every thousandth move.
struct losing_move {
    std::string moves;
    int value = 0;
};
std::vector<losing_move> find_losing_moves(const std::vector<corpus_game>& games, int budget, int margin, int plies,
                                           std::size_t& searched,
                                           const std::function<void(std::size_t searched, std::size_t losing)>&
                                               progress = nullptr);

struct book_build_options {
    int plies = 40;                       // moves after this ply are not stored
    std::uint32_t keep_types = 0x3fffu;   // bit t: moves of a side of opening type t are stored
    std::array<int, 14> type_factor{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // weight factor of a side's type
    int share_games = 3;                  // games a move needs before its score can leave it out
};

// A corpus game replayed once for any number of books: the position before each of its first plies and the
// move played there, then the position after the last of them; whether each of those moves takes the rook off
// its starting file; its sides' opening types and book flags.
struct replayed_game {
    std::uint8_t result = drawn;
    std::vector<std::pair<position_key, std::uint32_t>> steps;
    std::vector<bool> rook_leaves;
    std::vector<bool> swung;  // the mover's rook had left its file before the move
    std::array<int, 2> types{13, 13};  // その他
    std::array<std::uint32_t, 2> flags{0, 0};
};
// False with "ply N: ..." for an illegal move.
bool replay_corpus_game(const corpus_game& game, int plies, replayed_game& out, std::string& error);

class book_builder {
public:
    explicit book_builder(const book_build_options& options) : options_(options) {}
    // Adds a game's moves up to the ply limit. False with "ply N: ..." for an illegal move (nothing of the
    // game is added then).
    bool add(const corpus_game& game, std::string& error);
    // The same for a game replayed to at least the ply limit.
    void add(const replayed_game& game);
    // Marks the last of the CSA moves run together ("+7776FU-3334FU") a bad move (×): it stays in the book,
    // left out of the weighting and the probe. False with the reason when a move is not legal.
    bool add_bad_move(const std::string& moves, std::string& error);
    std::size_t position_count() const { return positions_.size(); }
    std::size_t move_count() const;
    // The stored moves marked bad.
    std::size_t bad_count() const;
    // The bucket count that makes the book exactly `bytes` long; 0 when none does.
    std::uint32_t buckets_for_length(std::uint64_t bytes) const;
    // Writes the book through the collection's export with `buckets` buckets. False when it cannot be written;
    // the path is then left as it was.
    bool write(const std::string& path, std::uint32_t buckets) const;

private:
    using key_words = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    struct entry {
        std::uint32_t move = 0;  // the move's low 21 bits
        std::uint32_t flags = 0;
        std::uint32_t weight = 0;  // games times the result factor times the side's type factor
        std::uint32_t games = 0, wins = 0, losses = 0;
        key_words next{};  // the position the move leads to
        bool rook_leaves = false;
        bool mover_swung = false;  // the mover's rook had left its file before
        bool bad = false;
    };
    using position_map = std::map<key_words, std::vector<entry>>;
    // Whether the move is left out of the weighting: marked bad, or its player scored too little.
    bool left_out(const entry& e) const;
    // Clears the style flag `bit` of the moves leading to unsettled positions (see above).
    void settle_style_lines(position_map& positions, std::uint32_t bit) const;
    book_build_options options_;
    position_map positions_;
    std::set<std::pair<key_words, std::uint32_t>> bad_;  // position and move body
};
