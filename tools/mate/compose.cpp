// mate --compose: long mates grown from random sparse positions; mate --replay: stored mating lines checked
// move by move.
#include "compose.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "search/move_text.h"

namespace {

// The legal move of the side to move whose CSA text is `text`, or 0.
move_word find_csa_move(shogiban& board, const std::string& text) {
    move_list moves(0);
    generate_legal_moves(board, moves);
    for (const list_node& n : moves)
        if (move_to_csa(board.side(), n.move) == text) return n.move;
    return 0;
}

// A position under construction: the pieces on the 81 squares and both hands. Pieces of the set that are
// neither on the board nor in a hand are out of play.
struct sketch {
    int kind[10][10] = {};   // [file][rank], 0 empty
    int owner[10][10] = {};  // side word
    int hand[8] = {};        // the first player's, by hand index
    int defender_hand[8] = {};

    std::string sfen() const {
        std::string s;
        for (int r = 1; r <= 9; ++r) {
            int empty = 0;
            for (int f = 9; f >= 1; --f) {
                if (kind[f][r] == 0) { ++empty; continue; }
                if (empty) s += std::to_string(empty);
                empty = 0;
                const int k = kind[f][r];
                static const char letter[16] = {0, 'k', 'r', 'r', 'b', 'b', 0, 'g', 's', 's', 'n', 'n', 'l', 'l', 'p', 'p'};
                if (is_promoted_kind(k)) s += '+';
                const char c = letter[k];
                s += owner[f][r] == FIRST ? static_cast<char>(c - 'a' + 'A') : c;
            }
            if (empty) s += std::to_string(empty);
            if (r < 9) s += '/';
        }
        std::string h;
        static const char hand_letter[8] = {0, 'R', 'B', 'G', 'S', 'N', 'L', 'P'};
        for (int i = 1; i <= 7; ++i)
            if (hand[i] > 0) h += (hand[i] > 1 ? std::to_string(hand[i]) : "") + hand_letter[i];
        for (int i = 1; i <= 7; ++i)
            if (defender_hand[i] > 0)
                h += (defender_hand[i] > 1 ? std::to_string(defender_hand[i]) : "") +
                     static_cast<char>(hand_letter[i] - 'A' + 'a');
        return s + " b " + (h.empty() ? "-" : h) + " 1";
    }
    // Pieces of the unpromoted kind `base` in use.
    int used(int base) const {
        int n = base == KING ? 0 : hand[hand_index_of(base)] + defender_hand[hand_index_of(base)];
        for (int f = 1; f <= 9; ++f)
            for (int r = 1; r <= 9; ++r)
                if (kind[f][r] && unpromoted_kind(kind[f][r]) == base) ++n;
        return n;
    }
};

constexpr int set_count[16] = {0, 2, 2, 0, 2, 0, 0, 4, 4, 0, 4, 0, 4, 0, 18, 0};

// Whether a piece of `kind` owned by `owner` has a move from rank `r` (pawns and lances off the far rank,
// knights off the two far ranks) and, for a pawn, no other unpromoted pawn of its owner on the file.
bool can_stand(const sketch& s, int kind, int owner, int f, int r) {
    const int far = owner == FIRST ? r : 10 - r;  // 1 = the owner's far rank
    if ((kind == PAWN || kind == LANCE) && far < 2) return false;
    if (kind == KNIGHT && far < 3) return false;
    if (kind == PAWN)
        for (int q = 1; q <= 9; ++q)
            if (q != r && s.kind[f][q] == PAWN && s.owner[f][q] == owner) return false;
    return true;
}

struct composer {
    std::mt19937 rng;
    explicit composer(unsigned seed) : rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    int random_kind(bool attacker) {
        static const int defender_kinds[] = {PAWN, PAWN, PAWN, LANCE, KNIGHT, SILVER, GOLD, GOLD, BISHOP, ROOK,
                                             TOKIN, PRO_SILVER};
        static const int attacker_kinds[] = {DRAGON, HORSE, ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN,
                                             TOKIN, DRAGON, HORSE};
        return attacker ? attacker_kinds[pick(12)] : defender_kinds[pick(12)];
    }
    // Places a piece of `kind` for `owner` on a free square within `reach` of (kf, kr); false when none fits.
    bool place_near(sketch& s, int kind, int owner, int kf, int kr, int reach) {
        if (s.used(unpromoted_kind(kind)) >= set_count[unpromoted_kind(kind)]) return false;
        for (int tries = 0; tries < 30; ++tries) {
            const int f = kf + pick(2 * reach + 1) - reach, r = kr + pick(2 * reach + 1) - reach;
            if (f < 1 || f > 9 || r < 1 || r > 9 || s.kind[f][r] || !can_stand(s, kind, owner, f, r)) continue;
            s.kind[f][r] = kind;
            s.owner[f][r] = owner;
            return true;
        }
        return false;
    }
    void king_square(const sketch& s, int& kf, int& kr) const {
        for (int f = 1; f <= 9; ++f)
            for (int r = 1; r <= 9; ++r)
                if (s.kind[f][r] == KING) { kf = f; kr = r; }
    }
    sketch random_sketch() {
        sketch s;
        const int kf = 1 + pick(9), kr = pick(3) ? 1 + pick(3) : 1 + pick(9);
        s.kind[kf][kr] = KING;
        s.owner[kf][kr] = SECOND;
        for (int n = 3 + pick(8); n > 0; --n) place_near(s, random_kind(false), SECOND, kf, kr, pick(3) ? 2 : 3);
        for (int n = 1 + pick(4); n > 0; --n) place_near(s, random_kind(true), FIRST, kf, kr, 2 + pick(3));
        for (int n = pick(3); n > 0; --n) add_to_hand(s);
        return s;
    }
    void add_to_hand(sketch& s, bool defender = false) {
        static const int kinds[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
        const int k = kinds[pick(7)];
        if (s.used(k) < set_count[k]) ++(defender ? s.defender_hand : s.hand)[hand_index_of(k)];
    }
    // One random change: a piece moved a step or two, added, taken away, or a hand piece added or taken.
    // A piece in the defender's hand it must be made to spend (an interposition, a drop that has to be
    // taken) is the cheapest way to a longer mate.
    void mutate(sketch& s) {
        int kf = 5, kr = 1;
        king_square(s, kf, kr);
        switch (pick(6)) {
        case 0:
        case 1: {  // move a piece (not the king) to a free square nearby
            for (int tries = 0; tries < 30; ++tries) {
                const int f = 1 + pick(9), r = 1 + pick(9);
                if (!s.kind[f][r] || s.kind[f][r] == KING) continue;
                const int k = s.kind[f][r], o = s.owner[f][r];
                s.kind[f][r] = 0;
                if (!place_near(s, k, o, f, r, 1 + pick(2))) { s.kind[f][r] = k; s.owner[f][r] = o; }
                return;
            }
            return;
        }
        // Now and then a piece anywhere: material the attacker must fetch, or room the king may run to.
        case 2: place_near(s, random_kind(false), SECOND, kf, kr, pick(10) ? 2 + pick(2) : 8); return;
        case 3: place_near(s, random_kind(true), FIRST, kf, kr, pick(10) ? 2 + pick(3) : 8); return;
        case 4: {  // take a piece away
            for (int tries = 0; tries < 30; ++tries) {
                const int f = 1 + pick(9), r = 1 + pick(9);
                if (s.kind[f][r] && s.kind[f][r] != KING) { s.kind[f][r] = 0; return; }
            }
            return;
        }
        default:
            switch (pick(4)) {
            case 0: add_to_hand(s); return;
            case 1: s.hand[1 + pick(7)] = 0; return;
            case 2: add_to_hand(s, true); return;
            default: s.defender_hand[1 + pick(7)] = 0; return;
            }
        }
    }
};

struct proof {
    int length = -1;  // the mating line's plies, -1 when no proof
    long long nodes = 0;
    std::vector<move_word> line;
};

proof prove(mate_table& table, const sketch& s, long long nodes) {
    proof p;
    piece_list list;
    int side = 0;
    if (!parse_sfen(s.sfen(), list, side) || !shogiban::is_valid_piece_list(list)) return p;
    shogiban board;
    board.set_position(list, FIRST, false);
    const int king = board.king_square(SECOND);
    if (king == 0 || board.count_attackers(king, FIRST) > 0) return p;  // no king, or one that can be taken
    table.clear();
    move_list line(0);
    const int r = dfpn(table, 0, nodes, board, position_key::from_board(board), FIRST, line, false, &p.nodes, true,
                       nullptr, true);
    if (r > 0 && mating_line_fault(board, FIRST, line).empty()) {
        p.length = r;
        for (const list_node& n : line) p.line.push_back(n.move);
    }
    return p;
}

// The sketch of a position with the first player to move.
bool sketch_of(const std::string& sfen, sketch& s) {
    piece_list list;
    int side = 0;
    if (!parse_sfen(sfen, list, side) || side != FIRST) return false;
    for (const piece_entry& p : list) {
        if (p.owner == ABSENT_OWNER || p.square == 0) continue;
        if (p.square == 1) {
            ++(p.owner == FIRST ? s.hand : s.defender_hand)[hand_index_of(p.kind)];
            continue;
        }
        s.kind[file_of(p.square)][rank_of(p.square)] = p.kind;
        s.owner[file_of(p.square)][rank_of(p.square)] = p.owner;
    }
    return true;
}

// A suite line for a proved mate and its "#line" line.
void print_mate(const sketch& s, const proof& p, const std::string& comment) {
    std::string text;
    int side = FIRST;
    for (const move_word m : p.line) {
        text += ' ' + move_to_csa(side, m);
        side = ~side;
    }
    std::printf("mate %s  # %s\n#line %d%s\n", s.sfen().c_str(), comment.c_str(), p.length, text.c_str());
    std::fflush(stdout);
}

}  // namespace

int print_fetch_family(mate_table& table, int max_size, long long nodes) {
    // The king on 19 has its own gold on 29 and pawn on 17; the first player's silver on 39 guards 28 and
    // the gold guards it against the horse. Checked on 19 along the diagonal through 28 the king can only
    // step to 18, checked there along the parallel diagonal through 27 only back to 19. The mate needs a lance
    // dropped on 19 with the horse back beside the king (on 37 it guards 27 and 28), so the horse saws up to
    // the lance on the diagonal through 28 and back: four plies for each step, up and down.
    int faults = 0;
    for (int size = 1; size <= std::min(max_size, 6); ++size) {
        sketch s;
        auto put = [&s](int f, int r, int kind, int owner) {
            s.kind[f][r] = kind;
            s.owner[f][r] = owner;
        };
        put(1, 9, KING, SECOND);
        put(2, 9, GOLD, SECOND);
        put(1, 7, PAWN, SECOND);
        put(3, 9, SILVER, FIRST);
        put(3, 6, HORSE, FIRST);
        put(size + 3, 7 - size, LANCE, SECOND);
        const proof p = prove(table, s, nodes);
        // No mate is shorter than designed (the shortest-mate solver agrees up to size 5); df-pn may give a
        // longer line, which is worth a word but not a fault.
        const int designed = 8 * size + 1;
        if (p.length < designed) ++faults;
        if (p.length != designed)
            std::fprintf(stderr, "mate: size %d: df-pn gives %d plies, designed %d\n", size, p.length, designed);
        if (p.length > 0)
            print_mate(s, p, "the lance " + std::to_string(size) + (size == 1 ? " step" : " steps") + " away");
    }
    return faults == 0 ? 0 : 1;
}

int compose_long_mates(mate_table& table, unsigned seed, double minutes, long long nodes, int min_length,
                       const std::string& from) {
    composer c(seed);
    // Growth starts from the mates of `from` in turn, then mostly from the longest mates grown so far (a
    // stalled growth, started again with other changes, often goes on) and now and then from a random
    // position.
    std::vector<sketch> starts;
    if (!from.empty()) {
        std::ifstream in(from);
        std::string text;
        while (std::getline(in, text)) {
            sketch s;
            if (text.rfind("mate ", 0) == 0 && sketch_of(text.substr(5, text.find('#') - 5), s)) starts.push_back(s);
        }
        if (starts.empty()) {
            std::fprintf(stderr, "mate: no mate to grow in %s\n", from.c_str());
            return 1;
        }
    }
    std::size_t next_start = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::set<std::string> printed;
    long long tried = 0;
    int longest = 0;
    std::vector<std::pair<int, sketch>> grown;  // the longest, longest first
    while (elapsed() < minutes * 60) {
        sketch best;
        if (next_start < starts.size()) best = starts[next_start++];
        else if (!grown.empty() && c.pick(4) != 0) best = grown[c.pick(static_cast<int>(grown.size()))].second;
        else best = c.random_sketch();
        proof best_proof = prove(table, best, nodes);
        ++tried;
        if (best_proof.length < 0) continue;
        // Grow the position while df-pn keeps proving it with a line at least as long.
        for (int stale = 0; stale < 300 && elapsed() < minutes * 60; ++stale) {
            sketch next = best;
            for (int n = 1 + c.pick(2); n > 0; --n) c.mutate(next);
            // A change seldom needs many more nodes than the proof it grows from: spend little on the rest.
            proof p = prove(table, next, std::min(nodes, 4 * best_proof.nodes + 50000));
            ++tried;
            if (p.length < best_proof.length) continue;
            if (p.length > best_proof.length) stale = 0;
            best = next;
            best_proof = std::move(p);
            if (best_proof.length >= min_length && printed.insert(best.sfen()).second)
                print_mate(best, best_proof, std::to_string(best_proof.length) + " plies");
            longest = std::max(longest, best_proof.length);
        }
        grown.emplace_back(best_proof.length, best);
        std::stable_sort(grown.begin(), grown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (grown.size() > 6) grown.pop_back();
    }
    std::fprintf(stderr, "%lld positions proved or tried, longest line %d plies\n", tried, longest);
    return 0;
}

int spoil_mates(mate_table& table, const std::string& path, long long nodes) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "mate: cannot open %s\n", path.c_str());
        return 1;
    }
    std::string text;
    std::set<std::string> printed;
    while (std::getline(in, text)) {
        if (text.rfind("mate ", 0) != 0) continue;
        std::string sfen = text.substr(5);
        sfen.erase(std::min(sfen.find('#'), sfen.size()));
        piece_list list;
        int side = 0;
        if (!parse_sfen(sfen, list, side) || side != FIRST) continue;
        for (int s = 2; s < SLOT_END; ++s) {
            if (list[s].owner != FIRST || list[s].square == 0) continue;
            piece_list less = list;
            less[s].square = 0;  // out of play
            shogiban board;
            board.set_position(less, FIRST, false);
            move_list checks(0);
            bool check = false;
            generate_legal_moves(board, checks);
            for (const list_node& n : checks) {
                board.do_move(n.move);
                check = check || board.in_check();
                board.undo_move();
            }
            if (!check) continue;
            table.clear();
            move_list line(0);
            const int r = dfpn(table, 0, nodes, board, position_key::from_board(board), FIRST, line, false);
            const std::string spoiled = to_sfen(board);
            if (r == MATE_NONE && printed.insert(spoiled).second) {
                std::printf("none %s\n", spoiled.c_str());
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

int replay_mating_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "mate: cannot open %s\n", path.c_str());
        return 1;
    }
    std::string text, sfen;
    int count = 0, faults = 0;
    while (std::getline(in, text)) {
        if (text.rfind("#line", 0) != 0) {
            if (!text.empty() && text[0] != '#') {
                std::istringstream fields(text);
                std::string expected;
                fields >> expected;
                std::getline(fields, sfen);
                sfen.erase(std::min(sfen.find('#'), sfen.size()));
            }
            continue;
        }
        ++count;
        std::istringstream fields(text.substr(5));
        int length = -1;
        fields >> length;
        piece_list list;
        int side = 0;
        std::string error, fault;
        shogiban board;
        move_list line(0);
        if (sfen.empty() || !parse_sfen(sfen.substr(sfen.find_first_not_of(' ')), list, side, &error)) {
            fault = "no position before the line " + error;
        } else {
            board.set_position(list, side, false);
            std::string move;
            int plies = 0;
            while (fault.empty() && fields >> move) {
                const move_word m = find_csa_move(board, move);
                if (m == 0) fault = "move " + std::to_string(plies + 1) + " " + move + " is not legal";
                else {
                    line.push_back(m);
                    board.do_move(m);
                    ++plies;
                }
            }
            for (; plies > 0; --plies) board.undo_move();
            if (fault.empty()) fault = mating_line_fault(board, side, line);
            if (fault.empty() && static_cast<int>(line.size()) != length)
                fault = "the line has " + std::to_string(line.size()) + " plies, not " + std::to_string(length);
        }
        if (!fault.empty()) {
            ++faults;
            std::printf("fault: %s: %s\n", sfen.c_str(), fault.c_str());
        }
        sfen.clear();
    }
    std::printf("lines %d, faults %d\n", count, faults);
    return faults == 0 && count > 0 ? 0 : 1;
}
