#pragma once
// The printed record's rules without Qt: the set-up dialog's defaults and the figure positions, the
// pagination into columns of moves, and the texts of the header, captions, hands and the closing line.
// Lengths are in twips (1/1440 inch); text widths count CP932 columns.
#include <array>
#include <string>
#include <vector>

class kifu_tree;
class kifu_node;

// The column of moves ends once its height passes this (twips below the first line).
inline constexpr int print_column_limit = 13637;

// The set-up dialog's boxes: the index each shows at first (0 "（印刷しない）", 1 the start, i + 1 move i)
// and whether it can be changed; a box whose default repeats the box before it starts disabled at 0.
struct pre_print_defaults {
    std::array<int, 3> index{};
    std::array<bool, 3> enabled{};
};
pre_print_defaults PrePrintDefaults(int last_ply);

// The plies of the chosen boxes (index - 1 for each index above 0), without repeats, ascending.
std::vector<int> FigurePlies(const std::array<int, 3>& choices);

// Columns of moves: the ply each column begins with, then the end marker (the number of nodes of the line).
struct kifu_pagination {
    std::vector<int> column_starts;
    int pages = 0;  // two columns a page
};
// nodes: the nodes of the line (root included); right_parity: 1 when the second player moves first, else 0
// (plies of that parity stand in the right half-column and end a line); line_height: the moves' line height.
kifu_pagination PaginateKifu(int nodes, int right_parity, const std::vector<int>& figures, int line_height);

// The header: "棋譜 : ▲first △second (handicap) (date)"; no handicap name for code 10.
std::string PrintHeaderText(const std::string& first, const std::string& second, int handicap,
                            const std::string& date);
// "%Y年%m月%d日%H時%M分" with the hour without a leading zero, of the local time now; empty on failure.
std::string PrintDateNow();

// The numeral after a piece letter in a hand: none for 1, "二".."九", and "十", "十一".. for ten or more.
std::string HandCountText(int count);
// The hand label: "▲" or "△", the name without half- and full-width blanks, a full-width blank, the pieces
// in hand (rook, bishop, gold, silver, knight, lance, pawn counts) or "なし".
std::string HandLabelText(int side, const std::string& name, const std::array<int, 7>& counts);
// The label cut into units: each double-byte character alone, each run of single-byte characters together.
std::vector<std::string> HandLabelUnits(const std::string& label);
// Whether a unit is written turned a quarter (long marks, brackets, colons) in a vertical label.
bool IsTurnedUnit(const std::string& unit);
// The printed letter of a piece kind 1..15.
const char* PrintPieceLetter(int kind);

// The full-width figure number of figure k (0-based): "１".."９".
std::string FigureNumber(int k);
// Whether the node at the ply is the final position of a game won by one side: the last move of a line that
// ends with a win or loss.
bool IsResignFigure(const kifu_tree& tree, int ply);
// The caption over figure k at the ply: "(第１図は初期盤面)", "(投了図は▲７六歩まで)", "(第２図は▲７六歩まで)".
std::string FigureCaption(const kifu_tree& tree, int k, int ply);
// The short caption in the move columns: "(投了図)" or "(第２図)".
std::string FigureMark(const kifu_tree& tree, int k, int ply);
// The closing line: "まで、%d手で%sの勝ち" for a win, "まで、%d手で千日手" for a repetition, else empty.
std::string ClosingText(const kifu_tree& tree);
// A closing text longer than 23 columns split after its first 24 (no character cut); else one part.
std::vector<std::string> SplitClosingText(const std::string& text);

// The nodes of the current line from the root.
std::vector<const kifu_node*> LineNodes(const kifu_tree& tree);
