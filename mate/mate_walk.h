// Board tests and the futile-drop walk shared by the mate solvers.
#pragma once

#include "core/movegen.h"
#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"

// True when the king of king_side stands attacked by side `by`; false when that side has no king.
inline bool king_attacked(const shogiban& b, int king_side, int by) {
    const int k = b.king_square(king_side);
    return k != 0 && b.count_attackers(k, by) > 0;
}

// True when `from` lies beyond `to` on the line from the king through `to`.
inline bool on_line_beyond(int from, int to, int king) {
    const int step = unit_step(to - from);
    return step != 0 && unit_step(king - to) == step;
}

// Passes after the defender's interposing drop (recording the pass in pass_move and its key in passed_key)
// and calls try_capture(passed_key, capture), board before the capture, for each capture of the dropped piece
// from beyond it on the king's line. Returns true as soon as a call does; the board is restored either way.
template <class TryCapture>
bool any_capture_beyond_drop(int thread, shogiban& b, const position_key& key, move_word drop, int defender,
                             move_word& pass_move, position_key& passed_key, TryCapture&& try_capture) {
    const int to = move_to(drop);
    const int king = b.king_square(defender);
    position_key passed = key;
    passed.update(b, 0);
    pass_move = 0;
    passed_key = passed;
    b.do_move_fast(0);
    bool found = false;
    {
        move_list captures(thread);
        generate_moves_to(b, captures, to, ALL_KINDS);
        for (const list_node& n : captures) {
            if (!on_line_beyond(move_from(n.move), to, king)) continue;
            if (try_capture(passed, n.move)) {
                found = true;
                break;
            }
        }
    }
    b.undo_move_fast();
    return found;
}
