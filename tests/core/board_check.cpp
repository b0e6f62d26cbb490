#include "board_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/sfen.h"

namespace {

using entry_view = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // attacker, target, key

std::vector<entry_view> list_entries(const shogiban& b, int sq, int c, std::string& error) {
    std::vector<entry_view> out;
    const std::uint32_t head = shogiban::list_head(sq, c);
    std::uint32_t last_key = 0;
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
        const attack_entry& a = b.entry(e);
        if (a.key < last_key && error.empty()) error = "list not sorted";
        if (a.target != std::uint32_t(sq) && error.empty()) error = "entry in the wrong list";
        last_key = a.key;
        out.emplace_back(a.attacker, a.target, a.key);
        if (out.size() > 400) {
            error = "list does not end";
            break;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<entry_view> chain_entries(const shogiban& b, int sq) {
    std::vector<entry_view> out;
    const std::uint32_t head = shogiban::chain_head(sq);
    for (std::uint32_t e = b.entry(head).chain; e != head && out.size() < 400; e = b.entry(e).chain)
        out.emplace_back(b.entry(e).attacker, b.entry(e).target, b.entry(e).key);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> piece_list_of(const shogiban& b, int c) {
    std::vector<int> out;
    const int head = PIECE_LIST_HEAD + c;
    for (int p = b.pieces[head].next; p != head && out.size() < 41; p = b.pieces[p].next) {
        out.push_back(p);
        if (b.pieces[b.pieces[p].next].previous != p) out.push_back(-100);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> hand_stack_of(const shogiban& b, int c, int h) {
    std::vector<int> out;
    for (int p = b.hand_heads[c][h]; p >= 0 && out.size() < 41; p = b.pieces[p].previous) out.push_back(p);
    std::sort(out.begin(), out.end());
    return out;
}

std::string at(const char* what, int sq) {
    std::ostringstream s;
    s << what << " at square " << sq;
    return s.str();
}

}  // namespace

std::string compare_with_fresh(const shogiban& b, bool check_pins) {
    piece_list list;
    b.get_position(list);
    auto fresh = std::make_unique<shogiban>();
    fresh->set_position(list, b.side(), true);
    std::string error;
    for (int sq = 0; sq <= 180; ++sq) {
        if (b.squares[sq].occupant != fresh->squares[sq].occupant) return at("occupant", sq);
        if (b.squares[sq].piece != fresh->squares[sq].piece) return at("piece", sq);
        if (!is_playing_square(sq)) continue;
        for (int c = 0; c < 2; ++c) {
            if (list_entries(b, sq, c, error) != list_entries(*fresh, sq, c, error)) return at("attack list", sq);
            if (!error.empty()) return at(error.c_str(), sq);
            if (b.squares[sq].count[c] != fresh->squares[sq].count[c]) return at("attack count", sq);
            if (b.squares[sq].count[c] != list_entries(b, sq, c, error).size()) return at("count vs list", sq);
        }
        if (chain_entries(b, sq) != chain_entries(*fresh, sq)) return at("chain", sq);
    }
    for (int i = 0; i < 40; ++i) {
        const piece_record &p = b.pieces[i], &q = fresh->pieces[i];
        if (p.square != q.square || p.kind != q.kind) return at("piece record of slot", i);
        // Hand pieces get their owners by counting in get_position, so only board pieces keep theirs.
        if (p.square >= 2 && p.owner != q.owner) return at("owner of slot", i);
        if (check_pins && (p.pinned_by != q.pinned_by || p.pins != q.pins)) return at("pin links of slot", i);
    }
    for (int c = 0; c < 2; ++c) {
        if (piece_list_of(b, c) != piece_list_of(*fresh, c)) return "piece list of side " + std::to_string(c);
        for (int h = 1; h < 8; ++h) {
            if (b.hand_counts[c][h] != fresh->hand_counts[c][h]) return "hand count";
            const std::vector<int> stack = hand_stack_of(b, c, h);
            if (stack.size() != std::size_t(b.hand_counts[c][h])) return "hand stack size";
            for (int p : stack)
                if (b.pieces[p].square != 0 || hand_index_of(b.pieces[p].kind) != h || (b.pieces[p].owner & 1) != c)
                    return "hand stack piece";
        }
        for (int f = 1; f <= 9; ++f)
            if (b.pawn_slots[c][f] != fresh->pawn_slots[c][f]) return at("pawn slot of file", f);
        if (check_pins)
            for (int d = 0; d < 8; ++d)
                if (b.pin_table[c][d][0] != fresh->pin_table[c][d][0] || b.pin_table[c][d][1] != fresh->pin_table[c][d][1])
                    return at("pin table of direction", d);
    }
    for (int c = 0; c < 2; ++c)
        if (b.board_move_count(c) >= 0 && b.board_move_count(c) != fresh->count_moves_by_chains(c))
            return "board move count of side " + std::to_string(c);
    if (!(position_key::from_board(b) == fresh->key())) return "computed key";
    return {};
}

std::uint64_t board_checksum(const shogiban& b) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint32_t w) { h = (h ^ w) * 1099511628211ull; };
    auto mix_words = [&](const void* p, std::size_t bytes) {
        const auto* w = static_cast<const std::uint32_t*>(p);
        for (std::size_t i = 0; i < bytes / 4; ++i) mix(w[i]);
    };
    mix_words(b.squares, sizeof b.squares);
    mix_words(b.pieces, sizeof b.pieces);
    mix_words(b.hand_heads, sizeof b.hand_heads);
    mix_words(b.hand_counts, sizeof b.hand_counts);
    mix_words(b.pawn_slots, sizeof b.pawn_slots);
    mix_words(b.pin_table, sizeof b.pin_table);
    mix(static_cast<std::uint32_t>(b.side()));
    mix(static_cast<std::uint32_t>(b.ply()));
    mix(b.key().low);
    mix(b.key().high);
    mix(b.key().hand);
    const std::uint32_t entries = b.entry_area_used() / 6;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const attack_entry& a = b.entry(e);
        mix(a.next);
        mix(a.chain);
        mix(a.attacker);
        mix(a.target);
        mix(a.key);
    }
    mix(entries);
    return h;
}

std::unique_ptr<shogiban> board_from(const char* sfen) {
    piece_list list;
    int side = 0;
    std::string error;
    EXPECT_TRUE(parse_sfen(sfen, list, side, &error)) << error;
    auto b = std::make_unique<shogiban>();
    b->set_position(list, side, true);
    return b;
}

piece_list random_position(std::mt19937& rng) {
    piece_list list = start_position();
    std::vector<int> squares;
    for (int s = 0; s <= 180; ++s)
        if (is_playing_square(s)) squares.push_back(s);
    std::shuffle(squares.begin(), squares.end(), rng);
    std::size_t next = 0;
    bool pawn_in_file[2][10] = {};  // two unpromoted pawns of a side in one file is no position
    for (int i = 0; i < 40; ++i) {
        piece_entry& e = list[i];
        const int roll = static_cast<int>(rng() % 10);
        e.owner = i < 2 ? (i == 0 ? FIRST : SECOND) : (rng() % 2 ? FIRST : SECOND);
        if (i < 2 || roll < 6) {
            e.square = squares[next++];
            if (can_promote_kind(e.kind) && rng() % 3 == 0) e.kind += 1;
            if (e.kind == PAWN) {
                bool& taken = pawn_in_file[side_index(e.owner)][file_of(e.square)];
                if (taken) e.kind = TOKIN;
                taken = true;
            }
        } else if (roll < 9) {
            e.square = 1;
        } else {
            e.square = 0;
        }
    }
    return list;
}
