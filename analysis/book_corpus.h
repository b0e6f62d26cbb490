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
// move taking the rook off its file is never static rook), moves whose player scored below 11 % over enough games left out of the
// weighting, and the bucket count chosen so the book has an exact length.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "search/position_file.h"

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

struct book_build_options {
    int plies = 40;                       // moves after this ply are not stored
    std::uint32_t keep_types = 0x3fffu;   // bit t: moves of a side of opening type t are stored
    std::array<int, 14> type_factor{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // weight factor of a side's type
    int share_games = 3;                  // games a move needs before its score can leave it out
};

class book_builder {
public:
    explicit book_builder(const book_build_options& options) : options_(options) {}
    // Adds a game's moves up to the ply limit. False with "ply N: ..." for an illegal move (nothing of the
    // game is added then).
    bool add(const corpus_game& game, std::string& error);
    std::size_t position_count() const { return positions_.size(); }
    std::size_t move_count() const;
    // The bucket count that makes the book exactly `bytes` long; 0 when none does.
    std::uint32_t buckets_for_length(std::uint64_t bytes) const;
    // Writes the book through the collection's export with `buckets` buckets. False when it cannot be written;
    // the path is then left as it was.
    bool write(const std::string& path, std::uint32_t buckets) const;

private:
    struct entry {
        std::uint32_t move = 0;  // the move's low 21 bits
        std::uint32_t flags = 0;
        std::uint32_t weight = 0;  // games times the result factor times the side's type factor
        std::uint32_t games = 0, wins = 0, losses = 0;
    };
    book_build_options options_;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::vector<entry>> positions_;
};
