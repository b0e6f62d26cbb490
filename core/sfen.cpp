#include "core/sfen.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "core/setup_rules.h"
#include "core/shogiban.h"

namespace {

constexpr char kind_letter[16] = {0, 'K', 'R', 'R', 'B', 'B', 0, 'G', 'S', 'S', 'N', 'N', 'L', 'L', 'P', 'P'};

int kind_of_letter(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'K': return KING;
        case 'R': return ROOK;
        case 'B': return BISHOP;
        case 'G': return GOLD;
        case 'S': return SILVER;
        case 'N': return KNIGHT;
        case 'L': return LANCE;
        case 'P': return PAWN;
        default: return 0;
    }
}

// Slot range [first, end) of an unpromoted kind.
void slot_range(int kind, int& first, int& end) {
    switch (kind) {
        case ROOK: first = SLOT_ROOK; end = SLOT_BISHOP; break;
        case BISHOP: first = SLOT_BISHOP; end = SLOT_GOLD; break;
        case GOLD: first = SLOT_GOLD; end = SLOT_SILVER; break;
        case SILVER: first = SLOT_SILVER; end = SLOT_KNIGHT; break;
        case KNIGHT: first = SLOT_KNIGHT; end = SLOT_LANCE; break;
        case LANCE: first = SLOT_LANCE; end = SLOT_PAWN; break;
        default: first = SLOT_PAWN; end = SLOT_END; break;
    }
}

// Stores the reason, followed by the offending character when one is given, and returns false. The
// character is appended in place: GCC 12 with link-time optimisation warns falsely (-Wstringop-overflow) of
// a string built as std::string(...) + ch.
bool fail(std::string* error, const char* why, char offending = '\0') {
    if (error) {
        *error = why;
        if (offending != '\0') *error += offending;
    }
    return false;
}

}  // namespace

bool parse_sfen(const std::string& text, piece_list& list, int& side, std::string* error) {
    std::istringstream in(text);
    std::string board, turn, hands;
    in >> board;
    if (board == "startpos") {
        list = start_position();
        side = FIRST;
        return true;
    }
    if (board == "sfen") in >> board;
    in >> turn >> hands;
    if (board.empty() || turn.empty() || hands.empty()) return fail(error, "expected board, side and hands");
    if (turn != "b" && turn != "w") return fail(error, "side must be b or w");
    side = turn == "b" ? FIRST : SECOND;

    bool used[40] = {};
    list = piece_list{};
    auto place = [&](int kind, int square, int owner) {
        const int base = unpromoted_kind(kind);
        if (base == KING) {
            const int slot = owner == FIRST ? 0 : 1;
            if (used[slot]) return false;
            used[slot] = true;
            list[slot] = {KING, square, owner};
            return true;
        }
        int first, end;
        slot_range(base, first, end);
        for (int s = first; s < end; ++s)
            if (!used[s]) {
                used[s] = true;
                list[s] = {square == 1 ? base : kind, square, owner};
                return true;
            }
        return false;
    };

    int rank = 1, file = 9;
    bool promoted = false;
    for (char ch : board) {
        if (ch == '/') {
            if (file != 0 || promoted) return fail(error, "short rank in board");
            ++rank;
            file = 9;
        } else if (ch == '+') {
            promoted = true;
        } else if (std::isdigit(static_cast<unsigned char>(ch))) {
            file -= ch - '0';
            if (file < 0 || promoted) return fail(error, "bad empty-square count");
        } else {
            int kind = kind_of_letter(ch);
            if (kind == 0 || file < 1 || rank > 9) return fail(error, "bad board character ", ch);
            if (promoted) {
                if (!can_promote_kind(kind)) return fail(error, "piece cannot be promoted");
                ++kind;
                promoted = false;
            }
            const int owner = std::isupper(static_cast<unsigned char>(ch)) ? FIRST : SECOND;
            if (!place(kind, make_square(file, rank), owner)) return fail(error, "too many pieces of one kind");
            --file;
        }
    }
    if (rank != 9 || file != 0) return fail(error, "board must have 9 full ranks");

    if (hands != "-") {
        int count = 0;
        for (char ch : hands) {
            if (std::isdigit(static_cast<unsigned char>(ch))) {
                count = count * 10 + (ch - '0');
                // No kind has more than 18 pieces; stopping here also keeps a long number from overflowing.
                if (count > 18) return fail(error, "bad hand count");
                continue;
            }
            const int kind = kind_of_letter(ch);
            if (kind == 0 || kind == KING) return fail(error, "bad hand character ", ch);
            const int owner = std::isupper(static_cast<unsigned char>(ch)) ? FIRST : SECOND;
            for (int i = 0; i < (count == 0 ? 1 : count); ++i)
                if (!place(kind, 1, owner)) return fail(error, "too many pieces of one kind");
            count = 0;
        }
        if (count != 0) return fail(error, "hand count without a piece");
    }
    for (int s = 0; s < 40; ++s)
        if (!used[s]) {
            int kind = KING;
            if (s >= SLOT_ROOK) {
                for (int k : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN}) {
                    int first, end;
                    slot_range(k, first, end);
                    if (s >= first && s < end) kind = k;
                }
            }
            list[s] = {kind, 0, s == 1 ? SECOND : FIRST};
        }
    return true;
}

std::string to_sfen(const shogiban& b) {
    std::string out;
    for (int rank = 1; rank <= 9; ++rank) {
        int empty = 0;
        for (int file = 9; file >= 1; --file) {
            const int sq = make_square(file, rank);
            const int p = b.piece_at(sq);
            if (p < 0) {
                ++empty;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            const int kind = b.pieces[p].kind;
            if (is_promoted_kind(kind)) out += '+';
            const char letter = kind_letter[kind];
            out += b.pieces[p].owner == FIRST ? letter : char(std::tolower(letter));
        }
        if (empty) out += char('0' + empty);
        if (rank < 9) out += '/';
    }
    out += b.side() == FIRST ? " b " : " w ";
    std::string hands;
    for (int c = 0; c < 2; ++c)
        for (int h : {H_ROOK, H_BISHOP, H_GOLD, H_SILVER, H_KNIGHT, H_LANCE, H_PAWN}) {
            const int n = b.hand_counts[c][h];
            if (n == 0) continue;
            if (n > 1) hands += std::to_string(n);
            const char letter = "?RBGSNLP"[h];
            hands += c == 0 ? letter : char(std::tolower(letter));
        }
    out += hands.empty() ? "-" : hands;
    out += " 1";
    return out;
}

std::string move_to_usi(move_word m) {
    if (is_null_move(m)) return "none";
    auto square = [](int sq) {
        return std::string(1, char('0' + file_of(sq))) + char('a' + rank_of(sq) - 1);
    };
    if (is_drop(m)) return std::string(1, kind_letter[move_kind(m)]) + "*" + square(move_to(m));
    return square(move_from(m)) + square(move_to(m)) + (move_promotes(m) ? "+" : "");
}

bool parse_position_sfen(const std::string& text, piece_list& list, int& side, std::string* error) {
    if (!parse_sfen(text, list, side, error)) return false;
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words.front() == "sfen") words.erase(words.begin());
    const std::size_t fields = words.front() == "startpos" ? 1 : 3;
    // One move number may follow; anything more is no part of a position.
    std::size_t extra = words.size() - fields;
    if (extra == 1 && fields == 3 && words.back().find_first_not_of("0123456789") == std::string::npos) extra = 0;
    if (extra > 0) return fail(error, "text after the position");
    if (const std::string fault = setup_rule_fault(list); !fault.empty()) {
        if (error) *error = fault;
        return false;
    }
    return true;
}
