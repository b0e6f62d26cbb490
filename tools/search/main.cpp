// search: searches a position to a budget and prints the best move, value, line, nodes and speed; or runs the
// fixed benchmark set; or plays a self-search game and prints the position it reached. --no-move-model
// searches with the hand-set move costs even when a move-prediction model is loaded.
//   search --sfen SFEN|--csa FILE [--budget N] [--threads T]
//   search --bench [FILE] [--budget N] [--threads T] [--no-move-model]
//   search --selfplay PLIES [--seed S] [--budget N] [--threads T]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/folders.h"
#include "platform/string_utils.h"
#include "platform/user_file.h"
#include "search/move_model.h"
#include "search/move_text.h"
#include "search/root_search.h"
#include "search/search_rules.h"
#include "search/searcher.h"

namespace {

constexpr std::uint32_t TABLE_ENTRIES = 4'000'000;

const char* const csa_codes[16] = {"", "OU", "HI", "RY", "KA", "UM", "", "KI", "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};
const char* const sfen_letters[16] = {"", "K", "R", "+R", "B", "+B", "", "G", "S", "+S", "N", "+N", "L", "+L", "P", "+P"};

int csa_kind(const std::string& code) {
    for (int k = 1; k < 16; ++k)
        if (code == csa_codes[k]) return k;
    return 0;
}

// Reads the position of a CSA record (PI or P1..P9 rows, P+/P- hands, the side line) and its moves.
bool read_csa(const std::string& path, shogiban& board, std::string& error) {
    std::string text;
    if (const user_file_problem problem = read_user_file(path, text); problem != user_file_problem::none) {
        error = path + ": " + user_file_problem_text(problem);
        return false;
    }
    std::istringstream in(text);
    int grid[10][10] = {};  // [rank][file]: kind, negative for the second player
    int hands[2][16] = {};
    int side = FIRST;
    bool have_board = false;
    std::vector<std::string> moves;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("PI", 0) == 0) {
            const piece_list& list = start_position();
            for (const auto& e : list)
                if (e.square > 1) grid[rank_of(e.square)][file_of(e.square)] = e.owner == FIRST ? e.kind : -e.kind;
            have_board = true;
        } else if (line.size() >= 2 && line[0] == 'P' && line[1] >= '1' && line[1] <= '9') {
            const int rank = line[1] - '0';
            for (int i = 0; i < 9; ++i) {
                const std::string cell = line.size() >= size_t(2 + 3 * (i + 1)) ? line.substr(2 + 3 * i, 3) : " * ";
                const int file = 9 - i;
                const int k = csa_kind(cell.substr(1, 2));
                grid[rank][file] = cell[0] == '+' ? k : cell[0] == '-' ? -k : 0;
            }
            have_board = true;
        } else if (line.rfind("P+", 0) == 0 || line.rfind("P-", 0) == 0) {
            const int c = line[1] == '+' ? 0 : 1;
            for (size_t i = 2; i + 4 <= line.size(); i += 4) {
                const int k = csa_kind(line.substr(i + 2, 2));
                if (line.substr(i, 2) == "00" && k != 0) ++hands[c][k];
            }
        } else if (line == "+" || line == "-") {
            side = line == "+" ? FIRST : SECOND;
        } else if (line.size() >= 7 && (line[0] == '+' || line[0] == '-')) {
            moves.push_back(line.substr(1, 6));
        }
    }
    if (!have_board) {
        error = "no position in " + path;
        return false;
    }
    std::string sfen;
    for (int rank = 1; rank <= 9; ++rank) {
        int empty = 0;
        for (int file = 9; file >= 1; --file) {
            const int v = grid[rank][file];
            if (v == 0) {
                ++empty;
                continue;
            }
            if (empty) sfen += std::to_string(empty);
            empty = 0;
            std::string letters = sfen_letters[v > 0 ? v : -v];
            if (v < 0)
                for (char& ch : letters) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            sfen += letters;
        }
        if (empty) sfen += std::to_string(empty);
        if (rank < 9) sfen += '/';
    }
    sfen += side == FIRST ? " b " : " w ";
    std::string hand;
    for (int c = 0; c < 2; ++c)
        for (int k : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN})
            if (hands[c][k] > 0) {
                if (hands[c][k] > 1) hand += std::to_string(hands[c][k]);
                hand += c == 0 ? sfen_letters[k] : std::string(1, char(std::tolower(sfen_letters[k][0])));
            }
    sfen += hand.empty() ? "-" : hand;
    sfen += " 1";
    piece_list list;
    int s = 0;
    if (!parse_sfen(sfen, list, s, &error)) return false;
    board.set_position(list, s, true);
    for (const std::string& m : moves) {
        const int f1 = m[0] - '0', r1 = m[1] - '0', f2 = m[2] - '0', r2 = m[3] - '0';
        const int kind = csa_kind(m.substr(4, 2));
        move_word w;
        if (f1 == 0) {
            w = make_drop(make_square(f2, r2), kind);
        } else {
            const int from = make_square(f1, r1);
            w = make_move(from, make_square(f2, r2), kind, kind != board.kind_at(from));
        }
        if (kind == 0 || !is_fully_legal(board, w)) {
            error = "illegal move " + m;
            return false;
        }
        board.do_move(w);
    }
    // The search starts from a copy at ply 0.
    piece_list now;
    board.get_position(now);
    board.set_position(now, board.side(), true);
    return true;
}

struct result {
    int value;
    std::string line;
    std::string best;
    long long nodes;
    double seconds;
};

result search_once(Searcher& searcher, const shogiban& position, int budget) {
    searcher.new_game();
    reset_node_counts();
    shogiban board(position);
    move_list pv;
    const auto start = std::chrono::steady_clock::now();
    const int value = search_by_budget(searcher.state(), board, budget, pv);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result r{value, line_to_csa(board.side(), pv), pv.empty() ? "%TORYO" : move_to_csa(board.side(), pv.first()->move),
             searched_nodes(), seconds};
    return r;
}

// The Searcher has loaded the program folder's weight file; without one the built-in defaults stand in.
void default_weights_unless_loaded() {
    if (!std::ifstream(GetProgramFolder() + "kifuu/default.evm")) evalmodel::set_defaults();
}

int usage() {
    std::cerr << "usage: search --sfen SFEN|--csa FILE [--budget N] [--threads T]\n"
                 "       search --bench [FILE] [--budget N] [--threads T] [--no-move-model]\n"
                 "       search --selfplay PLIES [--seed S] [--budget N] [--threads T]\n"
                 "T is 1..8; N and PLIES are positive\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sfen, csa, bench_file;
    bool bench = false, no_model = false;
    int budget = 800, threads = 1, selfplay = 0;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        bool ok = true;  // a number that does not read whole, or lies out of range, is refused
        if (a == "--sfen") sfen = value();
        else if (a == "--csa") csa = value();
        else if (a == "--budget") ok = ParseIntInRange(value(), 1, 100000, budget);
        else if (a == "--threads") ok = ParseIntInRange(value(), 1, 8, threads);
        else if (a == "--seed") ok = ParseIntInRange(value(), 0u, ~0u, seed);
        else if (a == "--selfplay") ok = ParseIntInRange(value(), 1, 100000, selfplay);
        else if (a == "--no-move-model") no_model = true;
        else if (a == "--bench") {
            bench = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') bench_file = argv[++i];
        } else ok = false;
        if (!ok) return usage();
    }
    if (sfen.empty() && csa.empty() && !bench && selfplay == 0) return usage();
    try {
        Searcher searcher(TABLE_ENTRIES);
        default_weights_unless_loaded();
        searcher.control().set_worker_count(threads);
        if (no_model) searcher.move_model().w.clear();
        if (bench) {
            std::ifstream in(bench_file.empty() ? std::string(HAYATEBAN_BENCH_POSITIONS) : bench_file);
            if (!in) {
                std::cerr << "search: cannot open the benchmark positions\n";
                return 1;
            }
            std::printf("move model %s\n", move_model_loaded(&searcher.move_model()) ? "loaded" : "none");
            std::string line;
            long long nodes = 0;
            double seconds = 0;
            int count = 0;
            while (std::getline(in, line)) {
                if (line.empty() || line[0] == '#') continue;
                piece_list list;
                int side = 0;
                std::string error;
                if (!parse_position_sfen(line, list, side, &error)) {
                    std::cerr << "search: bad position: " << error << "\n";
                    return 1;
                }
                shogiban board;
                board.set_position(list, side, true);
                const result r = search_once(searcher, board, budget);
                nodes += r.nodes;
                seconds += r.seconds;
                ++count;
                std::printf("%2d %-8s %7d %10lld %8.3f\n", count, r.best.c_str(), r.value, r.nodes, r.seconds);
            }
            std::printf("positions %d budget %d threads %d\nnodes %lld\nseconds %.3f\nnodes/s %.0f\n", count, budget,
                        threads, nodes, seconds, seconds > 0 ? nodes / seconds : 0.0);
            return 0;
        }
        shogiban board;
        if (selfplay > 0) {
            std::mt19937 rng(seed);
            for (int ply = 0; ply < selfplay; ++ply) {
                move_list legal;
                generate_legal_moves(board, legal);
                if (legal.empty()) break;
                move_word m;
                if (ply < 6) {
                    std::vector<move_word> v;
                    for (const list_node& n : legal) v.push_back(n.move);
                    m = v[rng() % v.size()];
                } else {
                    shogiban copy(board);
                    move_list pv;
                    searcher.new_game();
                    search_by_budget(searcher.state(), copy, budget, pv);
                    if (pv.empty() || !is_fully_legal(board, pv.first()->move)) break;
                    m = pv.first()->move;
                }
                board.do_move(m);
            }
            std::printf("%s\n", to_sfen(board).c_str());
            return 0;
        }
        std::string error;
        if (!csa.empty()) {
            if (!read_csa(csa, board, error)) {
                std::cerr << "search: " << error << "\n";
                return 1;
            }
        } else {
            piece_list list;
            int side = 0;
            if (!parse_position_sfen(sfen, list, side, &error)) {
                std::cerr << "search: bad SFEN: " << error << "\n";
                return 1;
            }
            board.set_position(list, side, true);
        }
        const result r = search_once(searcher, board, budget);
        std::printf("best %s\nvalue %d\npv %s\nnodes %lld\nseconds %.3f\nnodes/s %.0f\n", r.best.c_str(), r.value,
                    r.line.c_str(), r.nodes, r.seconds, r.seconds > 0 ? r.nodes / r.seconds : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "search: " << e.what() << "\n";
        return 1;
    }
}
