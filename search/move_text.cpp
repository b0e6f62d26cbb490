/*
 * Formats moves, lines and progress lines as text. progress_line cuts the line, turns value and
 * bound to the first player's view and leaves the moves to the writer held in one atomic pointer,
 * which starts as the CSA writer.
 */
#include "search/move_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Indexed by the move's kind after moving, so a promoting move prints its promoted name.
constexpr const char* csa_piece[16] = {"", "OU", "HI", "RY", "KA", "UM", "", "KI",
                                       "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};

std::string csa_line_writer(std::span<const move_word> line, int side) {
    move_list l;
    for (move_word m : line) l.push_back(m);
    return line_to_csa(side, l);
}

std::atomic<line_writer> progress_writer{csa_line_writer};

}  // namespace

std::string move_to_csa(int side, move_word m) {
    if (is_null_move(m)) return "%PASS";
    std::string s(1, side == FIRST ? '+' : '-');
    const int from = move_from(m), to = move_to(m);
    s += is_drop(m) ? "00" : std::string{char('0' + file_of(from)), char('0' + rank_of(from))};
    s += char('0' + file_of(to));
    s += char('0' + rank_of(to));
    s += csa_piece[move_kind(m)];
    return s;
}

std::string line_to_csa(int side, const move_list& line) {
    std::string s;
    for (const list_node& n : line) {
        if (!s.empty()) s += ' ';
        s += move_to_csa(side, n.move);
        // Sides are 0 and -1, so the complement switches between them.
        side = ~side;
    }
    return s;
}

void set_progress_line_writer(line_writer writer) {
    // A null writer restores CSA text. Relaxed order is enough because only the pointer itself is
    // shared.
    progress_writer.store(writer ? writer : csa_line_writer, std::memory_order_relaxed);
}

std::string progress_line(int side, int remaining, std::span<const move_word> line, int value, int bound) {
    line = line.first(static_cast<std::size_t>(std::find_if(line.begin(), line.end(), is_null_move) - line.begin()));
    // Negating the value turns a lower bound into an upper one: for SECOND, value 300 with bound 1
    // prints as -300以下.
    const int first_bound = side == FIRST ? bound : -bound;
    const char* mark = first_bound > 0 ? "以上" : first_bound < 0 ? "以下" : "";
    char head[48];
    std::snprintf(head, sizeof head, "[%2d](%5d%s) ", remaining / 100, side == FIRST ? value : -value, mark);
    return head + progress_writer.load(std::memory_order_relaxed)(line, side);
}
