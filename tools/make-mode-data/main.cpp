// make-mode-data: the training modes' data.
//   make-mode-data lists --seed N --count N [--max-plies N] OUT   mate problems found by our solvers, one a line
//   make-mode-data positions --seed N --count N OUT             positions of engine games, first player ahead
//   make-mode-data build LISTS PROGRAM                           the lists expanded into the program folder
//   make-mode-data tsugi-list OUT G0..G9 | meijin-lists --seed N LISTS | meijin-game --seed N --term T OUT
//                  | meijin-from-games GAMES OUT | meijin-marks LIST TERM PLY  the next-move modes' lists (next_move.h)
//   make-mode-data joseki-list --budget N --margin M CANDIDATES  the opening quiz's candidates the engine confirms
//   make-mode-data joseki-deviations --budget N --margin M --others K CANDIDATES  questions off the lessons' lines
//   make-mode-data lessons DATA PROGRAM                          the lessons and the opening dojo laid out
//   make-mode-data viewing SOURCE PROGRAM                        the viewers' data (data/viewing) laid out
//   make-mode-data viewing-openings SOURCE                       the opening types of the viewers' games
//   make-mode-data check-claims [--every N] [--show] PROGRAM VIEWING   the claim checker over the shipped texts
// A list line is "SFEN<TAB>solution (USI moves, blank-separated)<TAB>difficulty". The build step re-proves every
// mate with df-pn and checks its solution replays to a mate with a check at every attacker move; one failure
// fails the build.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/file_io.h"
#include "platform/string_utils.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "claim_scan.h"
#include "claims.h"
#include "explain.h"
#include "next_move.h"
#include "lessons.h"
#include "pictures.h"
#include "viewing_data.h"
#include "records/kifu_tree.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "search/searcher.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kProofNodes = 2'000'000;

struct problem_line {
    std::string sfen;
    std::vector<std::string> moves;
    int difficulty = 0;
};

// ---- lists: random mate problems around the second player's king ----

struct generator {
    std::mt19937 rng;
    explicit generator(unsigned seed) : rng(seed) {}
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    // A position with the second player's king near the top edge, a few attackers and defenders around it,
    // the first player's king far below and every other piece in the second player's hand. Empty when the draw
    // broke a rule (two pawns on a file, a piece that cannot move, a side in check).
    std::string position() {
        char grid[10][10] = {};
        std::map<char, int> left = {{'R', 2}, {'B', 2}, {'G', 4}, {'S', 4}, {'N', 4}, {'L', 4}, {'P', 18}};
        const int kf = pick(1, 9), kr = pick(1, 3);
        grid[kf][kr] = 'k';
        grid[pick(1, 9)][9] = 'K';
        std::string board_text[10][10];
        auto put = [&](char base, bool promoted, bool first, int f, int r) {
            if (f < 1 || f > 9 || r < 1 || r > 9 || grid[f][r] || left[base] == 0)
                return false;
            const int edge = first ? r : 10 - r;  // 1 = the far rank for the mover
            if (!promoted && ((base == 'P' || base == 'L') && edge == 1))
                return false;
            if (!promoted && base == 'N' && edge <= 2)
                return false;
            if (base == 'P' && !promoted)
                for (int rr = 1; rr <= 9; ++rr)
                    if (grid[f][rr] == (first ? 'P' : 'p') && board_text[f][rr].empty())
                        return false;
            grid[f][r] = first ? base : static_cast<char>(base + 32);
            if (promoted)
                board_text[f][r] = std::string("+") + grid[f][r];
            --left[base];
            return true;
        };
        static const char kinds[] = "RBGSNLP";
        const int attackers = pick(1, 4), defenders = pick(0, 3);
        for (int i = 0; i < attackers; ++i) {
            const char base = kinds[pick(0, 6)];
            const bool promoted = base != 'G' && pick(0, 3) == 0;
            put(base, promoted, true, kf + pick(-2, 2), kr + pick(0, 3));
        }
        for (int i = 0; i < defenders; ++i) {
            const char base = kinds[pick(2, 6)];
            put(base, false, false, kf + pick(-2, 2), kr + pick(-1, 2));
        }
        std::map<char, int> first_hand;
        for (int i = pick(0, 2); i > 0; --i) {
            const char base = kinds[pick(0, 6)];
            if (left[base] > 0) {
                --left[base];
                ++first_hand[base];
            }
        }
        std::string sfen;
        for (int r = 1; r <= 9; ++r) {
            int empty = 0;
            for (int f = 9; f >= 1; --f) {
                if (!grid[f][r]) {
                    ++empty;
                    continue;
                }
                if (empty)
                    sfen += std::to_string(empty);
                empty = 0;
                sfen += board_text[f][r].empty() ? std::string(1, grid[f][r]) : board_text[f][r];
            }
            if (empty)
                sfen += std::to_string(empty);
            if (r < 9)
                sfen += '/';
        }
        std::string hands;
        for (const char base : std::string("RBGSNLP")) {
            if (const int n = first_hand[base]) hands += (n > 1 ? std::to_string(n) : "") + base;
        }
        for (const char base : std::string("RBGSNLP")) {
            if (const int n = left[base]) hands += (n > 1 ? std::to_string(n) : "") + static_cast<char>(base + 32);
        }
        return sfen + " b " + (hands.empty() ? "-" : hands) + " 1";
    }
};

int make_lists(unsigned seed, int count, int max_plies, const std::string& out_path) {
    generator gen(seed);
    mate_table table(1u << 18);
    // Shares of the mate lengths 1, 3, 5, 7, 9 (the longer ones as far as the draws find them).
    std::map<int, int> wanted;
    const int lengths = (max_plies + 1) / 2;
    for (int i = 0; i < lengths; ++i)
        wanted[2 * i + 1] = count / lengths + (i < count % lengths ? 1 : 0);
    std::map<int, std::vector<std::string>> found;
    long long tries = 0;
    int total = 0;
    while (total < count && tries < 4'000'000) {
        ++tries;
        const std::string sfen = gen.position();
        piece_list list;
        int side = FIRST;
        if (!parse_sfen(sfen, list, side) || !shogiban::is_valid_piece_list(list))
            continue;
        shogiban board(list, SECOND);
        if (board.in_check())
            continue;
        board.set_position(list, FIRST);
        if (board.in_check())
            continue;
        table.clear();
        move_list line(0);
        const int plies = solve_mate(table, 0, board, FIRST, line, 20'000);
        if (plies < 1 || plies > max_plies || !mating_line_fault(board, FIRST, line).empty())
            continue;
        int want = plies;
        // Lengths whose share is full give their place to the longest still missing.
        if (static_cast<int>(found[want].size()) >= wanted[want])
            continue;
        std::string moves;
        for (const list_node& n : line) {
            if (!moves.empty()) moves += ' ';
            moves += move_to_usi(n.move);
        }
        found[want].push_back(sfen + "\t" + moves + "\t" + std::to_string(plies + 4));
        ++total;
        // After many tries, shares the long mates cannot fill go to the short ones.
        if (tries % 200'000 == 0) {
            int missing = 0;
            for (auto& [len, n] : wanted)
                if (len >= 7 && static_cast<int>(found[len].size()) < n) {
                    missing += n - static_cast<int>(found[len].size()) - (n - static_cast<int>(found[len].size())) / 2;
                    n -= (n - static_cast<int>(found[len].size()) + 1) / 2;
                }
            wanted[3] += missing;
        }
    }
    std::ofstream out(out_path, std::ios::binary);
    for (const auto& [len, lines] : found)
        for (const std::string& l : lines)
            out << l << "\n";
    std::fprintf(stderr, "%d problems after %lld draws:", total, tries);
    for (const auto& [len, lines] : found)
        std::fprintf(stderr, " %zu of %d plies;", lines.size(), len);
    std::fprintf(stderr, "\n");
    return out ? 0 : 1;
}

// ---- lists: positions of engine games with the first player ahead ----

// Games of the engine against itself from random first plies; from ply 40 on, every 12th position with the
// first player to move, not in check, is scored by a deeper search and kept when the first player leads by
// 300 to 3000. The kept positions are spread over the values: `count` of them, largest lead first.
int make_position_list(unsigned seed, int count, const std::string& out_path) {
    std::mt19937 rng(seed);
    Searcher searcher(1u << 18);
    struct scored {
        int value;
        std::string sfen;
    };
    std::vector<scored> found;
    int games = 0;
    while (static_cast<int>(found.size()) < count + count / 4 && games < 20 * count) {
        ++games;
        shogiban board;
        searcher.new_game();
        for (int ply = 0; ply < 160; ++ply) {
            move_list moves;
            if (generate_legal_moves(board, moves) == 0)
                break;
            move_word m = 0;
            if (ply < 6 + static_cast<int>(rng() % 8)) {
                int pick = static_cast<int>(rng() % moves.size());
                for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
                    if (pick-- == 0)
                        m = p->move;
            } else {
                move_list pv(0);
                searcher.new_search();
                searcher.search(board, 300 + 100 * static_cast<int>(rng() % 3), pv);
                if (pv.size() == 0)
                    break;
                m = pv.first()->move;
                if (ply >= 40 && ply % 12 == 0 && board.side() == FIRST && !board.in_check()) {
                    move_list deep(0);
                    searcher.new_search();
                    const int value = searcher.search(board, 700, deep);
                    if (value >= 300 && value <= 3000)
                        found.push_back({value, to_sfen(board)});
                }
            }
            board.do_move(m);
        }
    }
    std::sort(found.begin(), found.end(), [](const scored& a, const scored& b) { return a.value > b.value; });
    std::ofstream out(out_path, std::ios::binary);
    const int n = static_cast<int>(found.size());
    for (int i = 0; i < count && n > 0; ++i) {
        const scored& s = found[static_cast<long long>(i) * n / count];
        out << s.sfen << "\t\t" << s.value << "\n";
    }
    std::fprintf(stderr, "%d positions from %d games, %d kept\n", n, games, std::min(n, count));
    return out && n >= count ? 0 : 1;
}

// ---- build: the lists into the program folder ----

std::vector<std::string> tab_fields(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream cells(text);
    for (std::string cell; std::getline(cells, cell, '\t');)
        fields.push_back(cell);
    return fields;
}

bool read_list(const std::string& path, std::vector<problem_line>& problems, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.empty() || text[0] == '#')
            continue;
        const std::vector<std::string> fields = tab_fields(text);
        problem_line p;
        if (fields.size() != 3 || !ParseIntInRange(fields[2], -1000000, 1000000, p.difficulty)) {
            error = path + ":" + std::to_string(number) + ": not SFEN, solution and difficulty";
            return false;
        }
        p.sfen = fields[0];
        std::istringstream words(fields[1]);
        for (std::string w; words >> w;)
            p.moves.push_back(w);
        problems.push_back(std::move(p));
    }
    return true;
}

// The record of a position and a line of moves from it, with the moves' notations.
kifu_tree record_tree(const piece_list& list, int side, const move_list& line) {
    kifu_tree tree;
    tree.reset(list, side);
    kifu_position position(tree);
    kifu_node* node = &tree.root();
    int previous_to = 0;
    for (const list_node& n : line) {
        kifu_node* child = node->add_child(kifu_node_data::from_move(n.move, position), true);
        child->make_notation(position, previous_to);
        position.make_move(*child);
        previous_to = move_to(n.move);
        node = child;
    }
    return tree;
}

// The text of a record in a filter's format; empty with a reason when it cannot be written.
std::string record_text(kifu_filter& filter, const kifu_tree& tree, std::string& error) {
    std::string text;
    if (!filter.write(text, tree, &tree.root())) {
        error = "the record could not be written";
        return {};
    }
    return text;
}

// A mate problem's position and solution, checked: every move legal, the solution a mate with a check at each
// attacking move, and the mate proved again by df-pn. False with a reason.
bool checked_mate(const problem_line& p, mate_table& table, piece_list& list, int& side, move_list& line,
                  std::string& error) {
    if (!parse_sfen(p.sfen, list, side, &error))
        return false;
    shogiban board(list, side);
    for (const std::string& text : p.moves) {
        const move_word m = find_usi_move(board, text);
        if (!m) {
            error = "the solution's move " + text + " is not legal";
            return false;
        }
        line.push_back(m);
        board.do_move(m);
    }
    for (std::size_t i = 0; i < p.moves.size(); ++i)
        board.undo_move();
    if (const std::string fault = mating_line_fault(board, side, line); !fault.empty()) {
        error = "the solution does not mate: " + fault;
        return false;
    }
    table.clear();
    move_list proof(0);
    if (dfpn(table, 0, kProofNodes, board, position_key::from_board(board), side, proof, false) < 0) {
        error = "df-pn does not prove the mate";
        return false;
    }
    return true;
}

// The CSA file of a dojo problem: the difficulty line, the position and the solution.
std::string mate_problem_csa(const problem_line& p, mate_table& table, std::string& error) {
    piece_list list;
    int side = FIRST;
    move_list line(0);
    if (!checked_mate(p, table, list, side, line, error))
        return {};
    csa_filter filter;
    const std::string text = record_text(filter, record_tree(list, side, line), error);
    return text.empty() ? text : "'difficulty " + std::to_string(p.difficulty) + "\n" + text;
}

// The KIF record of a mate problem of the battle or a book, the root comment our explanation of its solution.
std::string battle_problem_kif(const problem_line& p, mate_table& table, std::string& error) {
    piece_list list;
    int side = FIRST;
    move_list line(0);
    if (!checked_mate(p, table, list, side, line, error))
        return {};
    kifu_tree tree = record_tree(list, side, line);
    shogiban board(list, side);
    std::vector<move_word> moves;
    for (const list_node& n : line)
        moves.push_back(n.move);
    tree.root().comment = keep_true_sentences(board, moves, 0, mate_explanation(board, moves, table), table,
                                              writer_claim_log());
    kaki_kifu_filter filter;
    return record_text(filter, tree, error);
}

// Writes a record's text as CP932 with CR LF ends; an empty text (its reason in `error`) or a failed write is
// reported with `what` and gives false.
bool write_record(const fs::path& path, const std::string& text, const std::string& what, const std::string& error) {
    if (!text.empty() && write_file_atomic(path.string(), utf8_to_cp932(to_crlf(text))))
        return true;
    std::fprintf(stderr, "make-mode-data: %s: %s\n", what.c_str(), text.empty() ? error.c_str() : "cannot write");
    return false;
}

// A list of the lists folder, a failure reported.
bool read_list_reported(const std::string& path, std::vector<problem_line>& out) {
    std::string error;
    if (read_list(path, out, error))
        return true;
    std::fprintf(stderr, "make-mode-data: %s\n", error.c_str());
    return false;
}

// A problem book in the program folder: "books/FOLDER/" with its title, the problems as "kif/C-N.kif" in chapters
// of 25, a picture per chapter and the cover.
bool lay_out_book(const std::string& program, const std::string& folder, const std::string& title,
                  const std::vector<problem_line>& problems, mate_table& table) {
    const std::string book = (fs::path(program) / "books" / folder).string() + "/";
    fs::create_directories(book + "kif");
    fs::create_directories(book + "panel");
    std::string error;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        const std::string kif = battle_problem_kif(problems[k], table, error);
        const std::string path = book + "kif/" + std::to_string(k / 25 + 1) + "-" + std::to_string(k % 25 + 1) + ".kif";
        if (!write_record(path, kif, path, error))
            return false;
    }
    const int chapters = static_cast<int>((problems.size() + 24) / 25);
    if (!write_file_atomic(book + "bookinfo.txt", utf8_to_cp932(title + "\r\n")) ||
        !MakeBattlePictures(book + "panel/", chapters, error) || !MakeCoverPicture(book + "cover.bmp", title, error)) {
        std::fprintf(stderr, "make-mode-data: books: %s\n", error.empty() ? "cannot write bookinfo.txt" : error.c_str());
        return false;
    }
    std::printf("books: %s, %zu problems\n", folder.c_str(), problems.size());
    return true;
}

int build(const std::string& lists, const std::string& program) {
    std::vector<problem_line> dojo, positions, battle;
    if (!read_list_reported(lists + "/tsumedojo.txt", dojo) || !read_list_reported(lists + "/rokudan.txt", positions) ||
        !read_list_reported(lists + "/tsumebattle.txt", battle))
        return 1;
    std::string error;
    mate_table table(1u << 18);
    const fs::path folder = fs::path(program) / "tsumedojo";
    fs::create_directories(folder);
    for (std::size_t i = 0; i < dojo.size(); ++i) {
        const std::string csa = mate_problem_csa(dojo[i], table, error);
        char name[32];
        std::snprintf(name, sizeof name, "%04zu.csa", i + 1);
        if (!write_record(folder / name, csa, "tsumedojo line " + std::to_string(i + 1), error))
            return 1;
    }
    std::printf("tsumedojo: %zu problems\n", dojo.size());

    const fs::path rokudan = fs::path(program) / "rokudan";
    fs::create_directories(rokudan);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        piece_list list;
        int side = FIRST;
        std::string csa;
        csa_filter filter;
        if (parse_sfen(positions[i].sfen, list, side, &error))
            csa = record_text(filter, record_tree(list, side, move_list(0)), error);
        char name[32];
        std::snprintf(name, sizeof name, "%04zu.csa", i + 1);
        if (!write_record(rokudan / name, csa, "rokudan line " + std::to_string(i + 1), error))
            return 1;
    }
    std::printf("rokudan: %zu positions\n", positions.size());

    // The battle: 24 levels of nine problems, the mate length rising from 1 to 9 plies; the list holds the
    // problems of each length in order.
    const fs::path battle_folder = fs::path(program) / "tsumebattle";
    fs::create_directories(battle_folder);
    std::map<int, std::vector<const problem_line*>> by_length;
    for (const problem_line& p : battle)
        by_length[static_cast<int>(p.moves.size())].push_back(&p);
    std::map<int, std::size_t> used;
    for (int level = 0; level < 24; ++level) {
        const int length = 2 * (level * 5 / 24) + 1;
        for (int n = 0; n < 9; ++n) {
            const std::size_t k = used[length]++;
            if (k >= by_length[length].size()) {
                std::fprintf(stderr, "make-mode-data: tsumebattle: too few problems of %d plies\n", length);
                return 1;
            }
            const std::string kif = battle_problem_kif(*by_length[length][k], table, error);
            const fs::path path = battle_folder / (std::to_string(level + 1) + "-" + std::to_string(n + 1) + ".kif");
            if (!write_record(path, kif, path.string(), error))
                return 1;
        }
    }
    if (!write_file_atomic((battle_folder / "qs.dat").string(), "") ||
        !MakeBattlePictures(battle_folder.string() + "/", 24, error)) {
        std::fprintf(stderr, "make-mode-data: tsumebattle: %s\n", error.empty() ? "cannot write qs.dat" : error.c_str());
        return 1;
    }
    std::printf("tsumebattle: 216 problems, 24 pictures\n");

    // The practice book: 53 problems of the dojo's list (mates in 3, 5 and 7) that have one solution, in
    // books/renshu.txt (scripts/make-problem-books).
    std::vector<problem_line> renshu;
    if (!read_list_reported(lists + "/books/renshu.txt", renshu))
        return 1;
    if (!lay_out_book(program, "renshu", "疾風 詰将棋練習帳", renshu, table))
        return 1;
    // The problem books of books.txt: "folder TAB title TAB list file" a line, each list's problems in order.
    std::ifstream index(lists + "/books.txt");
    for (std::string text; std::getline(index, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        const std::vector<std::string> fields = tab_fields(text);
        std::vector<problem_line> problems;
        if (fields.size() != 3) {
            std::fprintf(stderr, "make-mode-data: books.txt: not folder, title and list: %s\n", text.c_str());
            return 1;
        }
        if (!read_list_reported(lists + "/" + fields[2], problems) ||
            !lay_out_book(program, fields[0], fields[1], problems, table))
            return 1;
    }
    const bool made = build_next_move_data(lists, program);
    std::printf("the texts' claims:\n%s", writer_claim_log().text().c_str());
    return made ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: make-mode-data lists --seed N --count N [--max-plies N] OUT\n"
                         "       make-mode-data positions --seed N --count N OUT\n"
                         "       make-mode-data build LISTS_FOLDER PROGRAM_FOLDER\n"
                         "       make-mode-data joseki-list --budget N --margin M CANDIDATES\n"
                         "       make-mode-data joseki-deviations --budget N --margin M --others K CANDIDATES\n"
                         "       make-mode-data tsugi-replies LIST\n"
                         "       make-mode-data joseki-explain --budget N LIST\n"
                         "       make-mode-data lessons DATA_FOLDER PROGRAM_FOLDER\n"
                         "       make-mode-data viewing SOURCE_FOLDER PROGRAM_FOLDER\n"
                         "       make-mode-data viewing-openings SOURCE_FOLDER\n"
                         "       make-mode-data check-claims [--every N] [--show] PROGRAM_FOLDER VIEWING_SOURCE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "build" && argc == 4)
        return build(argv[2], argv[3]);
    if (command == "tsugi-list" && argc >= 4)
        return make_tsugi_list(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (command == "meijin-game" && argc == 7 && std::string(argv[2]) == "--seed" && std::string(argv[4]) == "--term") {
        unsigned seed = 1;
        int term = 0;
        return ParseIntInRange(argv[3], 0u, 0xffffffffu, seed) && ParseIntInRange(argv[5], 40, 68, term)
                   ? make_meijin_game(seed, term, argv[6])
                   : usage();
    }
    if (command == "meijin-from-games" && argc == 4)
        return make_meijin_from_games(argv[2], argv[3]);
    if (command == "meijin-marks" && argc == 5) {
        int term = 0, ply = 0;
        return ParseIntInRange(argv[3], 40, 68, term) && ParseIntInRange(argv[4], 1, 1000, ply)
                   ? make_meijin_marks(argv[2], term, ply)
                   : usage();
    }
    if (command == "meijin-lists" && argc == 5 && std::string(argv[2]) == "--seed") {
        unsigned seed = 1;
        return ParseIntInRange(argv[3], 0u, 0xffffffffu, seed) ? make_meijin_lists(seed, argv[4]) : usage();
    }
    if (command == "joseki-list" && argc == 7 && std::string(argv[2]) == "--budget" &&
        std::string(argv[4]) == "--margin") {
        int budget = 0, margin = 0;
        return ParseIntInRange(argv[3], 1, 100000, budget) && ParseIntInRange(argv[5], 0, 100000, margin)
                   ? make_joseki_list(argv[6], budget, margin)
                   : usage();
    }
    if (command == "joseki-deviations" && argc == 9 && std::string(argv[2]) == "--budget" &&
        std::string(argv[4]) == "--margin" && std::string(argv[6]) == "--others") {
        int budget = 0, margin = 0, others = 0;
        return ParseIntInRange(argv[3], 1, 100000, budget) && ParseIntInRange(argv[5], 0, 100000, margin) &&
                       ParseIntInRange(argv[7], 1, 20, others)
                   ? make_joseki_deviations(argv[8], budget, margin, others)
                   : usage();
    }
    if (command == "tsugi-replies" && argc == 3)
        return make_tsugi_replies(argv[2]);
    if (command == "joseki-explain" && argc == 5 && std::string(argv[2]) == "--budget") {
        int budget = 0;
        return ParseIntInRange(argv[3], 1, 100000, budget) ? make_joseki_explanations(argv[4], budget) : usage();
    }
    if (command == "lessons" && argc == 4)
        return build_lessons(argv[2], argv[3]);
    if (command == "viewing" && argc == 4)
        return BuildViewingData(argv[2], argv[3]);
    if (command == "check-claims") {
        int every = 1;
        bool show = false;
        std::vector<std::string> folders;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--every" && i + 1 < argc && ParseIntInRange(argv[++i], 1, 1000, every))
                continue;
            if (a == "--show") {
                show = true;
                continue;
            }
            folders.push_back(a);
        }
        return folders.size() == 2 ? check_shipped_claims(folders[0], folders[1], every, show) : usage();
    }
    if (command == "viewing-openings" && argc == 3)
        return PrintViewingOpenings(argv[2]);
    if (command == "lists") {
        unsigned seed = 1;
        int count = 1000, max_plies = 9;
        std::string out;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--seed" && i + 1 < argc && ParseIntInRange(argv[++i], 0u, 0xffffffffu, seed)) continue;
            if (a == "--count" && i + 1 < argc && ParseIntInRange(argv[++i], 1, 100000, count)) continue;
            if (a == "--max-plies" && i + 1 < argc && ParseIntInRange(argv[++i], 1, 99, max_plies)) continue;
            if (out.empty() && a[0] != '-') {
                out = a;
                continue;
            }
            return usage();
        }
        return out.empty() ? usage() : make_lists(seed, count, max_plies, out);
    }
    if (command == "positions" && argc == 7 && std::string(argv[2]) == "--seed" && std::string(argv[4]) == "--count") {
        unsigned seed = 1;
        int count = 1000;
        if (!ParseIntInRange(argv[3], 0u, 0xffffffffu, seed) || !ParseIntInRange(argv[5], 1, 100000, count))
            return usage();
        return make_position_list(seed, count, argv[6]);
    }
    return usage();
}
