#pragma once
// Japanese move notation: the record style with "同", promotion words and the words that tell like pieces apart
// (kifu_node::make_notation, declared with the node), and the short move texts of the thinking window and the
// search log.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pool.h"
#include "core/types.h"

class shogiban;

// The names of the notation table (UTF-8): "▲" / "△" by side word, "一".."九" by rank 1..9, "１".."９" by file
// 1..9, "玉" ... "と" by kind 1..15, "中断" ... "不明" by result code 0..8. Out of range gives "".
const char* side_mark(int side);
const char* rank_name(int rank);
const char* file_name(int file);
const char* piece_name(int kind);
const char* result_name(int code);
// The result code whose name the text holds ("  65 投了" gives result_resign); -1 when it holds none.
int result_code_in(std::string_view text);

// The code of one piece's position relative to the target square, seen from its owner: vertical 1 up, 2
// sideways, 3 back; horizontal 1 from the right, 2 same file, 3 from the left.
struct relative_codes {
    int vertical;
    int horizontal;
};
relative_codes relative_position(int piece_file, int piece_rank, int target_file, int target_rank, int owner);

// The word that tells the mover apart from other like pieces that reach the same square ("右", "左上", ...;
// empty without others). dragon_or_horse applies the rule that a dragon or horse never says "直".
std::string direction_word(relative_codes mover, const std::vector<relative_codes>& others, bool dragon_or_horse);

// Joins the square, piece, direction and promotion words: "同" takes a full-width space when the rest is one
// character long.
std::string join_notation(const std::string& mark, bool same_square, int to_file, int to_rank, const std::string& piece,
                          const std::string& direction, const std::string& promotion);

// The record-style notation of an engine move on the board before it, with "同" when it lands on the previous
// move's to-square; "定跡手" for the book-move marker, the side mark and "パス" for the null move.
std::string move_to_ki2_text(move_word move, const shogiban& board, move_word previous);
// The same as a sentence writes it: "同" without the record's column padding ("△同歩", not "△同　歩").
std::string move_to_sentence_text(move_word move, const shogiban& board, move_word previous);

// Short text of an engine move without side mark: "７六歩", "２二角成", "５五金打"; "パス" for the null move,
// "定跡手" for the book-move marker.
std::string move_to_text(move_word move);
// The same with two-character names for the promoted silver, knight and lance.
std::string move_to_text_result(move_word move);
// A principal variation with side marks, the first move by the given side; a move onto the square of the move
// before is written "同" and the piece.
std::string pv_to_text(std::span<const move_word> moves, int side);
std::string pv_to_text(const move_list& moves, int side);
