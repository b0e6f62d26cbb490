#pragma once
// An engine board that walks a record line of any length. The board's history holds shogiban::MAX_PLY moves,
// and records run longer (a 200,000-ply record reads), so the walk keeps only the line's tail on the board:
// when the history fills past half, the board restarts from the position `kept_plies` moves back and those
// moves are replayed onto it. The board then always holds at least that much recent history (the repetition
// rules look back four occurrences of a position) and leaves half its room free for a search or a look-ahead
// from where it stands. Moves taken back past a restart are replayed from the position kept there.
#include <cstddef>
#include <vector>

#include "core/shogiban.h"

class record_line_board {
public:
    // Once the board's history reaches this, the next move restarts it with the last kept_plies moves.
    static constexpr int restart_ply = shogiban::MAX_PLY / 2;
    static constexpr int kept_plies = shogiban::MAX_PLY / 4;

    // Walks from where `board` stands (it may already hold moves: they are kept until the first restart).
    explicit record_line_board(shogiban& board);

    // Makes a full move (unchecked, as shogiban::do_move), restarting the board first when its history is full.
    void push(move_word m);
    // Takes back the last move pushed; throws hayateban_error when none is left.
    void pop();
    // Takes moves back until the line is `ply` moves long.
    void pop_to(std::size_t ply);

    // Moves pushed and not taken back.
    std::size_t ply() const { return moves_.size(); }
    shogiban& board() const { return board_; }

private:
    // A position the walk restarted the board from, and the line's ply there.
    struct restart {
        std::size_t ply;
        piece_list pieces;
        int side;
    };
    // Sets the board to a kept position and replays the line's moves from there up to `until`.
    void replay_from(const restart& from, std::size_t until);

    shogiban& board_;
    std::vector<move_word> moves_;
    std::vector<restart> restarts_;
    int floor_;  // the board's ply at the newest restart's position (its own history below it, at the start)
};
