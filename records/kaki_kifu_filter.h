#pragma once
// The KIF record format (柿木形式): numbered move lines with origins and times, "*" comment lines, variations
// ("変化：N手"), and the system's own lines (evaluation blocks in comments, "#% label", "#% goto", the
// show-at-load marker "&読み込み時表示").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/kifu_filter.h"

class kifu_array;
struct kifu_entry;

class kaki_kifu_filter : public kifu_filter {
public:
    // Reads a KIF text into the tree; shown_out is the show-at-load node, else the end of the main line.
    bool read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) override;
    // Appends the KIF text of the whole tree (main line of first children, then the variations); always true.
    bool write(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
    // Writes nothing: positions are saved as CSA. Always true.
    bool write_position(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
};

// One parsed body line.
struct kif_body_item {
    enum kind_t { move = 0, time = 1, comment = 2, variation = 3, label = 4, go_to = 5, show_at_load = 6 };
    kind_t kind = move;
    int move_number = 0;
    std::string text;
    int variation_move_number = 0;
    int line_number = 0;  // 1-based in the whole text
};

// Parses the body lines into items; false (with the failing line number and reason) at the first line of no
// accepted form, a move number that skips ahead, or a time without its ")". start_ply is what the header gave
// (parse_kif_header): the first move may be numbered 1 or, in a record from the middle of a game, on from the
// start's ply (that ply + 1; any number when start_ply is -1). It receives the ply the numbers count on from;
// the items' move numbers count from the record's start (its first move 1).
bool parse_kif_body(const std::vector<std::string>& lines, std::vector<kif_body_item>& items, int first_line_number,
                    int& start_ply, int* error_line = nullptr, std::string* error = nullptr);
// Parses one move text ("７六歩(77)", "同　歩(23)", "５五角打") into an engine move and its to-square; previous_to
// is the to-square of the move before (0 when none) for "同". False when the text does not read.
bool parse_kif_move(std::string_view text, std::uint32_t& move_out, int previous_to, int& to_out);
// Whether the text holds an end word ("投了", "千日手", "中断", "持将棋", "詰み", "切れ負け", and the result
// words the writer writes: "反則勝ち", "反則負け", "不明"; also "入玉勝ち").
bool is_kif_end_line(std::string_view text);

// Reads a KIF text into a batch record (variations as alternatives in file order); false when it does not read.
bool read_kif_array(const std::string& text, kifu_array& array);
// Reads a KIF file into a batch record; false when it does not open or does not read.
bool load_kif_array(const std::string& path, kifu_array& array, bool prefer_utf8 = false);
// Turns the alternatives of a line read by appending variations back into file order, from index first on.
void restore_alternative_order(std::vector<kifu_entry>& entries, int first);

// Time totals by the parity of the move number; wide, since a record's times come from outside.
using kif_time_totals = std::array<std::int64_t, 2>;

// The writer's pieces. Each appends to its text and returns true.
bool write_kif_header(const kifu_tree& tree, std::string& text);
bool write_kif_header_array(const kifu_array& array, std::string& text);
bool write_kif_diagram(const kifu_tree& tree, std::string& text, const char* line_end);
bool write_kif_diagram_array(const kifu_array& array, std::string& text, const char* line_end);
// A node's line; side_to_move is the side word to move before it, which a result's word is read against.
bool write_kif_node(const kifu_node& node, int move_number, int side_to_move, kif_time_totals& totals,
                    std::string& text);
// The move line of a node or entry (without its line end), given the time total of its side before it.
bool format_kif_move_line(int move_number, const kifu_node& node, std::int64_t total, std::string& line);
bool format_kif_entry_line(int move_number, const kifu_entry& entry, std::int64_t total, std::string& line);
// end_line (a result line) follows the line's own entries, before its variations.
bool write_kif_entries(const std::vector<kifu_entry>& entries, int first_number, int start, kif_time_totals totals,
                       std::string& text, const std::string& end_line = {});
bool write_kif_array(const kifu_array& array, std::string& text);
// Writes a batch record as a KIF file; false when it cannot be written.
bool save_kif_array(const std::string& path, const kifu_array& array);
// "先手" or "後手" by side word, "下手" or "上手" under a handicap code 1..9.
const char* kifu_side_label(int side, int handicap_code);
