#pragma once
// The engine's position. Besides the pieces it keeps, for every square and both sides, the sorted list
// of pieces attacking it (x-rays included), the chain of each piece's own attacks, per-side piece lists,
// hand stacks, pawn slots and a pin table, so the generators, the exchange and the evaluation read them
// without scanning. Every overwritten word goes to an undo journal; undo replays it backwards.
#include <array>
#include <cstdint>
#include <string>

#include "core/eval_state.h"
#include "core/journal.h"
#include "core/position_key.h"
#include "core/types.h"

class shogiban;

// X-ray states of an attack (bits 9-11 of its sort key).
constexpr int XRAY_DIRECT = 1;   // the attack itself
constexpr int XRAY_THROUGH = 2;  // beyond own pieces that slide the same way
constexpr int XRAY_BEYOND = 4;   // the one square beyond an own piece stepping that way, or beyond the enemy king

constexpr std::uint32_t KEY_SLIDE = 0x10;
constexpr std::uint32_t SENTINEL_KEY = 0x1000;

// Order classes by kind, the middle field of an attack's sort key.
constexpr std::array<int, 16> order_class = {0, 15, 10, 12, 9, 11, 0, 6, 5, 6, 4, 6, 4, 6, 1, 7};

constexpr std::uint32_t attack_key(int kind, bool slide, int xray_state) {
    return std::uint32_t(kind) + (slide ? KEY_SLIDE : 0) + std::uint32_t(order_class[kind]) * 32 +
           std::uint32_t(xray_state) * 512;
}
constexpr int key_kind(std::uint32_t key) { return key & 15; }
constexpr bool key_slides(std::uint32_t key) { return key & KEY_SLIDE; }
constexpr int key_xray(std::uint32_t key) { return (key >> 9) & 7; }

// Promotion classes of an attack.
constexpr int PROMO_UNKNOWN = 0, PROMO_NEVER = 1, PROMO_MUST = 2, PROMO_MAY = 3;

// One piece attacking one square. Links are entry indexes (see shogiban::entry).
struct attack_entry {
    std::uint32_t next;       // following entry in the target's list of the attacker's side
    std::uint32_t chain;      // following entry of the same attacker
    std::uint32_t attacker;   // square of the attacking piece
    std::uint32_t target;     // square attacked
    std::uint32_t key;        // sort key: kind + slide 0x10 + order class * 32 + x-ray state * 512
    std::uint32_t promotion;  // promotion class, 0 until classified (set when made by a move that keeps the count)

    // Computes, stores and returns the promotion class of the move along this attack.
    int classify(const shogiban& board);
    // The moves along this attack if it is direct and its target is open: two where the move may promote or not.
    // The class must be known (see shogiban::keep_move_count).
    int moves() const { return promotion == PROMO_MAY ? 2 : 1; }
    int xray() const { return key_xray(key); }
    bool slides() const { return key_slides(key); }
    bool direct() const { return key_xray(key) == XRAY_DIRECT; }
};

// 32 bytes, not 28: the generators and the evaluation index the squares at every step, and a power of two
// turns each index into a shift.
struct alignas(32) square_record {
    std::uint32_t index;
    std::uint32_t count[2];   // attack entries per side index, direct and x-ray alike
    std::uint32_t occupant;   // 0 empty, 1 first player, 2 second player, 3 off the board
    std::uint32_t file, rank; // 0 off the board
    std::int32_t piece;       // piece index, -1 none
    std::uint32_t unused = 0; // the padding, named so that every word of a record is defined
};

constexpr std::uint32_t OCC_EMPTY = 0, OCC_OFF = 3;

struct piece_record {
    std::int32_t next, previous;  // piece-list links (previous links the hand stack while in hand); -1 absent
    std::int32_t square;          // board square, 0 in hand, -1 absent
    std::int32_t kind;            // unpromoted while in hand
    std::int32_t pinned_by;       // enemy slider pinning this piece against its king, -1 none
    std::int32_t pins;            // piece this slider pins, -1 none
    std::int32_t owner;           // side word 0 / -1; 1 until a position is set or when absent
    std::int32_t index;
};

constexpr int NO_PIECE = -1;
constexpr int PIECE_LIST_HEAD = 40;  // + side index: the two piece-list sentinels

class shogiban {
public:
    static constexpr int MAX_PLY = 1024;
    static constexpr std::uint32_t ENTRY_AREA_WORDS = 0x100000;
    // Room kept free below the entry area's end: more than any single move can take, so a move that
    // starts below the end always completes (the overflow is then reported after it).
    static constexpr std::uint32_t ENTRY_AREA_MARGIN = 4096;
    static constexpr std::uint32_t JOURNAL_PAIRS = 4096;
    // Words of one attack entry in the entry area.
    static constexpr std::uint32_t ENTRY_WORDS = sizeof(attack_entry) / sizeof(std::uint32_t);
    // Entry indexes below this are list and chain sentinels: 3 per square.
    static constexpr std::uint32_t SENTINEL_ENTRIES = 3 * 181;

    // Builds the records and memory and sets the start position, first player to move.
    shogiban();
    // Builds the records and memory and sets the position as set_position does; `full` false leaves the
    // evaluation unset, for tools that only generate moves (they need no weights).
    shogiban(const piece_list& list, int side, bool full = true);
    // Copies only the position (through get_position / set_position): the copy starts at ply 0.
    shogiban(const shogiban& other);
    shogiban& operator=(const shogiban&) = delete;
    ~shogiban() = default;

    // Sets a position from a 40-entry list in the fixed slot order; side 0 or -1; `full` also
    // computes the evaluation from scratch. Positions before it cannot be undone. Throws
    // hayateban_error, leaving the board as it was, for a list that is_valid_piece_list rejects.
    void set_position(const piece_list& list, int side, bool full = true);
    // True when a list can be set: each slot holds its group's kind (kings in 0 and 1), squares are 0, 1
    // or playing squares with one piece each, owners are 0 or -1 for pieces on the board or in hand.
    // Otherwise false with the reason in `why`. Legality of the position itself is not checked.
    static bool is_valid_piece_list(const piece_list& list, std::string* why = nullptr);
    // Writes the 40 entries in slot order: board {kind, square, owner}, hand {kind, 1, owner}, absent {kind, 0, 999}.
    void get_position(piece_list& list) const;
    // Rebuilds all derived data from the current position and empties the histories.
    void refresh();

    // Makes a pseudo-legal move (unchecked). The full form also keeps key, pins, histories and the
    // evaluation. Throws alloc_error past 1024 plies (before any change) and when the entry area
    // reaches its end (after the move, which can still be undone). `next_key`, when given, is key_after(m),
    // which the caller has already computed (the search does, to prefetch the child's table slot).
    void move(const move_word& m, bool board_only, const position_key* next_key = nullptr);
    void do_move(const move_word& m) { move(m, false); }
    void do_move(const move_word& m, const position_key& next_key) { move(m, false, &next_key); }
    void do_move_fast(const move_word& m) { move(m, true); }
    // Takes back the last move; `board_only` must match the form it was made with. Throws
    // hayateban_error at ply 0.
    void undo(bool board_only);
    void undo_move() { undo(false); }
    void undo_move_fast() { undo(true); }

    // True when the move is pseudo-legal here (the king's safety is not looked at).
    bool is_legal(move_word m) const;
    // After a move: true when the mover's king is absent or not directly attacked.
    bool king_unattacked() const;
    // True when the side to move's king stands on the board and is attacked.
    bool in_check() const;

    // Moves made since the position was set.
    int ply() const { return ply_; }
    // Side word of the side to move: 0 first player, -1 second player.
    int side() const { return side_; }
    // The current position key (kept by full moves only).
    const position_key& key() const { return key_; }
    // The key the position will have after a move (pseudo-legal here), without making it.
    position_key key_after(move_word m) const {
        position_key k = key_;
        k.update(*this, m);
        return k;
    }
    // The full move made at a ply, and the key before it.
    move_word move_at(int ply) const { return move_history_[ply]; }
    const position_key& key_at(int ply) const { return key_history_[ply]; }
    // Occupant of a square: 0 empty, 1 first player, 2 second player, 3 off the board.
    int occupant(int sq) const { return squares[sq].occupant; }
    // Piece index on a square, -1 none.
    int piece_at(int sq) const { return squares[sq].piece; }
    // Kind on a square, 0 when empty or off the board.
    int kind_at(int sq) const { return squares[sq].piece >= 0 ? pieces[squares[sq].piece].kind : 0; }
    // Pieces of a hand index (1 rook .. 7 pawn) in the hand of `side` (word or index).
    int hand_count(int side, int hand_index) const { return hand_counts[side_index(side)][hand_index]; }
    // Square of the side's unpromoted pawn in a file, 0 none.
    int pawn_slot(int side, int file) const { return pawn_slots[side_index(side)][file]; }
    // Square of the king of `side` (0 / -1 or 0 / 1), 0 when it is not on the board.
    int king_square(int side) const {
        const int s = pieces[side_index(side)].square;
        return s > 1 ? s : 0;
    }

    // The attack entry with index i (sentinels included).
    attack_entry& entry(std::uint32_t i) const { return entries_[i]; }
    // Sentinel of the attack list of side (word or index) on a square; iterate with entry(..).next.
    static std::uint32_t list_head(int sq, int side) { return 3 * std::uint32_t(sq) + std::uint32_t(side_index(side)); }
    // Sentinel of the outgoing chain of the piece on a square.
    static std::uint32_t chain_head(int sq) { return 3 * std::uint32_t(sq) + 2; }
    // First entry of a list or chain (the head itself when it is empty).
    std::uint32_t first_entry(std::uint32_t head) const { return entries_[head].next; }

    // The side's board moves as its attack entries give them: one for each direct entry onto a square the side
    // does not hold, two where the move may promote or not; the king's steps into attack and a pinned piece's moves
    // off its line are in it. -1 (unknown) unless keep_move_count started it: then the board-only moves keep it
    // until a full move, and undo brings back what each ply had. Only perft asks for it; the search and the mate
    // solvers would pay for it at every move.
    int board_move_count(int side) const { return board_moves_[side_index(side)]; }
    // Counts board_move_count of both sides from the attack chains and keeps it from here on.
    void keep_move_count();
    // board_move_count of side c counted from the attack chains, whether kept or not.
    int count_moves_by_chains(int c) const;

    // Number of direct entries at the front of side's list on the square.
    int count_attackers(int sq, int side) const;
    // Entries from the first sliding entry up to, not including, the first x-ray entry.
    int count_attack_entries(int sq, int side) const;
    // Entries before the first sliding entry.
    int count_front_steps(int sq, int side) const;
    // Entries from the first x-ray entry to the end.
    int count_xray_entries(int sq, int side) const;
    // True for kinds that move only by single steps (king, gold, silver, knight, pawn, promoted minors).
    static bool steps_only(int kind);

    // Words in use in the entry area and pairs in the journal (for tests and diagnostics).
    std::uint32_t entry_area_used() const { return entry_top_ * ENTRY_WORDS; }
    std::uint32_t journal_size() const { return journal_.size(); }
    // Lowers the entry area's end so tests can reach the overflow without a long search.
    void limit_entry_area_for_test(std::uint32_t words);

    // The position's records, read directly by the generators, the exchange and the evaluation.
    square_record squares[181];
    piece_record pieces[42];           // 0..39 pieces, 40 / 41 the piece-list sentinels
    std::int32_t hand_heads[2][8];     // top piece of each hand stack, -1 empty
    std::int32_t hand_counts[2][8];
    std::int32_t pawn_slots[2][10];    // square of the unpromoted pawn per file, 0 none
    std::int32_t pin_table[2][8][2];   // per king and direction index: {pinned piece, pinner}, -1 none
    eval_state eval;

private:
    friend struct attack_entry;

    void reset_records();
    // The first entry index whose words reach `limit` in the entry area.
    std::uint32_t entry_index_at(const std::uint32_t* limit) const {
        return static_cast<std::uint32_t>((limit - entry_area_.begin + ENTRY_WORDS - 1) / ENTRY_WORDS);
    }
    // Unchecked: move() makes room for a whole move first (see there), and a set-up starts from an empty journal
    // and writes at most about 1,000 pairs (two per attack entry, under 450 entries on any board, and the pins).
    void journal_write(std::uint32_t& word, std::uint32_t value) { journal_.write_in_room(word, value); }
    void journal_write(std::int32_t& word, std::int32_t value) {
        journal_.write_in_room(reinterpret_cast<std::uint32_t&>(word), static_cast<std::uint32_t>(value));
    }
    // Takes entry `top` (the caller's copy of entry_top_, which it advances) for an attack.
    std::uint32_t new_entry(std::uint32_t& top, int attacker, int target, std::uint32_t key, std::uint32_t promotion);
    // Inlined into the few callers that make and take back every attack entry.
    [[gnu::always_inline]] void list_insert(std::uint32_t e, int target, int c, bool fresh, journal_cursor& j);
    [[gnu::always_inline]] void list_unlink(std::uint32_t e, int target, int c, journal_cursor& j);
    // With `Count`, each keeps board_moves_ as well; without, the caller marks it unknown.
    template <bool Count> [[gnu::always_inline]] void build_attacks(int sq);
    template <bool Count> [[gnu::always_inline]] void remove_attacks(int sq);
    template <bool Count> [[gnu::always_inline]] void rewalk_rays(int sq, int before_piece, int after_piece, int before_kind, int before_side);
    template <bool Count> void rewalk(std::uint32_t prev, int c, int attacker_sq, int kind, int step, int from_sq, int old_state, int new_state);
    int continuation(int sq, int attacker_side, int step) const;
    void append_to_list(int p, int c);
    void unlink_from_list(int p);
    void compute_pin(int king, int dir);
    void update_pins_for(int sq);
    template <bool Count> void move_on_board(int from, int to, int kind_after, bool full);
    // What the direct entries of side c on `sq` add to board_moves_[c] while c does not hold `sq`.
    int direct_moves_onto(int sq, int c) const;
    template <bool Count> void drop_piece(int to, int kind, bool full);

    int ply_ = 0;
    int side_ = 0;
    position_key key_;
    stack entry_area_;
    pointer_stack journal_;
    attack_entry* entries_ = nullptr;
    // Entries are counted by index, the area's words only set the limits: the first free entry and the entry
    // from which a move reports the overflow (the area's `end`, a margin below its true end).
    std::uint32_t entry_top_ = 0, entry_end_ = 0;
    std::int32_t board_moves_[2] = {0, 0};
    std::int32_t board_moves_marks_[MAX_PLY][2];  // board_moves_ before the move of each ply
    std::uint32_t entry_marks_[MAX_PLY];  // entry_top_ before the move of each ply
    std::uint32_t journal_marks_[MAX_PLY];
    move_word move_history_[MAX_PLY];
    position_key key_history_[MAX_PLY];
};

// Inline: the mate solvers key every move they generate.
inline void position_key::update(const shogiban& board, move_word move) {
    low = ~low;
    high = ~high;
    if (is_null_move(move)) return;
    const int mover = board.side();
    const int kind = move_kind(move);
    const int from = move_from(move);
    const int to = move_to(move);
    if (!is_drop(move)) {
        const zobrist_entry& z = zobrist_key(mover, move_promotes(move) ? kind - 1 : kind, from);
        low ^= z.low;
        high ^= z.high;
    } else if (mover == FIRST) {
        hand = hand_remove(hand, hand_index_of(kind));
    }
    const int captured = board.kind_at(to);
    if (captured != 0) {
        const zobrist_entry& z = zobrist_key(~mover, captured, to);
        low ^= z.low;
        high ^= z.high;
        if (mover == FIRST) hand = hand_add(hand, hand_index_of(unpromoted_kind(captured)));
    }
    const zobrist_entry& z = zobrist_key(mover, kind, to);
    low ^= z.low;
    high ^= z.high;
}

// The list walks the generators, the exchange and the evaluation call at every node: inline.

inline int shogiban::count_attackers(int sq, int side) const {
    const std::uint32_t head = list_head(sq, side);
    int n = 0;
    for (std::uint32_t e = entries_[head].next; e != head && entries_[e].direct(); e = entries_[e].next) ++n;
    return n;
}

inline int shogiban::count_attack_entries(int sq, int side) const {
    const std::uint32_t head = list_head(sq, side);
    std::uint32_t e = entries_[head].next;
    while (e != head && !entries_[e].slides()) e = entries_[e].next;
    int n = 0;
    for (; e != head && entries_[e].direct(); e = entries_[e].next) ++n;
    return n;
}

inline int shogiban::count_front_steps(int sq, int side) const {
    const std::uint32_t head = list_head(sq, side);
    int n = 0;
    for (std::uint32_t e = entries_[head].next; e != head && !entries_[e].slides(); e = entries_[e].next) ++n;
    return n;
}

inline int shogiban::count_xray_entries(int sq, int side) const {
    const std::uint32_t head = list_head(sq, side);
    std::uint32_t e = entries_[head].next;
    while (e != head && entries_[e].direct()) e = entries_[e].next;
    int n = 0;
    for (; e != head; e = entries_[e].next) ++n;
    return n;
}

inline bool shogiban::in_check() const {
    const int king = king_square(side_);
    return king != 0 && count_attackers(king, ~side_) > 0;
}

inline bool shogiban::king_unattacked() const {
    const int king = side_ == FIRST ? 1 : 0;
    const int sq = pieces[king].square;
    if (sq < 2) return true;
    const std::uint32_t head = list_head(sq, side_);
    const std::uint32_t e = entries_[head].next;
    return e == head || !entries_[e].direct();
}

// Start-up tables shared by the engine.
// Unit steps by square difference + 144 (see unit_step).
extern const std::array<std::int8_t, 289> unit_step_table;
// The unit step (one of the eight) of a square difference that is 1..8 times it, else 0.
inline int unit_step(int difference) {
    return static_cast<unsigned>(difference + 144) <= 288u ? unit_step_table[difference + 144] : 0;
}
// Direction index 0..7 of a unit step, -1 for anything else.
constexpr int direction_index(int step) {
    switch (step) {
        case -16: return 0;
        case -17: return 1;
        case -18: return 2;
        case -1: return 3;
        case 16: return 4;
        case 17: return 5;
        case 18: return 6;
        case 1: return 7;
        default: return -1;
    }
}
// King-move distance by square difference 17 dr + df + 180 (dr -10..10, df -8..8): seventeen files make
// the difference name dr and df alone while the files differ by at most 8, as on the board.
inline constexpr std::array<std::int8_t, 361> king_distance_table = [] {
    std::array<std::int8_t, 361> t{};
    for (int dr = -10; dr <= 10; ++dr)
        for (int df = -8; df <= 8; ++df) {
            const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
            t[17 * dr + df + 180] = static_cast<std::int8_t>(f > r ? f : r);
        }
    return t;
}();
// King-move distance between two squares whose files differ by at most 8 (two board squares), unchecked:
// the evaluation reads it for every square a rook or bishop reaches.
constexpr int board_distance(int a, int b) { return king_distance_table[a - b + 180]; }
// King-move distance between any two squares 0..180 by their files and ranks, off the board too (0 for an
// absent king, a neighbour beyond the edge).
inline int square_distance(int a, int b) {
    const int df = file_of(a) - file_of(b);
    if (df >= -8 && df <= 8) return board_distance(a, b);
    const int dr = rank_of(a) - rank_of(b);
    const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
    return f > r ? f : r;
}
// Kind masks of the kinds that slide, and that step one square, in direction index d (first player's view).
extern const std::array<std::uint32_t, 8> slide_kinds_by_direction;
extern const std::array<std::uint32_t, 8> step_kinds_by_direction;
// King-area tables in the first player's orientation, by the direction index of a square next to a king
// and by kind: the neighbours (direction-index bits) that a piece of that kind on that square covers, its
// own square included (slides pass through the king's square as if empty; a knight covers only its own
// square); and the neighbour's own bit alone.
extern const std::array<std::array<std::uint8_t, 16>, 8> king_area_cover;
extern const std::array<std::array<std::uint8_t, 16>, 8> king_area_own;
// Movement rows per kind (first player's view), in the order a piece's entries are created: a step as
// itself, a slide as the step * 256; 0 ends a row.
inline constexpr std::array<std::array<int, 9>, 16> movement_table = {{
    {},
    {-18, -17, -16, -1, 1, 16, 17, 18},                                  // king
    {-17 * 256, -1 * 256, 17 * 256, 1 * 256},                            // rook
    {-18, -16, 16, 18, -17 * 256, -1 * 256, 17 * 256, 1 * 256},          // dragon
    {-18 * 256, -16 * 256, 18 * 256, 16 * 256},                          // bishop
    {-17, -1, 1, 17, -18 * 256, -16 * 256, 18 * 256, 16 * 256},          // horse
    {},
    {-18, -17, -16, -1, 1, 17},                                          // gold
    {-18, -17, -16, 16, 18},                                             // silver
    {-18, -17, -16, -1, 1, 17},                                          // promoted silver
    {-35, -33},                                                          // knight
    {-18, -17, -16, -1, 1, 17},                                          // promoted knight
    {-17 * 256},                                                         // lance
    {-18, -17, -16, -1, 1, 17},                                          // promoted lance
    {-17},                                                               // pawn
    {-18, -17, -16, -1, 1, 17},                                          // tokin
}};

