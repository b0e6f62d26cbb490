#include "training/wrong_answer.h"

#include <vector>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "search/searcher.h"

namespace {

std::vector<move_word> main_line(const kifu_tree& record) {
    std::vector<move_word> out;
    for (const kifu_node* n = record.root().next(); n && n->kind == node_move; n = n->next())
        out.push_back(n->engine_move());
    return out;
}

std::string signed_value(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

} // namespace

std::string WrongNextMoveText(Searcher& searcher, const shogiban& before, move_word played,
                              const std::string& explanation, int depth) {
    shogiban board(before);
    const int mover = board.side();
    const std::string played_text = move_to_ki2_text(played, board, 0);
    board.do_move(played);
    move_list legal(0);
    if (generate_legal_moves(board, legal) == 0)
        return explanation;
    searcher.new_game();
    move_list pv(0);
    const int v = searcher.search(board, depth, pv);
    searcher.new_game();
    if (pv.empty() || (pv.first()->move & 0x1fffff) == 0 || !board.is_legal(move_body(pv.first()->move)))
        return explanation;
    const int value = mover == FIRST ? v : -v;
    return played_text + "には" + move_to_ki2_text(move_body(pv.first()->move), board, 0) +
           "と返されます（指した後の形勢は手番側から見ておよそ" + signed_value(value) + "点）。\n" + explanation;
}

std::string WrongMateText(const kifu_tree& played, const kifu_tree& answer) {
    const std::vector<move_word> line = main_line(played), right = main_line(answer);
    shogiban board;
    if (!played.set_up_board(board))
        return {};
    const int attacker = board.side();
    std::size_t i = 0;
    while (i < line.size() && i < right.size() && move_body(line[i]) == move_body(right[i]))
        board.do_move(line[i++]);
    if (i >= line.size() || board.side() != attacker)
        return {};
    std::string text = move_to_ki2_text(line[i], board, 0);
    board.do_move(line[i]);
    if (!board.in_check())
        text += "は王手になっていません。";
    else if (i + 1 < line.size())
        text += "には" + move_to_ki2_text(line[i + 1], board, line[i]) + "と応じられます。";
    else
        text += "は正解手順と違う手です。";
    if (!answer.root().comment.empty())
        return text + "\n" + answer.root().comment;
    return text + "\n正解手順は " + pv_to_text(std::span<const move_word>(right), attacker) + " です。";
}
