#pragma once
// The learned weights of the static evaluation, their file, and the piece-pair table expanded from them.
// One weight vector per process: written at start-up (load or set_defaults), then read by every search thread
// without locks.
#include <string>

// The weight vector and its file ("kifuu/default.evm": NUM_FEATURES little-endian 32-bit floats, no header).
struct evalmodel {
    static constexpr int NUM_FEATURES = 3'969'180;

    // The weights, held as doubles; all zero until something is loaded.
    static double w[NUM_FEATURES];

    // Reads a weight file into w (a short file leaves the tail as it was, a long one is cut) and expands the
    // pair block. Writes "loaded: " or "error: cannot open " to stderr. Returns false when the file does not open.
    static bool load(const std::string& path);
    // The reading half of load: the file's weights into w, the pair block left unexpanded (writes only the
    // warnings and "error: cannot open ").
    static bool read(const std::string& path);

    // Writes w as a weight file, through a temporary file renamed into place. Returns false on any failure,
    // leaving an existing file as it was.
    static bool save(const std::string& path);

    // Sets the built-in weights (a pawn on the board is 100) and expands the pair block.
    static void set_defaults();

    // Rebuilds pp_table from the pair block of w (building the key mirrors first).
    static void expand_pairs();
};

// ---- Index layout of the weight vector --------------------------------------------------------------------

constexpr int NUM_PP_KEYS = 1660;  // piece_pair_key values 0..1659

constexpr int KING_REL_OWN_BASE = 6'184;       // piece relative to its own king
constexpr int KING_REL_ENEMY_BASE = 18'424;    // piece relative to the enemy king
constexpr int UNDEFENDED_BASE = 449'560;       // + kind
constexpr int PAWN_DROP_BASE = 449'576;        // + 2 kind (+ 1)
constexpr int ATTACKED_BASE = 453'192;         // + 256 distance code + 16 kind + attacker kind
constexpr int PINNED_BASE = 457'800;           // + 16 pinner kind + kind
constexpr int PIECE_PAIR_BASE = 556'240;       // + 2 pair index (+ 1 late)
constexpr int KING_PAIR_BASE = 3'313'500;      // + 830 camp pair + 10 slot + kind code

// Early weight index of the n-th piece (n from 1) in hand, by hand index 1..7; the late weight follows it.
constexpr int hand_weight_base[8] = {0, 34, 39, 44, 53, 62, 71, 80};

// Kind code 0..9 of each piece kind 0..15: promoted minor pieces share the gold's code 5.
constexpr int kind_code[16] = {0, 0, 1, 2, 3, 4, 0, 5, 6, 5, 7, 5, 8, 5, 9, 5};

// Pair weight factor by kind code (king, rook, dragon, bishop, horse, gold-like, silver, knight, lance, pawn).
constexpr double pair_factor[10] = {1.0, 0.8, 1.1, 0.7, 1.0, 0.6, 0.5, 0.3, 0.3, 0.1};

// Square 0..80 of an engine board square (17 x rank + file), counted file-first from rank 1 file 1.
constexpr int sq81_of(int square) { return 9 * (square / 17 - 1) + (square % 17 - 1); }

// The piece-pair key of one piece: square 0 absent, 1 in hand, else a board square; owner a side word (0 or -1).
// A hand piece uses its unpromoted kind's code; an absent piece ignores its owner.
constexpr int piece_pair_key(int kind, int square, int owner) {
    const int c = kind_code[kind & 15];
    if (square == 0) return 1640 + c;
    if (square == 1) return (owner == 0 ? 1620 : 1630) + c;
    return 20 * sq81_of(square) + (owner == 0 ? 0 : 10) + c;
}

// File and rank of each square 0..180 (17 x rank + file): read where every piece's weight index is taken.
struct file_rank {
    signed char file, rank;
};
inline constexpr auto square_file_rank = [] {
    struct table {
        file_rank at[181];
        constexpr const file_rank& operator[](int sq) const { return at[sq]; }
    } t{};
    for (int sq = 0; sq < 181; ++sq) t.at[sq] = {static_cast<signed char>(sq % 17), static_cast<signed char>(sq / 17)};
    return t;
}();

// Index of a board piece's weight in a king-relative block (base KING_REL_OWN_BASE or KING_REL_ENEMY_BASE).
constexpr int king_relative_index(int base, int kind, int square, int owner, int king_square) {
    const int kf = square_file_rank[king_square].file, kr = square_file_rank[king_square].rank;
    const int pf = square_file_rank[square].file, pr = square_file_rank[square].rank;
    const int h = kf > 5 ? kf - 5 : 5 - kf;
    const int dr = owner == 0 ? pr - kr : kr - pr;
    const int m = pf > 5 ? pf - 5 : 5 - pf;
    const int fc = (m > h && (pf - 5) * (kf - 5) > 0) ? 9 - (m - h) : (pf > kf ? pf - kf : kf - pf);
    return base + ((17 * h + dr + 8) * 9 + fc) * 16 + kind_code[kind & 15];
}

// Camp code 1..27 of a king standing in its own three home ranks, else 0; king_owner is a side word.
constexpr int king_camp(int king_square, int king_owner) {
    const int v = king_owner == 0 ? 9 * (king_square / 17) + king_square % 17 - 63
                                  : 37 - 9 * (king_square / 17) - king_square % 17;
    return v > 0 ? v : 0;
}

// Offset 830 x (camp of s's king + 28 x camp of the other king) of the king-pair block for pieces of side s.
constexpr int king_pair_offset(int own_camp, int other_camp) { return 830 * (own_camp + 28 * other_camp); }

// Index of a piece's weight in the king-pair block, given the offset for its owner (square as in piece_pair_key).
constexpr int king_pair_index(int offset, int kind, int square, int owner) {
    int slot = 0;
    if (square == 1) slot = 1;
    else if (square > 1) slot = 2 + (owner == 0 ? sq81_of(square) : 80 - sq81_of(square));
    return KING_PAIR_BASE + offset + 10 * slot + kind_code[kind & 15];
}

// ---- Piece-pair table ------------------------------------------------------------------------------------

// Early and late weight of one ordered pair of piece-pair keys, sign and factor already applied.
struct pp_entry {
    double early;
    double late;
};

// 1660 x 1660 expanded pair weights, symmetric; filled by evalmodel::expand_pairs.
extern pp_entry pp_table[NUM_PP_KEYS][NUM_PP_KEYS];

// Colour flip (board rotated, owners swapped) and left-right mirror of every key; filled by init_ppkey_mirror.
extern int ppkey_mirror[NUM_PP_KEYS];
extern int ppkey_mirror2[NUM_PP_KEYS];

// Builds and checks both mirror maps once per process (later calls return at once). A failed check writes
// "error: ppkey_mirror[...]" to stderr and throws hayateban_error.
void init_ppkey_mirror();

// Where the weights of a key pair live: index 0..1,378,629 into the pair block, sign -1/0/+1, factor.
struct pair_index {
    double factor;
    int sign;
    int index;
};

// Canonical pair index of keys i and j, shared by the pair's mirror, colour flip and flipped mirror; a colour
// flip uses the weights negated (sign -1), a pair that is its own flip gets sign 0 and factor 0.
// Needs init_ppkey_mirror first.
pair_index piece_pair_index(int i, int j);
