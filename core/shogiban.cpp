#include "core/shogiban.h"

#include <cstring>

#include "platform/errors.h"

// ---------------------------------------------------------------------------------------------------
// Tables


namespace {

constexpr bool is_slide_word(int w) { return w != 0 && (w & 0xff) == 0; }

// Direction bit of a board step (first player); the second player's is 8 higher, a slide's 16 higher.
constexpr int step_bit(int step) {
    switch (step) {
        case -16: return 7;
        case -17: return 6;
        case -18: return 5;
        case -1: return 4;
        case 16: return 3;
        case 17: return 2;
        case 18: return 1;
        case 1: return 0;
        default: return -1;
    }
}

// Built at compile time, so no static initialisation order can see them empty.
struct tables {
    int unit[289]{};                    // square difference -144..144 -> unit step
    std::uint32_t continuation_mask[2][16]{};
    std::uint8_t continuation[2][16][2][8]{};  // occupant side, kind, attacker side, direction -> 0/2/4
    std::uint32_t slide_kinds[8]{};
    std::uint32_t step_kinds[8]{};
    std::uint8_t area_cover[8][16]{};
    // Each kind's movement row for side index c, split into its steps and its slides' unit steps (both
    // already turned for the side), in the row's order: every row lists its steps before its slides.
    int steps[2][16][8]{};
    int slides[2][16][4]{};
    int step_count[2][16]{};
    int slide_count[2][16]{};
    // Promotion class of a move of side index c by kind, from rank, to rank (ranks 0 and 10 are off the board).
    std::uint8_t promotion[2][16][11][11]{};

    constexpr tables() {
        for (int c = 0; c < 2; ++c)
            for (int k = 1; k < 16; ++k)
                for (int from = 0; from <= 10; ++from)
                    for (int to = 0; to <= 10; ++to) {
                        int cls = PROMO_NEVER;
                        if (can_promote_kind(k)) {
                            const int rt = c == 0 ? to : 10 - to, rf = c == 0 ? from : 10 - from;
                            if ((k == KNIGHT && rt <= 2) || ((k == LANCE || k == PAWN) && rt == 1)) cls = PROMO_MUST;
                            else if (rt <= 3 || rf <= 3) cls = PROMO_MAY;
                        }
                        promotion[c][k][from][to] = static_cast<std::uint8_t>(cls);
                    }
        for (int c = 0; c < 2; ++c)
            for (int k = 1; k < 16; ++k)
                for (int w : movement_table[k]) {
                    if (w == 0) break;
                    if (is_slide_word(w)) slides[c][k][slide_count[c][k]++] = c ? -(w / 256) : w / 256;
                    else steps[c][k][step_count[c][k]++] = c ? -w : w;
                }
        for (int d = 0; d < 8; ++d)
            for (int n = 1; n <= 8; ++n) unit[144 + n * direction_step[d]] = direction_step[d];
        for (int c = 0; c < 2; ++c) {
            for (int k = 1; k < 16; ++k) {
                std::uint32_t mask = 0;
                if (k == KING) {
                    for (int d = 0; d < 8; ++d) mask |= 1u << (step_bit(direction_step[d]) + 8 * (1 - c));
                } else {
                    for (int w : movement_table[k]) {
                        if (w == 0) continue;
                        const bool slide = is_slide_word(w);
                        int step = slide ? w / 256 : w;
                        if (step_bit(step) < 0) continue;  // knight jumps block nothing
                        if (c) step = -step;
                        mask |= 1u << (step_bit(step) + 8 * c + (slide ? 16 : 0));
                    }
                }
                continuation_mask[c][k] = mask;
            }
        }
        for (int o = 0; o < 2; ++o)
            for (int k = 1; k < 16; ++k)
                for (int c = 0; c < 2; ++c)
                    for (int d = 0; d < 8; ++d) {
                        const int b = step_bit(direction_step[d]) + 8 * c;
                        const std::uint32_t ray = (1u << b) | (1u << (b + 16));
                        const std::uint32_t x = continuation_mask[o][k] & ray;
                        continuation[o][k][c][d] = (x >> 16) ? 2 : (x & 0xffff) ? 4 : 0;
                    }
        for (int k = 1; k < 16; ++k)
            for (int w : movement_table[k]) {
                if (w == 0) continue;
                const bool slide = is_slide_word(w);
                const int step = slide ? w / 256 : w;
                for (int d = 0; d < 8; ++d)
                    if (direction_step[d] == step) (slide ? slide_kinds[d] : step_kinds[d]) |= kind_bit(k);
            }
        // King area: a king on 5五; the neighbour n holds a first-player piece of kind k.
        const int king = make_square(5, 5);
        auto neighbour_bit = [&](int sq) {
            for (int j = 0; j < 8; ++j)
                if (sq == king + direction_step[j]) return 1 << j;
            return 0;
        };
        for (int n = 0; n < 8; ++n)
            for (int k = 1; k < 16; ++k) {
                const int from = king + direction_step[n];
                int bits = 1 << n;
                if (k != KNIGHT)
                    for (int w : movement_table[k]) {
                        if (w == 0) break;
                        if (!is_slide_word(w)) {
                            bits |= neighbour_bit(from + w);
                            continue;
                        }
                        for (int q = from + w / 256; q == king || neighbour_bit(q); q += w / 256) bits |= neighbour_bit(q);
                    }
                area_cover[n][k] = static_cast<std::uint8_t>(bits);
            }
    }
};

constexpr tables start_up_tables{};

constexpr const tables& T() { return start_up_tables; }

constexpr std::array<std::uint32_t, 8> kinds_table(bool slides) {
    std::array<std::uint32_t, 8> a{};
    for (int d = 0; d < 8; ++d) a[d] = slides ? T().slide_kinds[d] : T().step_kinds[d];
    return a;
}

}  // namespace

constinit const std::array<std::uint32_t, 8> slide_kinds_by_direction = kinds_table(true);

constinit const std::array<std::array<std::uint8_t, 16>, 8> king_area_cover = [] {
    std::array<std::array<std::uint8_t, 16>, 8> a{};
    for (int n = 0; n < 8; ++n)
        for (int k = 1; k < 16; ++k) a[n][k] = T().area_cover[n][k];
    return a;
}();

constinit const std::array<std::array<std::uint8_t, 16>, 8> king_area_own = [] {
    std::array<std::array<std::uint8_t, 16>, 8> a{};
    for (int n = 0; n < 8; ++n)
        for (int k = 1; k < 16; ++k) a[n][k] = static_cast<std::uint8_t>(1 << n);
    return a;
}();
constinit const std::array<std::uint32_t, 8> step_kinds_by_direction = kinds_table(false);

constinit const std::array<std::int8_t, 289> unit_step_table = [] {
    std::array<std::int8_t, 289> a{};
    for (int i = 0; i < 289; ++i) a[i] = static_cast<std::int8_t>(T().unit[i]);
    return a;
}();

const piece_list& start_position() {
    static const piece_list list = [] {
        piece_list l{};
        auto sq = [](int file, int rank) { return make_square(file, rank); };
        l[0] = {KING, sq(5, 9), FIRST};
        l[1] = {KING, sq(5, 1), SECOND};
        l[2] = {ROOK, sq(2, 8), FIRST};
        l[3] = {ROOK, sq(8, 2), SECOND};
        l[4] = {BISHOP, sq(8, 8), FIRST};
        l[5] = {BISHOP, sq(2, 2), SECOND};
        l[6] = {GOLD, sq(6, 9), FIRST};
        l[7] = {GOLD, sq(4, 9), FIRST};
        l[8] = {GOLD, sq(6, 1), SECOND};
        l[9] = {GOLD, sq(4, 1), SECOND};
        l[10] = {SILVER, sq(7, 9), FIRST};
        l[11] = {SILVER, sq(3, 9), FIRST};
        l[12] = {SILVER, sq(7, 1), SECOND};
        l[13] = {SILVER, sq(3, 1), SECOND};
        l[14] = {KNIGHT, sq(8, 9), FIRST};
        l[15] = {KNIGHT, sq(2, 9), FIRST};
        l[16] = {KNIGHT, sq(8, 1), SECOND};
        l[17] = {KNIGHT, sq(2, 1), SECOND};
        l[18] = {LANCE, sq(9, 9), FIRST};
        l[19] = {LANCE, sq(1, 9), FIRST};
        l[20] = {LANCE, sq(9, 1), SECOND};
        l[21] = {LANCE, sq(1, 1), SECOND};
        for (int f = 1; f <= 9; ++f) {
            l[21 + f] = {PAWN, sq(f, 7), FIRST};
            l[30 + f] = {PAWN, sq(f, 3), SECOND};
        }
        return l;
    }();
    return list;
}

// ---------------------------------------------------------------------------------------------------
// Attack entries

int attack_entry::classify(const shogiban& board) {
    const piece_record& p = board.pieces[board.squares[attacker].piece];
    const int k = p.kind;
    const int to_rank = rank_of(target);
    const int from_rank = rank_of(attacker);
    int cls = PROMO_NEVER;
    if (can_promote_kind(k)) {
        // Relative ranks: 1 is the far side for the mover.
        const int rt = p.owner == FIRST ? to_rank : 10 - to_rank;
        const int rf = p.owner == FIRST ? from_rank : 10 - from_rank;
        if ((k == KNIGHT && rt <= 2) || ((k == LANCE || k == PAWN) && rt == 1)) cls = PROMO_MUST;
        else if (rt <= 3 || rf <= 3) cls = PROMO_MAY;
    }
    promotion = static_cast<std::uint32_t>(cls);
    return cls;
}

inline std::uint32_t shogiban::new_entry(std::uint32_t& top, int attacker, int target, std::uint32_t key,
                                         std::uint32_t promotion) {
    // Unchecked: a move starts below the area's end and takes fewer entries than its margin holds (see move()).
    const std::uint32_t e = top++;
    attack_entry& a = entries_[e];
    a.attacker = static_cast<std::uint32_t>(attacker);
    a.target = static_cast<std::uint32_t>(target);
    a.key = key;
    a.promotion = promotion;
    return e;
}

inline void shogiban::list_insert(std::uint32_t e, int target, int c, bool fresh, journal_cursor& j) {
    const std::uint32_t key = entries_[e].key;
    std::uint32_t prev = list_head(target, c);
    while (entries_[entries_[prev].next].key < key) prev = entries_[prev].next;
    // A fresh entry lies above the undo mark and needs no journal; an entry moved to a new place does.
    if (fresh) entries_[e].next = entries_[prev].next;
    else j.write(entries_[e].next, entries_[prev].next);
    j.write(entries_[prev].next, e);
}

inline void shogiban::list_unlink(std::uint32_t e, int target, int c, journal_cursor& j) {
    std::uint32_t prev = list_head(target, c);
    while (entries_[prev].next != e) prev = entries_[prev].next;
    j.write(entries_[prev].next, entries_[e].next);
}

int shogiban::continuation(int sq, int attacker_side, int step) const {
    const piece_record& p = pieces[squares[sq].piece];
    return T().continuation[side_index(p.owner)][p.kind][attacker_side][direction_index(step)];
}

template <bool Count>
inline void shogiban::build_attacks(int sq) {
    const piece_record& p = pieces[squares[sq].piece];
    const int c = side_index(p.owner);
    const int k = p.kind;
    const std::uint32_t head = chain_head(sq);
    const std::uint8_t* promotion = T().promotion[c][k][rank_of(sq)];
    const std::uint32_t unclassified = std::uint32_t(k & 1);  // a promoted kind (odd) never promotes
    const std::uint32_t own = std::uint32_t(c + 1);
    // The entry counter and the move count stay local: the journal's word writes could otherwise alias them.
    std::uint32_t top = entry_top_;
    int moves = 0;
    std::uint32_t first = head, last = head;
    journal_cursor j(journal_);
    auto add = [&](int target, std::uint32_t key, bool direct) {
        const square_record& t = squares[target];
        // Without the count the class waits for its first use, as most are never asked for.
        const std::uint32_t e = new_entry(top, sq, target, key, Count ? promotion[t.rank] : unclassified);
        if (Count && direct) moves += t.occupant != own ? entries_[e].moves() : 0;
        if (last == head) first = e;
        else entries_[last].chain = e;
        last = e;
        list_insert(e, target, c, true, j);
        j.write(squares[target].count[c], squares[target].count[c] + 1);
    };
    const std::uint32_t step_key = attack_key(k, false, XRAY_DIRECT);
    for (int i = 0; i < T().step_count[c][k]; ++i) {
        const int t = sq + T().steps[c][k][i];
        if (static_cast<unsigned>(t) > 180u || squares[t].occupant == OCC_OFF) continue;
        add(t, step_key, true);
    }
    const std::uint32_t slide_key = attack_key(k, true, 0);
    for (int i = 0; i < T().slide_count[c][k]; ++i) {
        const int step = T().slides[c][k][i];
        std::uint32_t state = XRAY_DIRECT;
        for (int q = sq + step; squares[q].occupant != OCC_OFF; q += step) {
            add(q, slide_key + state * 512, state == XRAY_DIRECT);
            if (state == XRAY_BEYOND) break;
            if (squares[q].occupant != OCC_EMPTY) {
                state = static_cast<std::uint32_t>(continuation(q, c, step));
                if (state == 0) break;
            }
        }
    }
    entry_top_ = top;
    if (Count) board_moves_[c] += moves;
    if (last == head) return;
    entries_[last].chain = entries_[head].chain;
    j.write(entries_[head].chain, first);
}

int shogiban::direct_moves_onto(int sq, int c) const {
    const std::uint32_t head = list_head(sq, c);
    int n = 0;
    for (std::uint32_t e = entries_[head].next; e != head && entries_[e].direct(); e = entries_[e].next)
        n += entries_[e].moves();
    return n;
}

template <bool Count>
inline void shogiban::remove_attacks(int sq) {
    const int c = side_index(pieces[squares[sq].piece].owner);
    const std::uint32_t own = std::uint32_t(c + 1);
    const std::uint32_t head = chain_head(sq);
    int moves = 0;
    journal_cursor j(journal_);
    for (std::uint32_t e = entries_[head].chain; e != head; e = entries_[e].chain) {
        const int t = static_cast<int>(entries_[e].target);
        if (Count && entries_[e].direct()) moves += squares[t].occupant != own ? entries_[e].moves() : 0;
        list_unlink(e, t, c, j);
        j.write(squares[t].count[c], squares[t].count[c] - 1);
    }
    j.write(entries_[head].chain, head);
    j.write(squares[sq].occupant, OCC_EMPTY);
    j.write(squares[sq].piece, NO_PIECE);
    // The square is open to its own side now.
    if (Count) board_moves_[c] += direct_moves_onto(sq, c) - moves;
}

int shogiban::count_moves_by_chains(int c) const {
    const std::uint32_t own = std::uint32_t(c + 1);
    int n = 0;
    for (int p = pieces[PIECE_LIST_HEAD + c].next; p != PIECE_LIST_HEAD + c; p = pieces[p].next) {
        const std::uint32_t head = chain_head(pieces[p].square);
        for (std::uint32_t e = entries_[head].chain; e != head; e = entries_[e].chain) {
            attack_entry& a = entries_[e];
            // Every entry gets its class here, so that the moves that keep the count find it on each they take away.
            if (a.promotion == PROMO_UNKNOWN) a.classify(*this);
            if (a.direct() && squares[a.target].occupant != own) n += a.moves();
        }
    }
    return n;
}

void shogiban::keep_move_count() {
    board_moves_[0] = count_moves_by_chains(0);
    board_moves_[1] = count_moves_by_chains(1);
}

// Walks one ray of the slider on `attacker_sq` beyond `from_sq`, whose content just changed: the squares
// beyond had the state `old_state` and must now have `new_state`. `prev` is the attacker's entry on
// `from_sq`; the ray's entries follow it in the attacker's chain in outward order.
template <bool Count>
void shogiban::rewalk(std::uint32_t prev, int c, int attacker_sq, int kind, int step, int from_sq, int old_state,
                      int new_state) {
    journal_cursor j(journal_);
    const std::uint8_t* promotion = T().promotion[c][kind][rank_of(attacker_sq)];
    const std::uint32_t own = std::uint32_t(c + 1);
    int moves = 0;
    for (int q = from_sq + step; squares[q].occupant != OCC_OFF && old_state != new_state; q += step) {
        const std::uint32_t next = entries_[prev].chain;
        const bool has_entry = next >= SENTINEL_ENTRIES && entries_[next].target == std::uint32_t(q);
        const bool open = squares[q].occupant != own;
        if (new_state == 0) {
            if (has_entry) {
                if (Count && open && entries_[next].direct()) moves -= entries_[next].moves();
                j.write(entries_[prev].chain, entries_[next].chain);
                list_unlink(next, q, c, j);
                j.write(squares[q].count[c], squares[q].count[c] - 1);
            }
        } else if (!has_entry) {
            const std::uint32_t e = new_entry(entry_top_, attacker_sq, q, attack_key(kind, true, new_state),
                                              Count ? promotion[squares[q].rank] : std::uint32_t(kind & 1));
            if (Count && open && new_state == XRAY_DIRECT) moves += entries_[e].moves();
            entries_[e].chain = next;
            j.write(entries_[prev].chain, e);
            list_insert(e, q, c, true, j);
            j.write(squares[q].count[c], squares[q].count[c] + 1);
            prev = e;
        } else {
            const std::uint32_t key = attack_key(kind, true, new_state);
            if (entries_[next].key != key) {
                if (Count && open) {
                    const bool was_direct = entries_[next].direct();
                    moves += (int(new_state == XRAY_DIRECT) - int(was_direct)) * entries_[next].moves();
                }
                list_unlink(next, q, c, j);
                j.write(entries_[next].key, key);
                list_insert(next, q, c, false, j);
            }
            prev = next;
        }
        if (old_state == XRAY_BEYOND) old_state = 0;
        if (new_state == XRAY_BEYOND) new_state = 0;
        if (squares[q].occupant != OCC_EMPTY) {
            if (old_state) old_state = continuation(q, c, step);
            if (new_state) new_state = continuation(q, c, step);
        }
    }
    if (Count) board_moves_[c] += moves;
}

// Re-walks every sliding ray through `sq` (both sides, x-ray-beyond entries excluded) after its content
// changed from `before_piece` (-1 empty; its kind and side given, since it may have moved on) to
// `after_piece` (-1 empty, else the piece now standing there).
template <bool Count>
inline void shogiban::rewalk_rays(int sq, int before_piece, int after_piece, int before_kind, int before_side) {
    for (int c = 0; c < 2; ++c) {
        const std::uint32_t head = list_head(sq, c);
        for (std::uint32_t e = entries_[head].next; e != head; e = entries_[e].next) {
            const std::uint32_t key = entries_[e].key;
            const int state = key_xray(key);
            if (!key_slides(key) || state == XRAY_BEYOND) continue;
            const int a = static_cast<int>(entries_[e].attacker);
            const int step = unit_step(sq - a);
            const int d = direction_index(step);
            const int old_state =
                before_piece >= 0 ? T().continuation[side_index(before_side)][before_kind][c][d] : state;
            const int new_state =
                after_piece >= 0 ? T().continuation[side_index(pieces[after_piece].owner)][pieces[after_piece].kind][c][d]
                                 : state;
            if (old_state != new_state) rewalk<Count>(e, c, a, key_kind(key), step, sq, old_state, new_state);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Construction and set-up

shogiban::shogiban() : shogiban(start_position(), FIRST, true) {}

shogiban::shogiban(const piece_list& list, int side, bool full) {
    entry_area_.alloc(ENTRY_AREA_WORDS, ENTRY_AREA_MARGIN);
    journal_.alloc(JOURNAL_PAIRS);
    entries_ = reinterpret_cast<attack_entry*>(entry_area_.begin);
    entry_end_ = entry_index_at(entry_area_.end);
    for (int i = 0; i < 42; ++i) pieces[i] = {-1, -1, -1, 0, -1, -1, 1, i};
    for (auto& m : move_history_) m = 0;
    set_position(list, side, full);
}

namespace {

piece_list position_of(const shogiban& board) {
    piece_list list;
    board.get_position(list);
    return list;
}

}  // namespace

// One set-up straight to the copied position: copies are made at every split point.
shogiban::shogiban(const shogiban& other) : shogiban(position_of(other), other.side(), true) {}

void shogiban::limit_entry_area_for_test(std::uint32_t words) {
    if (words < ENTRY_AREA_MARGIN + SENTINEL_ENTRIES * ENTRY_WORDS || words > entry_area_.capacity) return;
    entry_area_.end = entry_area_.begin + (words - ENTRY_AREA_MARGIN);
    entry_end_ = entry_index_at(entry_area_.end);
}

void shogiban::reset_records() {
    for (int sq = 0; sq <= 180; ++sq) {
        square_record& r = squares[sq];
        const bool playing = is_playing_square(sq);
        r.index = static_cast<std::uint32_t>(sq);
        r.count[0] = r.count[1] = 0;
        r.occupant = playing ? OCC_EMPTY : OCC_OFF;
        r.file = playing ? std::uint32_t(file_of(sq)) : 0;
        r.rank = playing ? std::uint32_t(rank_of(sq)) : 0;
        r.piece = NO_PIECE;
        for (std::uint32_t s = 0; s < 3; ++s) {
            const std::uint32_t h = 3 * std::uint32_t(sq) + s;
            entries_[h] = {h, h, std::uint32_t(sq), std::uint32_t(sq), SENTINEL_KEY, 0};
        }
    }
    for (int c = 0; c < 2; ++c) {
        piece_record& head = pieces[PIECE_LIST_HEAD + c];
        head = {PIECE_LIST_HEAD + c, PIECE_LIST_HEAD + c, -1, 0, -1, -1, 1, PIECE_LIST_HEAD + c};
        for (int h = 0; h < 8; ++h) {
            hand_heads[c][h] = NO_PIECE;
            hand_counts[c][h] = 0;
        }
        for (int f = 0; f < 10; ++f) pawn_slots[c][f] = 0;
        for (int d = 0; d < 8; ++d) pin_table[c][d][0] = pin_table[c][d][1] = NO_PIECE;
    }
    for (int i = 0; i < MAX_PLY; ++i) {
        entry_marks_[i] = journal_marks_[i] = 0;
        board_moves_marks_[i][0] = board_moves_marks_[i][1] = -1;
    }
    entry_top_ = SENTINEL_ENTRIES;
    board_moves_[0] = board_moves_[1] = -1;
    journal_.clear();
}

void shogiban::append_to_list(int p, int c) {
    const int head = PIECE_LIST_HEAD + c;
    const int tail = pieces[head].previous;
    journal_write(pieces[p].previous, tail);
    journal_write(pieces[p].next, head);
    journal_write(pieces[tail].next, p);
    journal_write(pieces[head].previous, p);
}

void shogiban::unlink_from_list(int p) {
    const int next = pieces[p].next, previous = pieces[p].previous;
    journal_write(pieces[previous].next, next);
    journal_write(pieces[next].previous, previous);
}

bool shogiban::is_valid_piece_list(const piece_list& list, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    constexpr int group_kind[] = {KING, KING, ROOK, ROOK, BISHOP, BISHOP, GOLD, GOLD, GOLD, GOLD,
                                  SILVER, SILVER, SILVER, SILVER, KNIGHT, KNIGHT, KNIGHT, KNIGHT, LANCE, LANCE,
                                  LANCE, LANCE};
    bool taken[181] = {};
    for (int i = 0; i < 40; ++i) {
        const piece_entry& e = list[i];
        const int expected = i < SLOT_PAWN ? group_kind[i] : PAWN;
        if (e.kind < 1 || e.kind > 15 || e.kind == 6 || unpromoted_kind(e.kind) != expected)
            return fail("slot " + std::to_string(i) + " holds the wrong kind");
        if (e.square == 0) continue;
        if (e.owner != FIRST && e.owner != SECOND) return fail("slot " + std::to_string(i) + " has no owner");
        if (e.square == 1) {
            if (e.kind == KING) return fail("a king in hand");
            continue;
        }
        if (!is_playing_square(e.square)) return fail("slot " + std::to_string(i) + " is off the board");
        if (taken[e.square]) return fail("two pieces on square " + std::to_string(e.square));
        taken[e.square] = true;
    }
    return true;
}

void shogiban::set_position(const piece_list& input, int side, bool full) {
    std::string why;
    if (!is_valid_piece_list(input, &why)) throw hayateban_error("invalid piece list in shogiban::set_position(): " + why);
    ply_ = 0;
    reset_records();
    piece_list list = input;
    if (list[0].kind == KING && list[0].square == 0) list[0].owner = ~list[1].owner;
    if (list[1].kind == KING && list[1].square == 0) list[1].owner = ~list[0].owner;
    for (int i = 0; i < 40; ++i) {
        const piece_entry& in = list[i];
        piece_record& p = pieces[i];
        p.index = i;
        p.kind = in.kind;
        p.pinned_by = p.pins = NO_PIECE;
        if (in.square >= 2) {
            p.owner = in.owner;
            p.square = in.square;
            append_to_list(i, side_index(in.owner));
        } else if (in.square == 1) {
            const int c = side_index(in.owner);
            const int h = hand_index_of(in.kind);
            p.owner = in.owner;
            p.kind = unpromoted_kind(in.kind);
            p.square = 0;
            p.next = NO_PIECE;
            p.previous = hand_heads[c][h];
            hand_heads[c][h] = i;
            ++hand_counts[c][h];
        } else {
            // An absent piece keeps a side owner when it has one (an absent king takes the other king's
            // opposite), else 1, meaning none.
            p.owner = (in.owner == FIRST || in.owner == SECOND) ? in.owner : 1;
            p.next = p.previous = p.square = -1;
        }
    }
    for (int c = 1; c >= 0; --c)
        for (int p = pieces[PIECE_LIST_HEAD + c].next; p != PIECE_LIST_HEAD + c; p = pieces[p].next) {
            squares[pieces[p].square].occupant = std::uint32_t(c + 1);
            squares[pieces[p].square].piece = p;
        }
    for (int c = 1; c >= 0; --c)
        for (int p = pieces[PIECE_LIST_HEAD + c].next; p != PIECE_LIST_HEAD + c; p = pieces[p].next) {
            if (pieces[p].kind == PAWN) pawn_slots[c][file_of(pieces[p].square)] = pieces[p].square;
            build_attacks<false>(pieces[p].square);
        }
    for (int king = 0; king < 2; ++king)
        if (pieces[king].kind == KING && pieces[king].square >= 2)
            for (int d = 0; d < 8; ++d) compute_pin(king, d);
    side_ = side == SECOND ? SECOND : FIRST;
    journal_.clear();
    entry_marks_[0] = entry_top_;
    journal_marks_[0] = 0;
    for (auto& m : move_history_) m = 0;
    key_.compute(*this);
    if (full) evaluate_full(*this);
}

void shogiban::get_position(piece_list& list) const {
    int remaining[2][8];
    for (int c = 0; c < 2; ++c)
        for (int h = 0; h < 8; ++h) remaining[c][h] = hand_counts[c][h];
    for (int i = 0; i < 40; ++i) {
        const piece_record& p = pieces[i];
        if (p.square >= 2) {
            list[i] = {p.kind, p.square, side_word(int(squares[p.square].occupant) - 1)};
        } else if (p.square == 0) {
            const int kind = unpromoted_kind(p.kind);
            const int h = hand_index_of(kind);
            int owner = SECOND;
            if (remaining[0][h] > 0) {
                --remaining[0][h];
                owner = FIRST;
            } else {
                --remaining[1][h];
            }
            list[i] = {kind, 1, owner};
        } else {
            list[i] = {p.kind, 0, ABSENT_OWNER};
        }
    }
}

void shogiban::refresh() {
    eval.clear_history();
    piece_list list;
    get_position(list);
    set_position(list, side_, true);
}

// ---------------------------------------------------------------------------------------------------
// Pins

void shogiban::compute_pin(int king, int d) {
    const int ks = pieces[king].square;
    if (pieces[king].kind != KING || ks < 2) return;
    const int own = side_index(pieces[king].owner);
    const int step = direction_step[d];
    int q = ks + step;
    while (squares[q].occupant == OCC_EMPTY) q += step;
    int pinned = NO_PIECE, pinner = NO_PIECE;
    if (squares[q].occupant == std::uint32_t(own + 1)) {
        const std::uint32_t head = list_head(q, 1 - own);
        for (std::uint32_t e = entries_[head].next; e != head; e = entries_[e].next) {
            const attack_entry& a = entries_[e];
            if (!a.direct()) break;
            if (a.slides() && unit_step(int(a.attacker) - q) == step) {
                pinner = squares[a.attacker].piece;
                pinned = squares[q].piece;
                break;
            }
        }
    }
    std::int32_t* slot = pin_table[king][d];
    if (slot[0] == pinned && slot[1] == pinner) return;
    if (slot[0] >= 0 && pieces[slot[0]].pinned_by == slot[1]) journal_write(pieces[slot[0]].pinned_by, NO_PIECE);
    if (slot[1] >= 0 && pieces[slot[1]].pins == slot[0]) journal_write(pieces[slot[1]].pins, NO_PIECE);
    journal_write(slot[0], NO_PIECE);
    journal_write(slot[1], NO_PIECE);
    if (pinner < 0) return;
    // A stale pin of the same piece in another direction goes first.
    for (int other = 0; other < 8; ++other)
        if (other != d && pin_table[king][other][0] == pinned) {
            std::int32_t* s = pin_table[king][other];
            if (s[1] >= 0 && pieces[s[1]].pins == pinned) journal_write(pieces[s[1]].pins, NO_PIECE);
            journal_write(s[0], NO_PIECE);
            journal_write(s[1], NO_PIECE);
        }
    journal_write(pieces[pinned].pinned_by, pinner);
    journal_write(pieces[pinner].pins, pinned);
    journal_write(slot[0], pinned);
    journal_write(slot[1], pinner);
}

// Recomputes the pin slot of each king whose rays pass through `sq`.
void shogiban::update_pins_for(int sq) {
    for (int king = 0; king < 2; ++king) {
        const int ks = pieces[king].square;
        if (pieces[king].kind != KING || ks < 2 || ks == sq) continue;
        const int step = unit_step(sq - ks);
        if (step != 0) compute_pin(king, direction_index(step));
    }
}

// ---------------------------------------------------------------------------------------------------
// Moves

template <bool Count>
void shogiban::move_on_board(int from, int to, int kind_after, bool full) {
    const int mover = squares[from].piece;
    piece_record& m = pieces[mover];
    const int c = side_index(m.owner);
    const int kind_before = m.kind;

    remove_attacks<Count>(from);
    rewalk_rays<Count>(from, mover, NO_PIECE, kind_before, c);

    int captured = NO_PIECE;
    int captured_kind = 0, captured_side = 0;
    if (squares[to].occupant != OCC_EMPTY) {
        captured = squares[to].piece;
        piece_record& v = pieces[captured];
        captured_kind = v.kind;
        captured_side = side_index(v.owner);
        remove_attacks<Count>(to);
        unlink_from_list(captured);
        const int base = unpromoted_kind(captured_kind);
        const int h = hand_index_of(base);
        journal_write(v.owner, ~v.owner);
        journal_write(v.kind, base);
        journal_write(v.square, 0);
        journal_write(v.next, NO_PIECE);
        journal_write(v.previous, hand_heads[c][h]);
        journal_write(hand_heads[c][h], captured);
        journal_write(hand_counts[c][h], hand_counts[c][h] + 1);
        if (captured_kind == PAWN) journal_write(pawn_slots[captured_side][file_of(to)], 0);
    }

    journal_write(m.kind, kind_after);
    journal_write(m.square, to);
    journal_write(squares[to].occupant, std::uint32_t(c + 1));
    journal_write(squares[to].piece, mover);
    if (Count) board_moves_[c] -= direct_moves_onto(to, c);
    rewalk_rays<Count>(to, captured, mover, captured_kind, captured_side);
    build_attacks<Count>(to);

    if (kind_before == PAWN) {
        journal_write(pawn_slots[c][file_of(from)], 0);
        if (kind_after == PAWN) journal_write(pawn_slots[c][file_of(to)], to);
    }

    if (full) {
        if (kind_before == KING) {
            for (int d = 0; d < 8; ++d) compute_pin(mover, d);
        }
        update_pins_for(from);
        update_pins_for(to);
    }
}

template <bool Count>
void shogiban::drop_piece(int to, int kind, bool full) {
    const int c = side_index(side_);
    const int h = hand_index_of(kind);
    const int p = hand_heads[c][h];
    journal_write(hand_counts[c][h], hand_counts[c][h] - 1);
    journal_write(hand_heads[c][h], pieces[p].previous);
    append_to_list(p, c);
    journal_write(pieces[p].square, to);
    journal_write(squares[to].occupant, std::uint32_t(c + 1));
    journal_write(squares[to].piece, p);
    if (Count) board_moves_[c] -= direct_moves_onto(to, c);
    rewalk_rays<Count>(to, NO_PIECE, p, 0, 0);
    build_attacks<Count>(to);
    if (kind == PAWN) journal_write(pawn_slots[c][file_of(to)], to);
    if (full) update_pins_for(to);
}

void shogiban::move(const move_word& m, bool board_only, const position_key* next_key) {
    if (ply_ >= MAX_PLY) throw alloc_error("move history overflow in shogiban::move()");
    if (entry_top_ >= entry_end_) throw alloc_error("alloc_field overflow in shogiban::move()");
    // One move journals fewer than the journal's margin of pairs: the re-walks through its two squares
    // take at most 2 x 8 rays x 8 squares x 4 pairs, the mover's and the captured piece's attacks 2 x 75,
    // the new attacks 73, the pins 132 and the rest under 30 (crowded positions reach about 60). It takes
    // fewer entries than the area's margin holds (682): 36 new attacks at most and 2 x 8 x 8 re-walked.
    journal_.make_room();
    const bool full = !board_only;
    if (full) {
        evaluate_on_move(m, *this);
        move_history_[ply_] = m;
        key_history_[ply_] = key_;
        if (next_key != nullptr) key_ = *next_key;
        else key_.update(*this, m);
    }
    entry_marks_[ply_] = entry_top_;
    journal_marks_[ply_] = journal_.size();
    board_moves_marks_[ply_][0] = board_moves_[0];
    board_moves_marks_[ply_][1] = board_moves_[1];
    ++ply_;
    if (!is_null_move(m)) {
        // Board-only moves keep the move count while it is known; the search's moves leave it unknown.
        const bool count = board_only && board_moves_[0] >= 0;
        if (!count) board_moves_[0] = board_moves_[1] = -1;
        if (is_drop(m)) {
            if (count) drop_piece<true>(move_to(m), move_kind(m), full);
            else drop_piece<false>(move_to(m), move_kind(m), full);
        } else if (count) {
            move_on_board<true>(move_from(m), move_to(m), move_kind(m), full);
        } else {
            move_on_board<false>(move_from(m), move_to(m), move_kind(m), full);
        }
    }
    side_ = ~side_;
    if (entry_top_ >= entry_end_) throw alloc_error("alloc_field overflow in shogiban::move()");
    if (full && !is_null_move(m) && move_kind(m) == KING) evaluate_after_king_move(*this);
}

void shogiban::undo(bool board_only) {
    if (ply_ == 0) throw hayateban_error("undo without a move in shogiban::undo()");
    --ply_;
    entry_top_ = entry_marks_[ply_];
    journal_.undo_to(journal_marks_[ply_]);
    board_moves_[0] = board_moves_marks_[ply_][0];
    board_moves_[1] = board_moves_marks_[ply_][1];
    side_ = ~side_;
    if (!board_only) {
        evaluate_on_undo(*this);
        key_ = key_history_[ply_];
    }
}

// ---------------------------------------------------------------------------------------------------
// Queries

bool shogiban::steps_only(int kind) {
    return !(kind == ROOK || kind == DRAGON || kind == BISHOP || kind == HORSE || kind == LANCE);
}
