#pragma once
// The CSA record format: one statement per line, two-letter piece codes, "+" and "-" for the sides. The
// system's own evaluations and comments travel in comment lines ("'<fight>", "'<analyze>", "'<comment>").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/kifu_filter.h"
#include "records/kifu_position.h"

class kifu_array;
class shogiban;

class csa_filter : public kifu_filter {
public:
    // Reads a CSA text into the tree (start position, names, the moves as one line, times, evaluations,
    // comments, the result word as a result node). False at the first rejected line.
    bool read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) override;
    // The record text of the tree's start setup and current line; always true.
    bool write(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
    // A position text (names and position, no moves) of the position after the node's move; always true.
    bool write_position(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
};

// The piece kind of a two-letter CSA code ("OU" 1 ... "TO" 15, "AL" -1); 0 for a code the table lacks.
int csa_piece_kind(std::string_view code);
// The code text of a kind 0..15 ("DM" for 0 and 6).
const char* csa_piece_code(int kind);
// The code of a CSA result word ("%TORYO" 2 ... "%HIKIWAKE" 11) for the remote link; 0 when it is none.
int csa_special_move_code(std::string_view word);

// The seven-byte CSA move text of an engine move for a side word: "+7776FU", "-0055KA".
std::string move_to_csa(std::uint32_t move, int side);
// The legal move of the board (side to move's) whose CSA text is `text`; 0 when there is none.
std::uint32_t csa_text_move(shogiban& board, std::string_view text);
// Appends the position block (board, hands, side to move). Always true.
bool write_csa_board(std::string& text_out, const kifu_position& position);
// Appends the lines of one node: move and time, evaluations, comment. Always true.
bool write_csa_moves(std::string& text_out, const kifu_node& node);

// Reads a CSA text into a batch record; false at the first rejected line.
bool read_csa_array(const std::string& text, kifu_array& array);
// Reads a CSA file into a batch record; false when it does not open or does not read.
bool load_csa_array(const std::string& path, kifu_array& array);
// Reads the player names of a CSA file ("N+", "N-" lines); false when it does not open or has neither.
bool read_csa_names(const std::string& path, std::array<std::string, 2>& names_out);
// The CSA text of a batch record's main line; with a setup given, a position text of that setup and side.
bool write_csa_array(const kifu_array& array, std::string& text_out, const kifu_piece_list* setup = nullptr,
                     int side = 0);
// Writes write_csa_array's text to a file; false when it cannot be written.
bool save_csa_array(const std::string& path, const kifu_array& array, const kifu_piece_list* setup = nullptr,
                    int side = 0);
