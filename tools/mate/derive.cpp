// mate --derive: longer mates from proved ones, by random changes kept when df-pn proves the changed
// position with a longer mating line that replays legally to a mate.
#include "derive.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"

namespace {

bool on_board(int sq) { return sq >= 2 && file_of(sq) >= 1 && file_of(sq) <= 9 && rank_of(sq) >= 1 && rank_of(sq) <= 9; }

// Whether a piece of `kind` owned by `owner` may stand on `sq` at all (it has a move from there).
bool can_stand(int kind, int owner, int sq) {
    const int r = owner == FIRST ? rank_of(sq) : 10 - rank_of(sq);  // 1 = the owner's far rank
    if (kind == PAWN || kind == LANCE) return r >= 2;
    if (kind == KNIGHT) return r >= 3;
    return true;
}

// The rules a position to mate must keep: pieces that can move, one unpromoted pawn a file a side, the
// defender's king on the board and not in check.
bool playable(const piece_list& list, int attacker) {
    int pawns[2][10] = {};
    bool defender_king = false;
    for (const piece_entry& p : list) {
        if (p.owner == ABSENT_OWNER || p.square < 2) continue;
        if (!can_stand(p.kind, p.owner, p.square)) return false;
        if (p.kind == PAWN && ++pawns[side_index(p.owner)][file_of(p.square)] > 1) return false;
        if (p.kind == KING && p.owner == ~attacker) defender_king = true;
    }
    if (!defender_king) return false;
    shogiban b;
    b.set_position(list, ~attacker, false);
    return !b.in_check();
}

struct deriver {
    std::mt19937 rng;
    explicit deriver(unsigned seed) : rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    bool occupied(const piece_list& list, int sq) const {
        for (const piece_entry& p : list)
            if (p.owner != ABSENT_OWNER && p.square == sq) return true;
        return false;
    }
    // A free square at most `reach` files and ranks from `sq`.
    int near_free(const piece_list& list, int sq, int reach) {
        for (int tries = 0; tries < 20; ++tries) {
            const int t = make_square(file_of(sq) + pick(2 * reach + 1) - reach, rank_of(sq) + pick(2 * reach + 1) - reach);
            if (t != sq && on_board(t) && !occupied(list, t)) return t;
        }
        return 0;
    }
    int random_slot(const piece_list& list, int owner, bool board) {
        for (int tries = 0; tries < 60; ++tries) {
            const int s = pick(SLOT_END);
            const piece_entry& p = list[s];
            if (p.owner != owner || (p.square >= 2) != board || p.square == 0) continue;
            return s;
        }
        return -1;
    }

    // Takes back the defender's last move (a king step or another piece's move, now and then taking an
    // attacker's piece) and the attacker's check before it (a board move, now and then a capture, or a
    // drop). True when the check and the reply replay legally from the new position to the old one, with
    // `check` and `reply` set to them.
    bool retract(piece_list& list, int attacker, move_word& check, move_word& reply) {
        const int defender = ~attacker;
        const piece_list after = list;
        int king = 0;
        for (const piece_entry& p : list)
            if (p.kind == KING && p.owner == defender && p.square >= 2) king = p.square;
        const int d = pick(3) == 0 ? random_slot(list, defender, true) : -1;
        int ds = -1;
        for (int s = 0; s < SLOT_END; ++s)
            if (d >= 0 ? s == d : (list[s].kind == KING && list[s].owner == defender && list[s].square == king)) ds = s;
        if (ds < 0) return false;
        const int d_to = list[ds].square;
        const int d_from = near_free(list, d_to, list[ds].kind == KING ? 1 : (pick(2) == 0 ? 1 : 8));
        if (d_from == 0) return false;
        list[ds].square = d_from;
        if (pick(3) == 0) {  // the reply took an attacker's piece: it comes back from the defender's hand
            const int s = random_slot(list, defender, false);
            if (s < 0) return false;
            list[s].owner = attacker;
            list[s].square = d_to;
            if (pick(3) == 0 && list[s].kind != GOLD) list[s].kind |= 1;
        }
        const int x = random_slot(list, attacker, true);
        if (x < 0) return false;
        const int x_to = list[x].square;
        const int x_kind = list[x].kind;
        const int shape = pick(4);
        if (shape == 0 && !is_promoted_kind(x_kind)) {
            list[x].square = 1;  // a drop
        } else {
            const int from = near_free(list, x_to, pick(3) == 0 ? 8 : 2);
            if (from == 0) return false;
            list[x].square = from;
            if (is_promoted_kind(x_kind) && pick(3) == 0) list[x].kind = unpromoted_kind(x_kind);
            if (shape == 1) {  // the check took a defender's piece: it comes back from the attacker's hand
                const int s = random_slot(list, attacker, false);
                if (s < 0) return false;
                list[s].owner = defender;
                list[s].square = x_to;
                if (pick(4) == 0 && list[s].kind != GOLD) list[s].kind |= 1;
            }
        }
        if (!playable(list, attacker)) return false;
        shogiban b;
        b.set_position(list, attacker, false);
        move_list moves(0);
        generate_legal_moves(b, moves);
        check = 0;
        for (const list_node& n : moves)
            if (move_to(n.move) == x_to && move_kind(n.move) == x_kind &&
                (is_drop(n.move) ? list[x].square == 1 : move_from(n.move) == list[x].square))
                check = n.move;
        if (check == 0) return false;
        b.do_move(check);
        if (!b.in_check()) return false;
        move_list replies(0);
        generate_legal_moves(b, replies);
        reply = 0;
        for (const list_node& n : replies)
            if (move_from(n.move) == d_from && move_to(n.move) == d_to && move_kind(n.move) == after[ds].kind)
                reply = n.move;
        if (reply == 0) return false;
        b.do_move(reply);
        shogiban c;
        c.set_position(after, attacker, false);
        return to_sfen(b) == to_sfen(c);
    }

};

// Whether the attacker, having played `check` on `b`, must still be able to mate after every defender's
// reply (df-pn within `nodes` each) and, for `alone`, whether every other check of `b` has a reply after which
// df-pn finds no mate: then the mate of `b` is at least two plies longer than the shortest after `reply`.
struct chain_step_test {
    mate_table& table;
    long long nodes;

    int solve(shogiban& b, int attacker) {
        table.clear();
        move_list line(0);
        return dfpn(table, 0, nodes, b, position_key::from_board(b), attacker, line, false);
    }
    // Every reply but `reply` is mated.
    bool replies_lose(shogiban& b, int attacker, move_word reply) {
        move_list replies(0);
        generate_legal_moves(b, replies);
        for (const list_node& n : replies) {
            if (n.move == reply) continue;
            b.do_move(n.move);
            const int r = solve(b, attacker);
            b.undo_move();
            if (r < 0) return false;
        }
        return true;
    }
    // Some reply escapes every mate.
    bool some_reply_escapes(shogiban& b, int attacker) {
        move_list replies(0);
        generate_legal_moves(b, replies);
        // A reply after which the attacker has no check at all escapes without a search.
        for (const list_node& n : replies) {
            b.do_move(n.move);
            move_list moves(0);
            generate_legal_moves(b, moves);
            bool check = false;
            for (const list_node& m : moves) {
                b.do_move(m.move);
                check = b.in_check();
                b.undo_move();
                if (check) break;
            }
            b.undo_move();
            if (!check) return true;
        }
        for (const list_node& n : replies) {
            b.do_move(n.move);
            const int r = solve(b, attacker);
            b.undo_move();
            if (r == MATE_NONE) return true;
        }
        return false;
    }
    bool holds(shogiban& b, int attacker, move_word check, move_word reply) {
        b.do_move(check);
        const bool lose = replies_lose(b, attacker, reply);
        b.undo_move();
        if (!lose) return false;
        move_list moves(0);
        generate_legal_moves(b, moves);
        for (const list_node& n : moves) {
            if (n.move == check) continue;
            b.do_move(n.move);
            const bool checks = b.in_check();
            const bool escapes = !checks || some_reply_escapes(b, attacker);
            b.undo_move();
            if (!escapes) return false;
        }
        return true;
    }
};

}  // namespace

int derive_longer_mates(mate_table& table, const std::string& seed_sfen, int seed_length, unsigned seed,
                        long long nodes, double minutes) {
    piece_list root;
    int side = 0;
    std::string error;
    if (!parse_sfen(seed_sfen, root, side, &error) || side != FIRST) {
        std::fprintf(stderr, "mate: the seed must be a position with the first player to move: %s\n", error.c_str());
        return 1;
    }
    deriver d(seed);
    chain_step_test test{table, nodes};
    std::vector<piece_list> chain{root};
    int best = 0;
    long long tries = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    int failures = 0;
    long long replayed = 0;
    while (elapsed() < minutes * 60) {
        piece_list next = chain.back();
        move_word check = 0, reply = 0;
        ++tries;
        if (!d.retract(next, FIRST, check, reply)) {
            // A step that finds nothing for long goes back a few steps and tries elsewhere.
            if (++failures > 20000) {
                const std::size_t back = std::min<std::size_t>(chain.size() - 1, 1 + d.pick(4));
                chain.resize(chain.size() - back);
                failures = 0;
            }
            continue;
        }
        shogiban b;
        b.set_position(next, FIRST, false);
        ++replayed;
        if (!test.holds(b, FIRST, check, reply)) continue;
        failures = 0;
        chain.push_back(next);
        const int steps = static_cast<int>(chain.size()) - 1;
        if (steps > best) {
            best = steps;
            std::printf("mate %s  # at least %d plies\n", to_sfen(b).c_str(), seed_length + 2 * steps);
            std::fflush(stdout);
        }
    }
    std::fprintf(stderr, "%lld changes tried, %lld replayed, %d steps back at most\n", tries, replayed, best);
    return 0;
}
