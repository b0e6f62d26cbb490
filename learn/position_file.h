#pragma once
// Teacher-scored games for fitting the evaluation weights ("position files", .hpos).
//
// A file is the 8 bytes "HBPOS001" followed by games. A game is an 8-byte header - 'G', the result (0 the
// first player won, 1 the second player won, 2 drawn), the teacher ids of the first and the second player,
// the ply count (16-bit little-endian) and two zero bytes - then one 4-byte record a ply: the move code
// (16-bit, below) and the score the mover's teacher gave before playing it, from the mover's view (16-bit
// signed; `kNoScore` where no teacher scored, as in the random opening plies). Every game starts from the
// standard start position, so a position costs 4 bytes and is rebuilt by replaying the moves.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shogiban.h"
#include "core/usi_move.h"

constexpr std::int16_t kNoScore = INT16_MIN;
constexpr int kMateScore = 32000;  // a mate in n plies is stored as +-(kMateScore - n)
constexpr int kMaxStoredCp = 30000;

enum game_result : std::uint8_t { first_won = 0, second_won = 1, drawn = 2 };

struct position_game {
    std::uint8_t result = drawn;
    std::uint8_t teacher[2] = {0, 0};
    std::vector<std::uint16_t> moves;
    std::vector<std::int16_t> scores;
    std::uint64_t offset = 0;  // where the game starts in its file (for messages)
};

// The 16-bit code of a USI move ("7g7f", "2b3a+", "P*5e"); 0xffff for text that is no move.
std::uint16_t encode_usi_move(const std::string& usi);
// The USI text of a move code; "" for a code no move has.
std::string decode_usi_move(std::uint16_t code);
// A teacher's score as stored: centipawns clamped to +-kMaxStoredCp, or a mate distance (sign = who mates).
std::int16_t stored_score(bool mate, int value);

// The bytes of a position file holding `games`.
std::string encode_position_file(const std::vector<position_game>& games);
// Reads the games of a file's bytes. Returns false with "offset N: reason" in `error` for a bad header, a
// truncated game or a header field out of range; nothing is returned then.
bool decode_position_file(const std::string& bytes, std::vector<position_game>& games, std::string& error);
// Reads and decodes a file; the error names the path.
bool read_position_file(const std::string& path, std::vector<position_game>& games, std::string& error);
// The files `paths` name in the order read_position_files reads them: a file as it is, a folder's *.hpos files
// (through its subfolders) in name order.
std::vector<std::string> position_file_paths(const std::vector<std::string>& paths);
// Reads the games of `paths` in the order given and appends them to `games`: a file as it is, a folder as its
// *.hpos files (searched through its subfolders) in name order, so the same paths always give the games in the
// same order. False with the error of the first bad file (the games read before it stay appended).
bool read_position_files(const std::vector<std::string>& paths, std::vector<position_game>& games, std::string& error);

// Games written as text, one a line: USI moves from the start position, separated by spaces (empty lines and
// lines starting with '#' skipped). Each game is unscored (no teacher) and drawn. Returns false with "line N:
// reason" in `error` at the first move that is no move or not legal; nothing is appended then.
bool parse_move_lines(const std::string& text, std::vector<position_game>& games, std::string& error);

// Replays a game from the start position, calling `visit` with the board before each ply, the ply number and
// the ply's stored score. Returns false with "offset N: ..." in `error` at the first move that is not legal.
bool replay_game(const position_game& game, const std::function<void(shogiban&, int, std::int16_t)>& visit,
                 std::string& error);
