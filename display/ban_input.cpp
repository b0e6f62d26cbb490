#include "display/ban_input.h"

#include "display/ban_rules.h"
#include "records/kifu_tree.h"

#include <algorithm>

namespace {

// The kind of a hand slot or box cell index (box index 0 is the king).
constexpr int slot_kinds[8] = {KING, ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

int side_of(const BanPosition& pos, int side) { return side == BAN_SIDE_TO_MOVE ? pos.side : side; }

int hand_list(BanHitCode c) { return (c - BAN_HIT_HAND) % 16 + 8 * ((c - BAN_HIT_HAND) / 16); }

int board_entry(const BanPosition& pos, BanHitCode c) { return pos.board[BanPosition::BoardIndex(CodeSquare(c))]; }

int take_front(std::vector<int>& list) {
    const int e = list.front();
    list.erase(list.begin());
    return e;
}

BanRect piece_area(const BanLayout& l, int x, int y) {
    const int left = x - l.piece_width / 2, top = y - l.piece_height / 2;
    return {left, top, left + l.piece_width, top + l.piece_height};
}

BanRect united(const BanRect& a, const BanRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

BanHitCode HitTest(const BanLayout& l, bool flipped, int x, int y) {
    const int ox = l.board_origin.x, oy = l.board_origin.y, sw = l.square_width, sh = l.square_height;
    int mx = x, my = y;
    if (flipped) {
        mx = 9 * sw + 2 * ox - x;
        my = 9 * sh + 2 * oy - y;
    }
    if (sw > 0 && sh > 0 && ox < mx && mx < ox + 9 * sw && oy < my && my < oy + 9 * sh)
        return ((my - oy) / sh) * 16 - (mx - ox) / sw + 25;
    for (int q = 0; q < 2; ++q)
        for (int k = 1; k <= 7; ++k)
            if (l.hand_slots[q][k].Contains(mx, my)) return BAN_HIT_HAND + 16 * q + k;
    for (int k = 0; k < 8; ++k)
        if (l.box_cells[k].Contains(x, y)) return BAN_HIT_BOX + k;
    return BAN_HIT_NONE;
}

bool CanPick(const BanPosition& pos, const BanLayout& layout, int x, int y, int side) {
    const BanHitCode c = HitTest(layout, pos.flipped, x, y);
    const int s = side_of(pos, side);
    const bool edit = pos.mode == ViewMode::board_edit;
    if (IsBoardCode(c)) {
        const int e = board_entry(pos, c);
        return e != BAN_NONE && (edit || pos.pieces[e].owner == s);
    }
    if (IsHandCode(c)) return (edit || CodeSide(c) == s) && !pos.hands[hand_list(c)].empty();
    if (IsBoxCode(c)) return edit && !pos.box[c - BAN_HIT_BOX].empty();
    return false;
}

BanHitCode PickUp(BanPosition& pos, const BanLayout& layout, int x, int y) {
    if (pos.held != BAN_NONE) return BAN_HIT_NONE;
    // The floating piece starts where it is picked up: the first drag step erases there.
    pos.prev_drag_x = pos.drag_x;
    pos.prev_drag_y = pos.drag_y;
    const BanHitCode c = HitTest(layout, pos.flipped, x, y);
    if (IsBoardCode(c)) {
        const int e = board_entry(pos, c);
        if (e == BAN_NONE) return BAN_HIT_NONE;
        pos.board[BanPosition::BoardIndex(CodeSquare(c))] = BAN_NONE;
        pos.held = e;
        return c;
    }
    std::vector<int>* list = IsHandCode(c) ? &pos.hands[hand_list(c)] : IsBoxCode(c) ? &pos.box[c - BAN_HIT_BOX] : nullptr;
    if (!list || list->empty()) return BAN_HIT_NONE;
    pos.held = take_front(*list);
    return c;
}

BanHitCode HeldOrigin(const BanPosition& pos) {
    if (pos.held == BAN_NONE) return BAN_HIT_NONE;
    const piece_entry& p = pos.pieces[pos.held];
    if (p.square >= 2) return rank_of(p.square) * 16 + file_of(p.square);
    if (p.square == 1) return BAN_HIT_HAND + 16 * side_index(p.owner) + hand_index_of(p.kind);
    return BAN_HIT_BOX + BanPosition::BoxIndex(p.kind);
}

bool IsHeldOrigin(const BanPosition& pos, const BanLayout& layout, int x, int y) {
    return pos.held != BAN_NONE && HitTest(layout, pos.flipped, x, y) == HeldOrigin(pos);
}

move_word DropMove(const BanPosition& pos, const BanLayout& layout, int x, int y) {
    if (pos.held == BAN_NONE) return 0;
    const BanHitCode c = HitTest(layout, pos.flipped, x, y);
    const piece_entry& p = pos.pieces[pos.held];
    if (!IsBoardCode(c) || p.square == 0) return 0;
    if (p.square == 1) return make_drop(CodeSquare(c), p.kind);
    return make_move(p.square, CodeSquare(c), p.kind, false);
}

void SetDragPoint(BanPosition& pos, int x, int y) {
    pos.drag_x = x;
    pos.drag_y = y;
}

BanDragStep DragTo(BanPosition& pos, const BanLayout& layout) {
    if (pos.held == BAN_NONE) return {};
    BanDragStep step;
    step.erase = piece_area(layout, pos.prev_drag_x, pos.prev_drag_y);
    step.draw = piece_area(layout, pos.drag_x, pos.drag_y);
    step.both = united(step.erase, step.draw);
    pos.prev_drag_x = pos.drag_x;
    pos.prev_drag_y = pos.drag_y;
    return step;
}

int PromotionNeed(const BanPosition& pos, move_word m) { return promotion_need(m, pos.side); }

bool IsReachable(const BanPosition& pos, move_word m) { return is_reachable(pos.pieces, pos.side, pos.mode, m); }

bool IsLegalMove(BanPosition& pos, move_word m) {
    if (!is_well_formed_move(pos.pieces, pos.side, pos.mode, m)) return false;
    const int mover = pos.side;
    if (!pos.ApplyMove(m, mover).applied) return false;
    const bool legal = is_legal_setup(pos.pieces, pos.side, true) && is_pawn_drop_mate_free(pos.pieces, m);
    pos.UndoTrialMove();
    return legal;
}

std::vector<move_word> BoardInputMoves(BanPosition& pos) {
    std::vector<move_word> out;
    for (const move_word m : board_input_candidates(pos.pieces, pos.side))
        if (IsLegalMove(pos, m)) out.push_back(m);
    return out;
}

bool CheckPosition(const BanPosition& pos, bool one_king) { return is_legal_setup(pos.pieces, pos.side, one_king); }

bool IsChildMove(const kifu_node* node, move_word m) { return node && node->find_child(move_body(m)) != nullptr; }

BanEditResult EditDrop(BanPosition& pos, const BanLayout& layout, int x, int y) {
    const BanHitCode from = HeldOrigin(pos);
    const BanHitCode to = HitTest(layout, pos.flipped, x, y);
    pos.ReturnHeldPiece();
    return EditMovePiece(pos, from, to);
}

BanEditResult EditMovePiece(BanPosition& pos, BanHitCode from, BanHitCode to) {
    BanEditResult r;
    if (!IsBoardCode(to) && !IsHandCode(to) && !IsBoxCode(to)) return r;
    int e = BAN_NONE;
    if (IsBoardCode(from)) {
        e = board_entry(pos, from);
    } else if (IsHandCode(from) || IsBoxCode(from)) {
        const std::vector<int>& list = IsHandCode(from) ? pos.hands[hand_list(from)] : pos.box[from - BAN_HIT_BOX];
        if (!list.empty()) e = list.front();
    }
    if (e == BAN_NONE) return r;
    piece_entry& p = pos.pieces[e];
    if (p.kind == KING && IsHandCode(to)) return r;

    auto note_place = [&](const piece_entry& q) {
        if (q.square >= 2) r.square = r.square ? r.square : q.square;
        else if (q.square == 1) r.hands[side_index(q.owner)] = true;
        else r.box = true;
    };
    note_place(p);
    pos.Unplace(e);
    if (IsBoardCode(to)) {
        const int sq = CodeSquare(to);
        const int there = pos.board[BanPosition::BoardIndex(sq)];
        if (there != BAN_NONE) {
            piece_entry& q = pos.pieces[there];
            pos.Unplace(there);
            if (q.kind == KING) q = {KING, 0, 0};
            else q = {unpromoted_kind(q.kind), 1, p.owner};
            pos.Place(there);
            note_place(q);
        }
        p.square = sq;
        r.square = sq;
    } else if (IsHandCode(to)) {
        p = {unpromoted_kind(p.kind), 1, CodeSide(to)};
        r.hands[side_index(p.owner)] = true;
    } else {
        p = {unpromoted_kind(p.kind), 0, 0};
        r.box = true;
    }
    pos.Place(e);
    r.changed = true;
    return r;
}

BanEditResult EditTogglePiece(BanPosition& pos, const BanLayout& layout, int x, int y) {
    BanEditResult r;
    const BanHitCode c = HitTest(layout, pos.flipped, x, y);
    if (!IsBoardCode(c)) return r;
    const int e = board_entry(pos, c);
    if (e == BAN_NONE) return r;
    piece_entry& p = pos.pieces[e];
    if (p.kind == KING || p.kind == GOLD) {
        p.owner = ~p.owner;
    } else if (p.kind & 1) {
        p.kind -= 1;
        p.owner = ~p.owner;
    } else {
        p.kind += 1;
    }
    r.changed = true;
    r.square = p.square;
    return r;
}
