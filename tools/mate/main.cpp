// mate: solves a mate problem with df-pn (default) or the shortest-mate solver.
//   mate --sfen SFEN | --csa FILE [--shortest | --first] [--superior | --plain] [--nodes N] [--entries N]
//        [--seconds S]
//   mate --bench [--shortest | --first] [--superior | --plain] [--nodes N] [--entries N] [--seconds S] [SUITE]
//   mate --derive SFEN --length N [--seed S] [--minutes M] [--nodes N]
//   mate --compose [--seed S] [--minutes M] [--nodes N] [--length N] [--from SUITE]
//   mate --spoil SUITE [--nodes N] | --replay SUITE | --fetch N
// Prints the claimed length (-1 no mate, -3 no length claimed), the line in CSA form, its plies, the nodes, the
// seconds and what the answer claims ("mate N settled", "mate N at-most", "line N", "no mate", "unknown");
// --bench solves every position of the suite, checks each answer and mating line, and prints the totals.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/string_utils.h"
#include "platform/user_file.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "compose.h"
#include "derive.h"

namespace {

constexpr std::uint32_t DEFAULT_ENTRIES = 1u << 22;
// Without --entries the table grows with --nodes: twice the entries for each doubling of the nodes beyond the
// default's, up to this many (1.2 GB). A long problem that takes a hundred million nodes fills the default table
// many times over, and collections then throw away what the search needs again.
constexpr std::uint32_t MAX_GROWN_ENTRIES = 1u << 25;
// About a minute of df-pn on one thread: problems of several hundred plies take a few million nodes.
constexpr long long DEFAULT_NODES = 30'000'000;
// With --seconds and no --nodes the time alone bounds the solve; the table is sized for this many nodes a second.
constexpr long long NODES_PER_SECOND = 1'000'000;
constexpr long long UNBOUNDED_NODES = 1LL << 40;
// The first line of an answer: the length it claims, or one of these. -1 is only ever a proof that no mate exists;
// -3 says that no length is claimed: a search cut short by its nodes, its table or the ply limit, or a mating line
// whose length bounds nothing.
constexpr int STATUS_NO_MATE = -1;
constexpr int STATUS_UNKNOWN = -3;
constexpr int STATUS_LINE_ONLY = -4;  // a mating line, no length claimed

const char* const csa_piece[16] = {"", "OU", "HI", "RY", "KA", "UM", "", "KI", "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};

int csa_kind(const std::string& code) {
    for (int k = 1; k < 16; ++k)
        if (code == csa_piece[k]) return k;
    return 0;
}

std::string csa_move(move_word m, int side) {
    std::string s = side == FIRST ? "+" : "-";
    const int from = move_from(m), to = move_to(m);
    s += is_drop(m) ? "00" : std::to_string(file_of(from)) + std::to_string(rank_of(from));
    s += std::to_string(file_of(to)) + std::to_string(rank_of(to));
    return s + csa_piece[move_kind(m)];
}

// Reads the position of a CSA text: "PI" (the standard start, less the pieces it names), the "P1".."P9" rows,
// "P+"/"P-" piece lines (00 = hand, 00AL = the rest to the hand) and the side line "+" / "-". False with a reason
// for text it cannot use, a text with no position among them too.
bool parse_csa_position(std::istream& in, piece_list& list, int& side, std::string& error) {
    struct placed { int kind, square, owner; };
    std::vector<placed> pieces;
    std::string line;
    side = FIRST;
    bool rest_to_hand = false, position = false;
    int rest_owner = FIRST;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line[0] == 'P' && (line[1] == 'I' || line[1] == '+' || line[1] == '-' ||
                                                   (line[1] >= '1' && line[1] <= '9')))
            position = true;
        if (line.rfind("PI", 0) == 0) {
            for (const auto& e : start_position()) {
                if (e.square <= 1) continue;
                const std::string at = std::to_string(file_of(e.square)) + std::to_string(rank_of(e.square));
                bool removed = false;
                for (std::size_t i = 2; i + 4 <= line.size(); i += 4) removed |= line.compare(i, 2, at) == 0;
                if (!removed) pieces.push_back({e.kind, e.square, e.owner});
            }
        } else if (line == "+" || line == "-") {
            side = line == "+" ? FIRST : SECOND;
        } else if (line.size() >= 2 && line[0] == 'P' && line[1] >= '1' && line[1] <= '9') {
            const int rank = line[1] - '0';
            for (int f = 0; f < 9; ++f) {
                const std::size_t at = 2 + 3 * f;
                if (at + 3 > line.size()) break;
                const std::string cell = line.substr(at, 3);
                if (cell[0] != '+' && cell[0] != '-') continue;
                const int kind = csa_kind(cell.substr(1));
                if (kind == 0) { error = "bad piece in " + line; return false; }
                pieces.push_back({kind, make_square(9 - f, rank), cell[0] == '+' ? FIRST : SECOND});
            }
        } else if (line.size() >= 2 && line[0] == 'P' && (line[1] == '+' || line[1] == '-')) {
            const int owner = line[1] == '+' ? FIRST : SECOND;
            for (std::size_t at = 2; at + 4 <= line.size(); at += 4) {
                const std::string sq = line.substr(at, 2), code = line.substr(at + 2, 2);
                if (sq == "00" && code == "AL") { rest_to_hand = true; rest_owner = owner; continue; }
                const int kind = csa_kind(code);
                if (kind == 0 || sq[0] < '0' || sq[0] > '9' || sq[1] < '0' || sq[1] > '9') {
                    error = "bad piece in " + line;
                    return false;
                }
                const int square = sq == "00" ? 1 : make_square(sq[0] - '0', sq[1] - '0');
                pieces.push_back({kind, square, owner});
            }
        }
    }
    if (!position) {
        error = "no position (PI or P1..P9 lines)";
        return false;
    }
    // Build an SFEN-free piece list through the slot order: fill groups by unpromoted kind.
    const int group_start[16] = {0, 0, SLOT_ROOK, SLOT_ROOK, SLOT_BISHOP, SLOT_BISHOP, 0, SLOT_GOLD, SLOT_SILVER,
                                 SLOT_SILVER, SLOT_KNIGHT, SLOT_KNIGHT, SLOT_LANCE, SLOT_LANCE, SLOT_PAWN, SLOT_PAWN};
    const int group_end[16] = {0, 2, SLOT_BISHOP, SLOT_BISHOP, SLOT_GOLD, SLOT_GOLD, 0, SLOT_SILVER, SLOT_KNIGHT,
                               SLOT_KNIGHT, SLOT_LANCE, SLOT_LANCE, SLOT_PAWN, SLOT_PAWN, SLOT_END, SLOT_END};
    const int base_kind[16] = {0, KING, ROOK, ROOK, BISHOP, BISHOP, 0, GOLD, SILVER, SILVER, KNIGHT, KNIGHT,
                               LANCE, LANCE, PAWN, PAWN};
    for (int s = 0; s < SLOT_END; ++s) list[s] = {0, 0, ABSENT_OWNER};
    for (int k = 1; k < 16; ++k)
        for (int s = group_start[k]; s < group_end[k]; ++s) list[s].kind = base_kind[k];
    bool king_taken[2] = {false, false};
    for (const placed& p : pieces) {
        int slot = -1;
        if (p.kind == KING) {
            slot = side_index(p.owner);
            if (king_taken[slot]) { error = "two kings of one side"; return false; }
            king_taken[slot] = true;
        } else {
            for (int s = group_start[p.kind]; s < group_end[p.kind]; ++s)
                if (list[s].owner == ABSENT_OWNER) { slot = s; break; }
        }
        if (slot < 0) { error = "more pieces of a kind than the set holds"; return false; }
        list[slot] = {p.kind, p.square, p.owner};
    }
    for (int s = 0; s < SLOT_END; ++s) {
        if (list[s].owner != ABSENT_OWNER) continue;
        if (s >= 2 && rest_to_hand) list[s] = {list[s].kind, 1, rest_owner};
        else list[s] = {list[s].kind, 0, ABSENT_OWNER};
    }
    return true;
}

// A position where the side to move could take the king: no game reaches it, and no problem asks it.
bool king_en_prise(const shogiban& board) {
    const int king = board.king_square(~board.side());
    return king != 0 && board.count_attackers(king, board.side()) > 0;
}

struct outcome {
    int result;
    std::string line;
    std::string fault;  // what is wrong with the line of a mate, empty when it mates
    mate_length known;  // what the length tells
    mate_claim claim;   // what the answer says of its mate
    long long nodes;
    double seconds;
};

// `seconds` > 0 bounds a df-pn solve in time (dfpn_time_limit).
outcome solve(mate_table& table, shogiban& board, bool shortest, bool first, bool superior, long long nodes,
              double seconds_limit) {
    move_list line(0);
    long long used = 0;
    const auto start = std::chrono::steady_clock::now();
    const int attacker = board.side();
    int r;
    // The depth-limited solver deepens one ply at a time: a mate it finds is the shortest.
    mate_length known = mate_length::shortest;
    int proved = MATE_NOT_SETTLED;
    if (shortest) {
        r = solve_mate(table, 0, board, attacker, line, nodes, &used);
    } else {
        const dfpn_time_limit limit = dfpn_time_limit::after(seconds_limit);
        r = dfpn(table, 0, nodes, board, position_key::from_board(board), attacker, line, false, &used, true, nullptr,
                 first, superior, seconds_limit > 0 ? &limit : nullptr, &known, &proved);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string text;
    int side = attacker;
    for (const list_node& n : line) {
        if (!text.empty()) text += ' ';
        text += csa_move(n.move, side);
        side = ~side;
    }
    std::string fault;
    if (r >= 0) {
        fault = mating_line_fault(board, attacker, line);
        if (fault.empty() && static_cast<int>(line.size()) != r) fault = "the line is not as long as the mate";
    }
    return {r, text, fault, known, claim_of(r, known, proved), used, seconds};
}

// The answer's first line: the length it claims, or what it claims instead.
int status_of(const outcome& o) {
    if (o.result == MATE_NONE) return STATUS_NO_MATE;
    if (o.result < 0) return STATUS_UNKNOWN;
    return o.claim.kind == mate_length::line_only ? STATUS_LINE_ONLY : o.claim.length;
}

// A suite answer's mark of its claim: s settled, - at most (or no mate), ? only a line.
char mark_of(const outcome& o) {
    if (o.result < 0) return '-';
    return o.claim.kind == mate_length::shortest ? 's' : o.claim.kind == mate_length::at_most ? '-' : '?';
}

// The answer's status line: what it claims, in words that do not read as a mate's length where none is known.
std::string claim_text(const outcome& o) {
    if (o.result == MATE_NONE) return "no mate";
    if (o.result < 0) return "unknown";
    const std::string n = std::to_string(o.claim.length);
    if (o.claim.kind == mate_length::line_only) return "line " + n;
    return "mate " + n + (o.claim.kind == mate_length::shortest ? " settled" : " at-most");
}

int usage() {
    std::fprintf(stderr,
                 "usage: mate --sfen SFEN | --csa FILE [--shortest | --first] [--superior | --plain] [--nodes N]\n"
                 "                 [--entries N] [--seconds S]\n"
                 "       mate --bench [--shortest | --first] [--superior | --plain] [--nodes N] [--entries N]\n"
                 "                    [--seconds S] [SUITE]\n"
                 "       mate --derive SFEN --length N [--seed S] [--minutes M] [--nodes N]\n"
                 "       mate --compose [--seed S] [--minutes M] [--nodes N] [--length N] [--from SUITE]\n"
                 "       mate --spoil SUITE [--nodes N] | --replay SUITE | --fetch N\n"
                 "The first line of the answer is the length it claims, for programs: N >= 0 a mate of N plies\n"
                 "(the shortest, or at most N), -1 no mate (proved), -3 unknown (the nodes, the table, the time or\n"
                 "the plies ran out first), -4 a mate shown only by a line whose length bounds nothing. Then come\n"
                 "the mating line, \"plies N\" (the line's own length, which may be less than a bound), the nodes\n"
                 "of every phase of the solve and the seconds. The last line says what the answer claims in words:\n"
                 "\"mate N settled\" (no shorter mate exists), \"mate N at-most\" (a mate of N plies against every\n"
                 "defence is proved, a shorter one is not ruled out; the line may be shorter than N where its\n"
                 "defender does not resist longest), \"line N\" (only a mating line of N plies whose defender need\n"
                 "not resist longest: its length bounds nothing), \"no mate\" or \"unknown\". The default solve never\n"
                 "claims less than its first proof does (--first gives that claim alone).\n"
                 "--seconds S is the solve's budget: the first proof, then the mate counting interpositions and its\n"
                 "shortening take the time given; without --nodes no node cap applies. At the limit the answer is the\n"
                 "best settled or bounded mate found so far, else the first proof's (its line extracted within a\n"
                 "twelfth more of the time). --bench gives each answer's claimed length and marks it s (settled),\n"
                 "- (at most) or ? (a line); a bound longer than the suite's length, and with --seconds a line,\n"
                 "counts as unsettled, not wrong.\n"
                 "--nodes gives the node budget of the whole solve, every phase together (default %lld, none with\n"
                 "--seconds); --entries the mate table's\n"
                 "size in two-record entries (default %u, doubled for each doubling of --nodes, or of S million\n"
                 "nodes with --seconds, beyond the default's, up to %u): a long problem's nodes swing by tens\n"
                 "of per cent with the table's size, so a change is judged on several sizes. The shortened mate's\n"
                 "first search is the first proof's. With --superior it takes a position that repeats a board of\n"
                 "its path with more in the attacker's hand as mated, which proves some long problems sooner and\n"
                 "others later; the mate and its line then come from a solve without that rule, or, where that one\n"
                 "runs out, from the rule's own proof (a line). --plain is the default (kept for scripts);\n"
                 "--superior with --first gives the rule's proof as it comes. A suite line holds the expected\n"
                 "result and an SFEN position: the shortest mate's length (--shortest gives it, and so does df-pn,\n"
                 "which shortens its first proof; --first keeps that proof's mate, no shorter), \"mate\" (any mate)\n"
                 "or \"none\" (no mate or unknown), and may end in a # comment; a mate whose line does not replay\n"
                 "legally to a mate counts as wrong. SUITE defaults to the short mates; tests/data/mate/long.txt\n"
                 "holds long ones and tests/data/mate/nomate.txt positions without a mate,\n"
                 "tests/data/mate/peer.txt positions another engine answered. --derive walks a mate whose shortest\n"
                 "line is N plies backwards, printing positions whose mates are longer by at least the plies\n"
                 "walked (--nodes then bounds each df-pn check of a step). --compose grows random sparse positions\n"
                 "while df-pn proves them with longer lines and prints those of at least --length plies, each with\n"
                 "a \"#line N moves\" line (--from: growing the suite's mates first); --replay checks such lines\n"
                 "move by move; --spoil prints the suite's mates less one attacker's piece that df-pn disproves;\n"
                 "--fetch prints a designed family of mates of sizes 1..N (at most 6), 8 * size + 1 plies.\n",
                 DEFAULT_NODES, DEFAULT_ENTRIES, MAX_GROWN_ENTRIES);
    return 2;
}

// The table's entries for a budget of `nodes` when the caller gives none.
std::uint32_t entries_for(long long nodes) {
    std::uint32_t entries = DEFAULT_ENTRIES;
    while (entries < MAX_GROWN_ENTRIES && nodes > static_cast<long long>(entries / DEFAULT_ENTRIES) * DEFAULT_NODES)
        entries *= 2;
    return entries;
}

// Whether a suite answer is wrong: a length where none is expected, no mate or another length where one is,
// or a mating line that does not mate. An unknown answer to a mate is counted apart.
// A length is the shortest mate's: the shortest-mate solver and df-pn's settled mate must give it, a bound
// ("at most") and df-pn's first proof (some mate) no less; a solve cut by its time that gives only a line (a
// mating line all the same) gives no length.
bool wrong_answer(const std::string& expected, const outcome& o, bool first, bool timed) {
    if (expected == "none") return o.result >= 0;
    if (o.result >= 0 && !o.fault.empty()) return true;
    if (expected == "mate") return o.result == MATE_NONE;
    const int length = std::atoi(expected.c_str());
    if (timed && o.claim.kind == mate_length::line_only) return o.result < 0;
    // A bound is wrong only below the shortest mate: the searches for a shorter one may stop before it.
    if (o.claim.kind == mate_length::at_most) return o.claim.length < length;
    return first ? o.result < length : o.result != length;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sfen, csa_file, suite = HAYATEBAN_MATE_SUITE;
    std::string derive, replay, spoil, from;
    bool compose = false;
    bool shortest = false, first = false, bench = false, superior = false, plain = false;
    long long nodes = DEFAULT_NODES;
    bool nodes_given = false;
    std::uint32_t entries = 0;
    unsigned seed = 1;
    int derive_length = 0, fetch = 0;
    double minutes = 1, seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        bool ok = true;  // a number that does not read whole, or lies out of range, is refused
        if (a == "--sfen" && has_value) sfen = argv[++i];
        else if (a == "--csa" && has_value) csa_file = argv[++i];
        else if (a == "--shortest") shortest = true;
        else if (a == "--first") first = true;
        else if (a == "--superior") superior = true;
        else if (a == "--plain") plain = true;
        else if (a == "--bench") bench = true;
        else if (a == "--nodes" && has_value) ok = nodes_given = ParseIntInRange(argv[++i], 1LL, 1LL << 40, nodes);
        else if (a == "--entries" && has_value) ok = ParseIntInRange(argv[++i], 1u, 1u << 30, entries);
        else if (a == "--derive" && has_value) derive = argv[++i];
        else if (a == "--compose") compose = true;
        else if (a == "--replay" && has_value) replay = argv[++i];
        else if (a == "--spoil" && has_value) spoil = argv[++i];
        else if (a == "--fetch" && has_value) ok = ParseIntInRange(argv[++i], 1, 1000, fetch);
        else if (a == "--from" && has_value) from = argv[++i];
        else if (a == "--length" && has_value) ok = ParseIntInRange(argv[++i], 1, 10000, derive_length);
        else if (a == "--seed" && has_value) ok = ParseIntInRange(argv[++i], 0u, ~0u, seed);
        else if (a == "--minutes" && has_value) ok = ParseDoubleInRange(argv[++i], 0.001, 1e6, minutes);
        else if (a == "--seconds" && has_value) ok = ParseDoubleInRange(argv[++i], 0.001, 1e6, seconds);
        else if (bench && a[0] != '-') suite = a;
        else ok = false;
        if (!ok) return usage();
    }
    if ((shortest && (first || superior || plain || seconds > 0)) || (superior && plain)) return usage();
    // The time is the budget: the node cap follows it unless one is given, and the table is sized by both.
    long long table_nodes = nodes;
    if (seconds > 0 && !nodes_given) {
        nodes = UNBOUNDED_NODES;
        table_nodes = static_cast<long long>(std::min(seconds, 1e6) * NODES_PER_SECOND);
    }
    if (!replay.empty()) return replay_mating_lines(replay);
    if (!bench && !compose && fetch <= 0 && spoil.empty() && derive.empty() && sfen.empty() == csa_file.empty())
        return usage();
    try {
        mate_table table(entries != 0 ? entries : entries_for(table_nodes));
        table.use_from_one_thread();
        if (!derive.empty()) return derive_longer_mates(table, derive, derive_length, seed, nodes, minutes);
        if (compose) return compose_long_mates(table, seed, minutes, nodes, derive_length, from);
        if (!spoil.empty()) return spoil_mates(table, spoil, nodes);
        if (fetch > 0) return print_fetch_family(table, fetch, nodes);
        shogiban board;
        if (bench) {
            std::ifstream in(suite);
            if (!in) {
                std::fprintf(stderr, "mate: cannot open %s\n", suite.c_str());
                return 1;
            }
            long long total_nodes = 0;
            double total_seconds = 0;
            int count = 0, wrong = 0, unknown = 0, unsettled = 0;
            std::string text;
            while (std::getline(in, text)) {
                if (text.empty() || text[0] == '#') continue;
                std::istringstream fields(text);
                std::string expected;
                fields >> expected;
                std::string rest;
                std::getline(fields, rest);
                rest.erase(std::min(rest.find('#'), rest.size()));
                piece_list list;
                int side = 0;
                std::string error;
                if (!parse_position_sfen(rest.substr(rest.find_first_not_of(' ')), list, side, &error)) {
                    std::fprintf(stderr, "mate: %s: %s\n", text.c_str(), error.c_str());
                    return 1;
                }
                board.set_position(list, side, false);
                if (king_en_prise(board)) {
                    std::fprintf(stderr, "mate: %s: the side not to move is in check\n", text.c_str());
                    return 1;
                }
                table.clear();
                const outcome o = solve(table, board, shortest, first, superior, nodes, seconds);
                // The length the answer claims (a bound may exceed its line's plies), then its mark.
                std::printf("%4s %4d %c %10lld %8.3f  %s%s%s\n", expected.c_str(),
                            o.result >= 0 ? o.claim.length : status_of(o),
                            mark_of(o), o.nodes, o.seconds, o.line.c_str(), o.fault.empty() ? "" : "  fault: ",
                            o.fault.c_str());
                total_nodes += o.nodes;
                total_seconds += o.seconds;
                ++count;
                if (wrong_answer(expected, o, first, seconds > 0)) ++wrong;
                else if (o.result == MATE_NOT_SETTLED && expected != "none") ++unknown;
                else if (o.result >= 0 && o.known != mate_length::shortest && !first && std::isdigit(static_cast<unsigned char>(expected[0])) &&
                         o.result != std::atoi(expected.c_str()))
                    ++unsettled;
            }
            std::printf("positions %d, wrong answers %d, unknown %d, unsettled %d, nodes %lld, seconds %.3f\n", count,
                        wrong, unknown, unsettled, total_nodes, total_seconds);
            return wrong == 0 ? 0 : 1;
        }
        piece_list list;
        int side = 0;
        std::string error;
        if (!sfen.empty()) {
            if (!parse_position_sfen(sfen, list, side, &error)) {
                std::fprintf(stderr, "mate: %s\n", error.c_str());
                return 1;
            }
        } else {
            std::string text;
            if (const user_file_problem problem = read_user_file(csa_file, text); problem != user_file_problem::none) {
                std::fprintf(stderr, "mate: %s: %s\n", csa_file.c_str(), user_file_problem_text(problem).c_str());
                return 1;
            }
            std::istringstream in(text);
            if (!parse_csa_position(in, list, side, error)) {
                std::fprintf(stderr, "mate: %s: %s\n", csa_file.c_str(), error.c_str());
                return 1;
            }
        }
        board.set_position(list, side, false);
        if (king_en_prise(board)) {
            std::fprintf(stderr, "mate: the side not to move is in check\n");
            return 1;
        }
        const outcome o = solve(table, board, shortest, first, superior, nodes, seconds);
        if (!o.fault.empty()) std::fprintf(stderr, "mate: warning: %s\n", o.fault.c_str());
        std::printf("%d\n%s\nplies %d\nnodes %lld\nseconds %.3f\n%s\n", status_of(o), o.line.c_str(),
                    o.result >= 0 ? o.result : 0, o.nodes, o.seconds, claim_text(o).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mate: %s\n", e.what());
        return 1;
    }
    return 0;
}
