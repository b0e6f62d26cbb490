#pragma once
// The board painter's display copy of the position: the 40 pieces with their board index, hand and box lists,
// the held piece, the last moves, the trial state of a move under test, the side, the plies and the players.
// The mouse, the move animation and the legality test change it directly; the painter draws from it.
#include "core/types.h"
#include "game/view_mode.h"

#include <array>
#include <string>
#include <vector>

constexpr int BAN_NONE = -1;      // no entry
constexpr int BAN_NO_DRAG = -999; // drag coordinate when no point is known

// What a move under test changed, so that it can be undone exactly.
struct BanTrialState {
    int moved = BAN_NONE;
    piece_entry moved_copy;
    int captured = BAN_NONE;
    piece_entry captured_copy;
    move_word last_move = 0;
    move_word prev_last_move = 0;
    int side = 0;
    int ply = 0;
    int last_ply = 0;
};

// What ApplyMove did, for the drawing that follows it.
struct BanMoveResult {
    bool applied = false;   // false: the from-square was empty or the hand held no such piece
    bool drop = false;
    int moved = BAN_NONE;   // entry that moved
    int captured = BAN_NONE;
    int from_square = 0;    // board square of a board move
    int drop_kind = 0;      // kind of a dropped piece
    piece_entry before;     // the moved entry before promotion and before it left its place
};

class BanPosition {
public:
    BanPosition();

    // Sets the side to move and the 40 entries (square 0 gets owner 0), then files every entry: square 0 at the
    // back of its box list, square 1 at the back of its owner's hand list, else into the board index.
    void SetPosition(int side_to_move, const piece_list& list);
    // Copies the piece table out.
    void GetPieces(piece_list& out) const { out = pieces; }
    // False when file or rank is outside 1..9 or the square is empty; else copies the entry to `out`.
    bool PieceAt(int file, int rank, piece_entry& out) const;
    // Entry index on a square (file, rank 1..9), BAN_NONE when empty or off the board.
    int EntryAt(int file, int rank) const;
    // Length of a hand list; 0 for a side other than 0 / -1 or a hand index outside 1..7.
    int HandCount(int side_word, int hand_index) const;
    // True when the side owns a king that is on the board or in a hand.
    bool HasKing(int side_word) const;
    // True when some entry lies in the piece box.
    bool AnyPieceInBox() const;
    // Every piece changes owner and every board square s becomes 180 - s; first player to move.
    void SwapSides();
    // Sound kind of the last move: 1 pawn or tokin, 3 another piece, +1 when the mover's own piece stands
    // directly behind the destination; 0 when there is no last move.
    int MoveSoundKind() const;
    // Stores the view-mode copy; board edit (4) also clears the last move.
    void SetMode(ViewMode view_mode);

    // Puts the held piece back at the back of its box or hand list or on its square; false when none was held.
    bool ReturnHeldPiece();
    // Drops the held piece without putting it back, forgets the drag points and ends the line at this ply.
    void ResetToCurrentPly();
    // The state steps of showing a move by `side`: returns a held piece, moves the entry (a capture goes to
    // the back of the mover's hand, unpromoted), records the trial state and advances the last moves, ply,
    // side and last ply by the view mode (replay, lessons and viewing keep the last ply; consideration takes
    // `line_end_ply`). Changes nothing when the from-square or the hand list is empty.
    BanMoveResult ApplyMove(move_word m, int side, int line_end_ply = -1);
    // Undoes the move last applied from the trial state: pieces, lists, last moves, plies and side as before.
    void UndoTrialMove();

    // Places and lists.
    static int BoardIndex(int square) { return file_of(square) * 10 + rank_of(square); }
    static int HandListIndex(int owner, int kind) { return hand_index_of(unpromoted_kind(kind)) - owner * 8; }
    // Box order: 0 king, 1 rook, 2 bishop, 3 gold, 4 silver, 5 knight, 6 lance, 7 pawn.
    static int BoxIndex(int kind) { return kind == KING ? 0 : hand_index_of(unpromoted_kind(kind)); }
    // Files entry e by its square: box, hand or board (box and hand at the back).
    void Place(int e);
    // Takes entry e out of the place its square names (board index, hand or box list).
    void Unplace(int e);

    ViewMode mode = ViewMode::idle;              // view-mode copy
    bool flipped = false;                        // the second player is shown at the bottom
    piece_list pieces{};                         // the 40 entries in their fixed order
    std::array<int, 100> board{};                // file * 10 + rank -> entry, BAN_NONE when empty
    std::array<std::vector<int>, 16> hands;      // hand index - owner * 8; lists 0 and 8 stay empty
    std::array<std::vector<int>, 8> box;         // box order
    int held = BAN_NONE;                         // entry picked up with the mouse
    int drag_x = 0, drag_y = 0, prev_drag_x = 0, prev_drag_y = 0;
    int anim_steps = 10;
    int anim_ms = 250;
    move_word last_move = 0;
    move_word prev_last_move = 0;
    BanTrialState trial;
    int side = FIRST;                            // side word to move
    int ply = 0;                                 // current ply shown
    int last_ply = 0;                            // end of the line shown
    std::array<std::string, 2> names{"あなた", "疾風"};
    std::array<int, 2> player_kinds{1, 0};       // per side index: 1 human, 0 computer
};
