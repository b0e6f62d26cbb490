// gen-tsume: makes mate problems of a level (df-pn proves each with about 8 x 2^x nodes).
//   gen-tsume --level X [-n N] [--seed S] [--log] [--unique] [--plies MIN-MAX]
//   gen-tsume --check FILE... [--sample K] [--idle]
//   gen-tsume --tidy FILE
// One problem a line on the standard output: SFEN (first player to move), the answer line in USI moves
// separated by blanks (the shortest mate with the longest defence), the achieved level, the proof's nodes,
// separated by tabs. --log writes the generator's own log to the standard error stream; the seconds each
// problem took go there too. --unique keeps only sound problems with one solution (tsume_check.h): of a problem
// with another mate, its longest sound end (the position further down its answer); --plies keeps only answers
// of that many plies; -n then counts the problems kept.
// --check reads files of such lines (or "SFEN TAB answer TAB difficulty" lists; '#' lines skipped) and checks every
// problem as --unique does; with --sample, only every K-th problem of a file (the first, the K+1-th, ...), the
// others only replayed as mating lines. With --idle, a piece of the attacker that plays no part (idle_pieces) is a
// fault too.
// It names each faulty problem and exits 1 when there is one.
// --tidy prints a list again with the idle pieces of each sound problem taken off (the generator's own step).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/sfen.h"
#include "platform/string_utils.h"
#include "core/pool.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "search/searcher.h"
#include "search/engine_tsume.h"
#include "tsume_check.h"

namespace {

constexpr std::uint32_t TABLE_ENTRIES = 1u << 20;
// The node limit of the search for a candidate's answer (as the generator's own).
constexpr long long LINE_NODES = 20'000'000;

int usage() {
    std::cerr << "usage: gen-tsume --level X [-n N] [--seed S] [--log] [--unique] [--plies MIN-MAX]\n"
                 "       gen-tsume --check FILE... [--sample K] [--idle]\n"
                 "       gen-tsume --tidy FILE\n";
    return 2;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);)
        if (separator != ' ' || !field.empty()) fields.push_back(field);
    return fields;
}

// "4h": a square in USI notation.
std::string square_usi(int sq) {
    const char text[3] = {static_cast<char>('0' + file_of(sq)), static_cast<char>('a' + rank_of(sq) - 1), 0};
    return text;
}

int check_file(const std::string& path, int sample, bool idle_check) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "gen-tsume: cannot read " << path << "\n";
        return 1;
    }
    mate_table table(TABLE_ENTRIES);
    int number = 0, problems = 0, full = 0, faults = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> fields = split(text, '\t');
        std::string fault;
        piece_list list;
        int side = FIRST;
        std::vector<move_word> line;
        const bool whole = problems % sample == 0;
        if (fields.size() < 2) {
            fault = "not SFEN and answer";
        } else if (!parse_sfen(fields[0], list, side, &fault)) {
        } else {
            shogiban board(list, side);
            if (read_usi_line(board, split(fields[1], ' '), line, fault))
                fault = whole ? tsume_fault(table, board, line, tsume_check_budget{}) : mating_fault(board, line);
            if (fault.empty() && whole && idle_check) {
                const std::vector<int> idle = idle_pieces(table, board, line, tsume_check_budget{});
                for (std::size_t k = 0; k < idle.size(); ++k)
                    fault += (k ? ", " : "pieces that play no part: ") + square_usi(idle[k]);
            }
        }
        ++problems;
        full += whole;
        if (!fault.empty()) {
            ++faults;
            std::printf("%s:%d: %s\n", path.c_str(), number, fault.c_str());
        }
    }
    std::printf("%s: %d problems, %d checked whole, %d faulty\n", path.c_str(), problems, full, faults);
    return faults == 0 && problems > 0 ? 0 : 1;
}

// --tidy: each problem of a list with its idle pieces taken off (tsume_check.h), the line printed again with the
// new SFEN and its other fields as they stand; a problem that is not sound stays as it is, named on stderr.
int tidy_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "gen-tsume: cannot read " << path << "\n";
        return 1;
    }
    mate_table table(TABLE_ENTRIES);
    int number = 0, tidied = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::vector<std::string> fields = split(text, '\t');
        piece_list list;
        int side = FIRST;
        std::vector<move_word> line;
        std::string fault;
        if (text.empty() || text[0] == '#' || fields.size() < 2 || !parse_sfen(fields[0], list, side, &fault)) {
            std::printf("%s\n", text.c_str());
            continue;
        }
        shogiban board(list, side);
        if (read_usi_line(board, split(fields[1], ' '), line, fault))
            fault = tsume_fault(table, board, line, tsume_check_budget{});
        if (fault.empty()) {
            drop_idle_pieces(table, board, line, tsume_check_budget{});
            const std::string sfen = to_sfen(board);
            tidied += sfen != fields[0];
            fields[0] = sfen;
        } else {
            std::fprintf(stderr, "%s:%d: left as it is: %s\n", path.c_str(), number, fault.c_str());
        }
        std::string out;
        for (const std::string& f : fields) {
            if (!out.empty()) out += '\t';
            out += f;
        }
        std::printf("%s\n", out.c_str());
    }
    std::fprintf(stderr, "%s: %d problems lost pieces that played no part\n", path.c_str(), tidied);
    return 0;
}

void print_problem(const shogiban& board, const std::vector<move_word>& moves, double level, long long nodes) {
    std::string line;
    for (move_word m : moves) {
        if (!line.empty()) line += ' ';
        line += move_to_usi(m);
    }
    std::printf("%s\t%s\t%.3f\t%lld\n", to_sfen(board).c_str(), line.c_str(), level, nodes);
    std::fflush(stdout);
}

// --unique: every try of the generator is a candidate (not the best of ten), and of a candidate every sound end
// (sound_tail and the ends after it, each from an attacker move on) of the plies asked for is a problem.
// Candidates with the attacker's king on the board are left out.
int make_unique_problems(Searcher& searcher, shogiban& board, double level, std::mt19937& random, int count,
                         int min_plies, int max_plies) {
    const tsume_window w = tsume_window_of(level);
    mate_table& table = searcher.mate_table();
    mate_table check_table(TABLE_ENTRIES);
    for (int k = 0, made = 1; k < count; ++made) {
        const auto start = std::chrono::steady_clock::now();
        make_mate_position(table, board, w.lower, w.upper, random);
        long long nodes = 0;
        while (remove_spare_piece(table, board, 0, 2 * w.target, nodes, random)) {
        }
        piece_list list;
        board.get_position(list);
        std::vector<move_word> moves;
        move_list line(0);
        table.clear();
        int tail = -1;
        if (list[0].square <= 1 && solve_mate(table, 0, board, FIRST, line, LINE_NODES) > 0) {
            for (const list_node& n : line) moves.push_back(n.move);
            tail = sound_tail(check_table, board, moves, tsume_check_budget{});
        }
        int kept = 0;
        for (int from = std::max(tail, 0); tail >= 0 && from < static_cast<int>(moves.size()) && k < count; from += 2) {
            const int plies = static_cast<int>(moves.size()) - from;
            if (plies < min_plies || plies > max_plies) continue;
            shogiban end(list, FIRST);
            for (int i = 0; i < from; ++i) end.do_move(moves[i]);
            piece_list end_list;
            end.get_position(end_list);
            end.set_position(end_list, FIRST, true);
            const std::vector<move_word> answer(moves.begin() + from, moves.end());
            drop_idle_pieces(check_table, end, answer, tsume_check_budget{});
            const long long proof = tsume_proof_nodes(table, end, 1LL << 40);
            print_problem(end, answer,
                          std::log2(std::max(1LL, proof) / 8.0), proof);
            ++kept;
            ++k;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "candidate %d: %zu plies, sound from ply %d, %d kept, %.1f s\n", made, moves.size(),
                     tail + 1, kept, seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double level = 0;
    int count = 1, min_plies = 1, max_plies = 99, sample = 1;
    unsigned seed = 1;
    bool log = false, have_level = false, unique = false, idle_check = false;
    std::vector<std::string> check;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--level") {
            char* end = nullptr;
            level = std::strtod(value, &end);
            if (end == value || *end != '\0' || level < -3 || level > 14) {
                std::cerr << "gen-tsume: --level takes a number from -3 to 14\n";
                return 2;
            }
            have_level = true;
            ++i;
        } else if (a == "-n") {
            if (!ParseIntInRange<int>(value, 1, 1'000'000, count)) return usage();
            ++i;
        } else if (a == "--seed") {
            if (!ParseIntInRange<unsigned>(value, 0, 0xffffffffu, seed)) return usage();
            ++i;
        } else if (a == "--log") {
            log = true;
        } else if (a == "--unique") {
            unique = true;
        } else if (a == "--plies") {
            const std::vector<std::string> range = split(value, '-');
            if (range.size() != 2 || !ParseIntInRange<int>(range[0], 1, 99, min_plies) ||
                !ParseIntInRange<int>(range[1], min_plies, 99, max_plies))
                return usage();
            ++i;
        } else if (a == "--check") {
            for (; i + 1 < argc && argv[i + 1][0] != '-'; ++i) check.push_back(argv[i + 1]);
            if (check.empty()) return usage();
        } else if (a == "--idle") {
            idle_check = true;
        } else if (a == "--tidy") {
            if (i + 1 >= argc) return usage();
            return tidy_file(argv[i + 1]);
        } else if (a == "--sample") {
            if (!ParseIntInRange<int>(value, 1, 1'000'000, sample)) return usage();
            ++i;
        } else {
            return usage();
        }
    }
    if (!check.empty()) {
        if (have_level) return usage();
        int faults = 0;
        for (const std::string& path : check) faults += check_file(path, sample, idle_check);
        return faults == 0 ? 0 : 1;
    }
    if (!have_level) return usage();
    try {
        Searcher searcher(TABLE_ENTRIES);
        std::mt19937 random(seed);
        shogiban board;
        if (unique) return make_unique_problems(searcher, board, level, random, count, min_plies, max_plies);
        for (int k = 0, made = 0; k < count; ++made) {
            tsume_problem p;
            const auto start = std::chrono::steady_clock::now();
            generate_tsume_problem(searcher, board, level, random, p, nullptr, log ? stderr : nullptr);
            const int plies = static_cast<int>(p.line.size());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bool fits = plies >= min_plies && plies <= max_plies;
            std::fprintf(stderr, "problem %d: %d plies, %.1f s%s\n", made + 1, plies, seconds,
                         fits ? "" : ", left out: not of the plies asked for");
            if (!fits) continue;
            print_problem(board, p.line, p.level, p.nodes);
            ++k;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "gen-tsume: " << e.what() << "\n";
        return 1;
    }
}
