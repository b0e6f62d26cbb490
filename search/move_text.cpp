#include "search/move_text.h"

namespace {

constexpr const char* csa_piece[16] = {"", "OU", "HI", "RY", "KA", "UM", "", "KI",
                                       "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};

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
        side = ~side;
    }
    return s;
}
