#include "records/record_line_board.h"

#include <algorithm>

#include "platform/errors.h"

record_line_board::record_line_board(shogiban& board) : board_(board), floor_(board.ply()) {
    restart start{0, {}, board.side()};
    board.get_position(start.pieces);
    restarts_.push_back(start);
}

void record_line_board::replay_from(const restart& from, std::size_t until) {
    board_.eval.clear_history();
    board_.set_position(from.pieces, from.side, true);
    floor_ = 0;
    for (std::size_t i = from.ply; i < until; ++i) board_.do_move(moves_[i]);
}

void record_line_board::push(move_word m) {
    if (board_.ply() >= restart_ply) {
        // The position kept_plies moves back becomes the board's start (fewer when the board came with a
        // history of its own: the walk can only restore positions of its own line).
        const int keep = std::min(kept_plies, board_.ply() - floor_);
        restart kept{moves_.size() - static_cast<std::size_t>(keep), {}, 0};
        for (int i = 0; i < keep; ++i) board_.undo_move();
        board_.get_position(kept.pieces);
        kept.side = board_.side();
        restarts_.push_back(kept);
        replay_from(restarts_.back(), moves_.size());
    }
    board_.do_move(m);
    moves_.push_back(m);
}

void record_line_board::pop() {
    if (moves_.empty()) throw hayateban_error("record_line_board::pop() at the start of the line");
    moves_.pop_back();
    if (board_.ply() > floor_) {
        board_.undo_move();
        return;
    }
    // The board stands on the newest restart's position: the one before it holds the way back.
    restarts_.pop_back();
    replay_from(restarts_.back(), moves_.size());
}

void record_line_board::pop_to(std::size_t ply) {
    while (moves_.size() > ply) pop();
}
