/*
 * Keeps the displayed position in two forms that must agree: the table of 40 entries, and the
 * board index with the hand and box lists that point into it. SetPosition rebuilds the second form
 * from the first, and Place and Unplace keep them in step for single entries. ApplyMove plays a
 * move and saves what it changed in the trial state, from which UndoTrialMove restores it. A held
 * entry keeps its square in the table, which is how it finds its way back.
 */
#include "display/ban_position.h"

#include <algorithm>

namespace {

void Erase(std::vector<int>& list, int e) {
    auto it = std::find(list.begin(), list.end(), e);
    if (it != list.end())
        list.erase(it);
}

// The list must not be empty; ApplyMove checks that before calling.
int TakeFront(std::vector<int>& list) {
    const int e = list.front();
    list.erase(list.begin());
    return e;
}

}  // namespace

BanPosition::BanPosition() { board.fill(BAN_NONE); }

// The place is read from the table, so square, owner and kind must be set before the call.
void BanPosition::Place(int e) {
    piece_entry& p = pieces[e];
    if (p.square == 0)
        box[BoxIndex(p.kind)].push_back(e);
    else if (p.square == 1)
        hands[HandListIndex(p.owner, p.kind)].push_back(e);
    else
        board[BoardIndex(p.square)] = e;
}

// Must run before the entry is changed, since its old square, owner and kind say where to look. A
// board square is cleared only if it still holds this entry.
void BanPosition::Unplace(int e) {
    const piece_entry& p = pieces[e];
    if (p.square == 0)
        Erase(box[BoxIndex(p.kind)], e);
    else if (p.square == 1)
        Erase(hands[HandListIndex(p.owner, p.kind)], e);
    else if (board[BoardIndex(p.square)] == e)
        board[BoardIndex(p.square)] = BAN_NONE;
}

void BanPosition::SetPosition(int side_to_move, const piece_list& list) {
    side = side_to_move;
    pieces = list;
    board.fill(BAN_NONE);
    for (auto& h : hands)
        h.clear();
    for (auto& b : box)
        b.clear();
    held = BAN_NONE;
    for (int e = 0; e < 40; ++e) {
        if (pieces[e].square == 0)
            pieces[e].owner = FIRST;
        // An entry with any other kind stays in the table but is filed nowhere, so it never
        // appears on the board or in a list.
        if (pieces[e].kind >= KING && pieces[e].kind <= TOKIN)
            Place(e);
    }
}

int BanPosition::EntryAt(int file, int rank) const {
    if (file < 1 || file > 9 || rank < 1 || rank > 9)
        return BAN_NONE;
    return board[file * 10 + rank];
}

bool BanPosition::PieceAt(int file, int rank, piece_entry& out) const {
    const int e = EntryAt(file, rank);
    if (e == BAN_NONE)
        return false;
    out = pieces[e];
    return true;
}

int BanPosition::HandCount(int side_word, int hand_index) const {
    if ((side_word != FIRST && side_word != SECOND) || hand_index < 1 || hand_index > 7)
        return 0;
    // SECOND is -1, so its lists lie 8 higher: hand index 3 is list 3 for the first player and 11
    // for the second.
    return static_cast<int>(hands[hand_index - side_word * 8].size());
}

bool BanPosition::HasKing(int side_word) const {
    // Only the slots before the rooks are searched. Boxed kings must be skipped, because
    // SetPosition gives every boxed piece to the first player.
    for (int e = 0; e < SLOT_ROOK; ++e)
        if (pieces[e].kind == KING && pieces[e].owner == side_word && pieces[e].square != 0)
            return true;
    return false;
}

bool BanPosition::AnyPieceInBox() const {
    return std::any_of(pieces.begin(), pieces.end(), [](const piece_entry& p) { return p.square == 0; });
}

void BanPosition::SwapSides() {
    piece_list list = pieces;
    for (piece_entry& p : list) {
        p.owner = p.owner == FIRST ? SECOND : FIRST;
        // Squares 0 and 1 mean box and hand and must not be mirrored.
        if (p.square >= 2)
            p.square = mirror_square(p.square);
    }
    SetPosition(FIRST, list);
}

int BanPosition::MoveSoundKind() const {
    if (is_null_move(last_move))
        return 0;
    const int to = move_to(last_move);
    const int e = EntryAt(file_of(to), rank_of(to));
    if (e == BAN_NONE)
        return 0;
    const piece_entry& p = pieces[e];
    const int kind = p.kind == PAWN || p.kind == TOKIN ? 1 : 3;
    // Behind the destination seen from the mover: toward the mover's own side of the board.
    const int behind = EntryAt(file_of(to), rank_of(to) + (p.owner == FIRST ? 1 : -1));
    return behind != BAN_NONE && pieces[behind].owner == p.owner ? kind + 1 : kind;
}

void BanPosition::SetMode(ViewMode view_mode) {
    mode = view_mode;
    if (view_mode == ViewMode::board_edit)
        last_move = 0;
}

bool BanPosition::ReturnHeldPiece() {
    if (held == BAN_NONE)
        return false;
    Place(held);
    held = BAN_NONE;
    return true;
}

void BanPosition::ResetToCurrentPly() {
    held = BAN_NONE;
    drag_x = drag_y = prev_drag_x = prev_drag_y = BAN_NO_DRAG;
    last_ply = ply;
}

BanMoveResult BanPosition::ApplyMove(move_word m, int mover, int line_end_ply) {
    BanMoveResult r;
    // Comes first because a held piece may be missing from its square or list, and the move would
    // then find nothing to move.
    ReturnHeldPiece();
    const int from = move_from(m);
    const int to = move_to(m);
    if (!is_playing_square(to))
        return r;
    // The old values are gathered in a local, so a refused move leaves the previous trial state
    // intact.
    BanTrialState t;
    t.last_move = last_move;
    t.prev_last_move = prev_last_move;
    t.side = side;
    t.ply = ply;
    t.last_ply = last_ply;
    if (from >= 2) {
        if (!is_playing_square(from) || board[BoardIndex(from)] == BAN_NONE)
            return r;
        const int e = board[BoardIndex(from)];
        board[BoardIndex(from)] = BAN_NONE;
        t.moved = e;
        t.moved_copy = pieces[e];
        const int c = board[BoardIndex(to)];
        if (c != BAN_NONE) {
            t.captured = c;
            t.captured_copy = pieces[c];
            // The captured entry joins the mover's hand unpromoted. Its copy is taken beforehand,
            // as undo needs the old kind, owner and square.
            pieces[c] = {unpromoted_kind(pieces[c].kind), 1, mover};
            board[BoardIndex(to)] = BAN_NONE;
            hands[HandListIndex(mover, pieces[c].kind)].push_back(c);
        }
        if (move_promotes(m))
            pieces[e].kind += 1;
        r.from_square = from;
    } else {
        const int list = HandListIndex(mover, move_kind(m));
        // The range is tested before the list is indexed. A second player's pawn gives 7 + 8 = 15,
        // the highest list.
        if ((mover != FIRST && mover != SECOND) || list < 1 || list > 15 || hands[list].empty())
            return r;
        const int e = TakeFront(hands[list]);
        t.moved = e;
        t.moved_copy = pieces[e];
        r.drop = true;
        r.drop_kind = pieces[e].kind;
    }
    pieces[t.moved].square = to;
    board[BoardIndex(to)] = t.moved;
    trial = t;

    prev_last_move = last_move;
    last_move = m;
    ply += 1;
    side = mover == FIRST ? SECOND : FIRST;
    // Consideration takes the given line end. Replay, lessons and viewing keep theirs, since they
    // step along an existing line; elsewhere the move extends the line by one.
    if (mode == ViewMode::consideration && line_end_ply >= 0)
        last_ply = line_end_ply;
    else if (mode != ViewMode::replay && mode != ViewMode::lesson && mode != ViewMode::game_viewing)
        last_ply += 1;

    r.applied = true;
    r.moved = t.moved;
    r.captured = t.captured;
    r.before = t.moved_copy;
    return r;
}

// Goes back one move only. The moved entry leaves the destination first, so that a captured one
// can return there.
void BanPosition::UndoTrialMove() {
    if (trial.moved == BAN_NONE)
        return;
    const int e = trial.moved;
    Unplace(e);
    pieces[e] = trial.moved_copy;
    if (pieces[e].square >= 2)
        board[BoardIndex(pieces[e].square)] = e;
    else {
        std::vector<int>& hand = hands[HandListIndex(pieces[e].owner, pieces[e].kind)];
        hand.insert(hand.begin(), e);  // a dropped piece came from the front of its list
    }
    if (trial.captured != BAN_NONE) {
        const int c = trial.captured;
        // Takes the entry out of the mover's hand while the table still says it is there; only
        // then is the old copy restored.
        Unplace(c);
        pieces[c] = trial.captured_copy;
        board[BoardIndex(pieces[c].square)] = c;
    }
    last_move = trial.last_move;
    prev_last_move = trial.prev_last_move;
    side = trial.side;
    ply = trial.ply;
    last_ply = trial.last_ply;
    // Clearing the state makes a second call do nothing.
    trial = BanTrialState{};
}
