#include "core/usi_move.h"

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"

move_word legal_usi_move(shogiban& board, const std::string& usi) {
    move_list list;
    generate_legal_moves(board, list);
    for (const list_node& n : list)
        if (move_to_usi(n.move) == usi) return n.move;
    return 0;
}
