#include "next_move.h"

#include "claims.h"
#include "explain.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/file_io.h"
#include "platform/string_utils.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "search/searcher.h"
#include "search/tsugi_gen.h"
#include "training/master_dojo_records.h"

move_word find_usi_move(shogiban& board, const std::string& text) {
    move_list moves;
    generate_legal_moves(board, moves);
    for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
        if (move_to_usi(p->move) == text)
            return p->move;
    return 0;
}

namespace {

namespace fs = std::filesystem;

constexpr int kOtherBudget = 500;

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string cell; std::getline(in, cell, sep);)
        out.push_back(cell);
    if (!text.empty() && text.back() == sep)
        out.emplace_back();
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

move_word usi_move(shogiban& board, const std::string& text) { return find_usi_move(board, text); }

// Plays the USI moves on the board into `line`; false with the first illegal move in `bad`.
bool replay_usi(shogiban& board, const std::string& moves, std::vector<move_word>& line, std::string& bad) {
    for (const std::string& text : words(moves)) {
        const move_word m = usi_move(board, text);
        if (m == 0) {
            bad = "the move " + text + " is not legal";
            return false;
        }
        line.push_back(m);
        board.do_move(m);
    }
    return true;
}

// ---- turning a position so the first player moves ----

std::string swap_case(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// The SFEN seen from the other side: squares turned half round, owners and hands swapped, first player to move.
std::string turned_sfen(const std::string& sfen) {
    const std::vector<std::string> f = words(sfen);
    std::vector<std::vector<std::string>> grid;
    for (const std::string& row : split(f[0], '/')) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] >= '1' && row[i] <= '9') {
                for (int k = 0; k < row[i] - '0'; ++k)
                    cells.emplace_back();
            } else if (row[i] == '+') {
                cells.push_back(row.substr(i, 2));
                ++i;
            } else {
                cells.push_back(row.substr(i, 1));
            }
        }
        grid.push_back(cells);
    }
    std::string board;
    for (int r = 8; r >= 0; --r) {
        int empty = 0;
        for (int c = 8; c >= 0; --c) {
            const std::string& cell = grid[r][c];
            if (cell.empty()) {
                ++empty;
                continue;
            }
            if (empty)
                board += std::to_string(empty);
            empty = 0;
            board += swap_case(cell);
        }
        if (empty)
            board += std::to_string(empty);
        if (r > 0)
            board += '/';
    }
    return board + " b " + (f[2] == "-" ? "-" : swap_case(f[2])) + " 1";
}

std::string turned_usi(const std::string& move) {
    std::string m = move;
    auto turn = [&](std::size_t i) {
        m[i] = static_cast<char>('0' + 10 - (m[i] - '0'));
        m[i + 1] = static_cast<char>('a' + ('i' - m[i + 1]));
    };
    if (m.size() >= 4 && m[1] == '*') {
        turn(2);
    } else if (m.size() >= 4) {
        turn(0);
        turn(2);
    }
    return m;
}

// ---- explanations ----

std::string signed_value(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// A master-dojo mark's value that the outside engines did not stand behind: its explanation states none.
constexpr int kNoValue = INT_MIN;

int mark_value(const std::string& cell) { return cell.empty() ? kNoValue : std::stoi(cell); }

std::string mark_cell(int v) { return v == kNoValue ? std::string() : std::to_string(v); }

// Our commentary of a next-move problem: what the answer plays for (a fork, a pin, the pawn tesuji, a capture,
// the king's defence ...), its value, and why the best other move falls short: the values and, when the
// opponent's best reply to it is known, that reply and what it does. Values are the side to move's view; with
// kNoValue for either, the other move is named as falling short with no figures.
std::string explanation(shogiban& board, move_word answer, move_word other, int v0, int v1, move_word reply = 0) {
    // The value goes into the motif's sentence: positions that share a motif (a recapture on one square in many
    // lessons) differ there.
    mate_table table(1u << 16);
    std::string text = "正解の" + move_motif(board, answer, &table);
    const std::string stop = "。";
    text.resize(text.size() - stop.size());
    text += v0 == kNoValue ? stop : "（指した後の形勢は手番側から見ておよそ" + signed_value(v0) + "点）。";
    if (other == 0)
        return text;
    if (v0 == kNoValue || v1 == kNoValue)
        text += "\n次善の" + move_to_ki2_text(other, board, 0) + "では及びません。";
    else
        text += "\n次善の" + move_to_ki2_text(other, board, 0) + "ではおよそ" + signed_value(v1) + "点で、" +
                std::to_string(std::max(0, v0 - v1)) + "点の差がつきます。";
    if (const std::string why = refutation_text(board, other, reply); !why.empty())
        text += "\n" + why;
    return text;
}

// The engine's best move apart from the forbidden ones, searched afresh to the budget, and its value (side to
// move's view); 0 when there is none.
move_word best_without(Searcher& searcher, shogiban& board, const move_list& forbidden, int budget, int& value) {
    searcher.new_game();
    if (!forbidden.empty())
        searcher.forbid_moves(board, forbidden);
    move_list pv;
    const int v = searcher.search(board, budget, pv);
    searcher.new_game();
    value = board.side() == FIRST ? v : -v;
    return pv.empty() ? 0 : move_body(pv.first()->move);
}

// The best move other than `move` and its value (side to move's view).
move_word best_other(Searcher& searcher, shogiban& board, move_word move, int& value, int budget = kOtherBudget) {
    move_list forbidden;
    forbidden.push_back(move);
    return best_without(searcher, board, forbidden, budget, value);
}

// ---- records ----

kifu_tree line_record(const piece_list& list, int side, const std::vector<move_word>& line) {
    kifu_tree tree;
    tree.reset(list, side);
    kifu_position position(tree);
    kifu_node* node = &tree.root();
    int previous_to = 0;
    for (move_word m : line) {
        kifu_node* child = node->add_child(kifu_node_data::from_move(m, position), true);
        child->make_notation(position, previous_to);
        position.make_move(*child);
        previous_to = move_to(m);
        node = child;
    }
    return tree;
}

bool write_kif(const fs::path& path, const kifu_tree& tree) {
    std::string text;
    kaki_kifu_filter filter;
    if (!filter.write(text, tree, &tree.root()) ||
        !write_file_atomic(path.string(), utf8_to_cp932(to_crlf(text)))) {
        std::fprintf(stderr, "make-mode-data: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make-mode-data: cannot read %s\n", path.c_str());
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return true;
}

bool fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "make-mode-data: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// Each (USI move, text) pair of the fields from index 4 on as a variation of `at` (the last move of `line`) with
// its text; false with the fault told when a move is not legal there or repeats one.
bool add_variations(kifu_tree& tree, kifu_node* at, const std::vector<move_word>& line,
                    const std::vector<std::string>& f, const std::string& where) {
    shogiban board;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        board.do_move(line[i]);
    kifu_position position(tree);
    for (const kifu_node* n = tree.root().next(); n != at; n = n->next())
        position.make_move(*n);
    kifu_node* parent = at->prev();
    const int previous_to = line.size() >= 2 ? move_to(line[line.size() - 2]) : 0;
    for (std::size_t i = 4; i + 1 < f.size(); i += 2) {
        const move_word m = usi_move(board, f[i]);
        if (m == 0 || parent->find_child(m) != nullptr)
            return fail(where, "the move " + f[i] + " is not legal there or repeats one");
        kifu_node* child = parent->add_child(kifu_node_data::from_move(m, position), false);
        child->make_notation(position, previous_to);
        child->comment = f[i + 1];
    }
    return true;
}

// ---- the battle ----

bool build_ittebattle(const std::string& lists, const fs::path& program) {
    mate_table table(1u << 16);
    std::vector<std::string> lines;
    if (!read_lines(lists + "/ittebattle.txt", lines))
        return false;
    const fs::path folder = program / "ittebattle";
    fs::create_directories(folder);
    // A list shorter than the last one leaves no problem of the last behind: the battle reads every file.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".kif")
            fs::remove(e.path());
    int per_group[10] = {};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "ittebattle.txt line " + std::to_string(i + 1);
        const std::vector<std::string> f = split(lines[i], '\t');
        int group = 0, v0 = 0, v1 = 0;
        if (f.size() < 6 || f.size() > 7 || !ParseIntInRange(f[0], 0, 9, group) ||
            !ParseIntInRange(f[4], -100000, 100000, v0) || !ParseIntInRange(f[5], -100000, 100000, v1))
            return fail(where, "not group, SFEN, answer, other move, V0, V1 and the reply to the other move");
        piece_list list;
        int side = FIRST;
        std::string error;
        if (!parse_sfen(f[1], list, side, &error))
            return fail(where, error);
        shogiban board(list, side);
        const move_word answer = usi_move(board, f[2]);
        if (answer == 0 || board.in_check())
            return fail(where, "the answer " + f[2] + " is not a legal move out of check");
        const move_word other = f[3].empty() ? 0 : usi_move(board, f[3]);
        if (side != FIRST || (other == 0 && !f[3].empty()))
            return fail(where, "the position is not turned to the first player, or the other move is illegal");
        move_word reply = 0;
        if (other != 0 && f.size() == 7 && !f[6].empty()) {
            board.do_move(other);
            reply = usi_move(board, f[6]);
            board.undo_move();
            if (reply == 0)
                return fail(where, "the reply " + f[6] + " to the other move is not legal");
        }
        kifu_tree tree = line_record(list, side, {answer});
        tree.root().next()->comment = keep_true_sentences(board, {answer}, 1, explanation(board, answer, other, v0, v1, reply),
                                                          table, writer_claim_log());
        // The second move, judged with its reply when the problem was made, is stored as a wrong answer with the
        // text that refutes it, so the verdict on it names that reply and no other.
        if (reply != 0) {
            kifu_position position(tree);
            kifu_node* wrong = tree.root().add_child(kifu_node_data::from_move(other, position), false);
            wrong->make_notation(position, 0);
            wrong->comment = refutation_text(board, other, reply);
        }
        char name[32];
        std::snprintf(name, sizeof name, "%02d%02d.kif", group, ++per_group[group]);
        if (!write_kif(folder / name, tree))
            return false;
    }
    std::printf("ittebattle: %zu problems\n", lines.size());
    return true;
}

// ---- the opening quiz ----

// "josekitsugi.txt": "type folder/CCSSNN<TAB>USI moves<TAB>question<TAB>explanation[<TAB>USI move<TAB>text]..."; the
// question is the comment of the move before the answer (the quiz shows it with that move marked), the explanation
// the answer's, and each further pair another right move, a variation of the answer with its text. The index is
// copied as it is.
bool build_josekitsugi(const std::string& lists, const fs::path& program) {
    mate_table table(1u << 16);
    const fs::path folder = program / "josekitsugi";
    fs::create_directories(folder);
    // A smaller quiz leaves none of the last one's problems behind: the counts and the share checks read every file.
    std::vector<fs::path> stale;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".kif")
            stale.push_back(e.path());
    for (const fs::path& p : stale)
        fs::remove(p);
    std::string index;
    if (!read_whole_file(lists + "/josekitsugi_index.txt", index))
        return fail("josekitsugi_index.txt", "cannot read");
    if (!write_file_atomic((folder / "index.txt").string(), utf8_to_cp932(to_crlf(index))))
        return fail("josekitsugi/index.txt", "cannot write");
    std::vector<std::string> lines;
    if (!read_lines(lists + "/josekitsugi.txt", lines))
        return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "josekitsugi.txt line " + std::to_string(i + 1);
        const std::vector<std::string> f = split(lines[i], '\t');
        if (f.size() < 4 || f.size() % 2 != 0)
            return fail(where, "not name, moves, question, explanation and pairs of another right move and its text");
        shogiban board;
        std::vector<move_word> line;
        std::string bad;
        if (!replay_usi(board, f[1], line, bad))
            return fail(where, bad);
        if (line.size() < 2)
            return fail(where, "no move before the answer");
        piece_list start;
        shogiban initial;
        initial.get_position(start);
        kifu_tree tree = line_record(start, FIRST, line);
        tree.first_name = "先手";
        tree.second_name = "後手";
        tree.root().line_end()->prev()->comment = f[2];
        kifu_node* answer = tree.root().line_end();
        answer->comment =
            keep_true_sentences(initial, line, static_cast<int>(line.size()), f[3], table, writer_claim_log());
        if (!add_variations(tree, answer, line, f, where))
            return false;
        fs::create_directories((folder / f[0]).parent_path());
        if (!write_kif(folder / (f[0] + ".kif"), tree))
            return false;
    }
    std::printf("josekitsugi: %zu problems\n", lines.size());
    return true;
}

// ---- the master dojo ----

// meijindojo_tsume.txt: "key, SFEN before the defender's last move, that move, the mate (USI), first name, second
// name"; the mate is proved again by df-pn and must be a line of checks that mates.
bool build_meijin_tsume(const std::string& lists, const fs::path& program) {
    std::vector<std::string> lines;
    if (!read_lines(lists + "/meijindojo_tsume.txt", lines))
        return false;
    const fs::path folder = program / "meijindojo" / "tsume";
    fs::create_directories(folder);
    mate_table table(1u << 18);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "meijindojo_tsume.txt line " + std::to_string(i + 1);
        const std::vector<std::string> f = split(lines[i], '\t');
        if (f.size() != 6)
            return fail(where, "not key, SFEN, move, mate and names");
        piece_list list;
        int side = FIRST;
        std::string error;
        if (!parse_sfen(f[1], list, side, &error))
            return fail(where, error);
        shogiban board(list, side);
        const move_word first = usi_move(board, f[2]);
        if (first == 0)
            return fail(where, "the defender's move is not legal");
        board.do_move(first);
        const int attacker = board.side();
        std::vector<move_word> line{first};
        std::string bad;
        if (!replay_usi(board, f[3], line, bad))
            return fail(where, bad);
        move_list mate(0);
        for (std::size_t k = 1; k < line.size(); ++k) {
            mate.push_back(line[k]);
            board.undo_move();
        }
        if (const std::string fault = mating_line_fault(board, attacker, mate); !fault.empty())
            return fail(where, "the mate does not hold: " + fault);
        table.clear();
        move_list proof(0);
        if (dfpn(table, 0, 2'000'000, board, position_key::from_board(board), attacker, proof, false) < 0)
            return fail(where, "df-pn does not prove the mate");
        kifu_tree tree = line_record(list, side, line);
        tree.first_name = f[4];
        tree.second_name = f[5];
        const int n = static_cast<int>(mate.size());
        tree.root().next()->comment = std::string(attacker == FIRST ? "先手" : "後手") + "番、" + std::to_string(n) +
                                      "手で詰みがあります。\n王手の連続で玉を追い詰めてください。";
        tree.root().line_end()->comment = "まで" + std::to_string(n) + "手で詰みです。";
        if (!write_kif(folder / (f[0] + ".kif"), tree))
            return false;
    }
    std::printf("meijindojo/tsume: %zu problems\n", lines.size());
    return true;
}

// meijindojo_itte.txt: "term, first name, second name, the game (USI), marks"; a mark "ply,other,V0,V1" (';'
// between marks) puts a problem on the position before move `ply` with our explanation on that move.
bool build_meijin_itte(const std::string& lists, const fs::path& program) {
    std::vector<std::string> lines;
    if (!read_lines(lists + "/meijindojo_itte.txt", lines))
        return false;
    const fs::path folder = program / "meijindojo" / "itte";
    fs::create_directories(folder);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "meijindojo_itte.txt line " + std::to_string(i + 1);
        const std::vector<std::string> f = split(lines[i], '\t');
        int term = 0;
        if (f.size() != 5 || !ParseIntInRange(f[0], 40, 68, term) || !MeijinDojoTermHolder(term))
            return fail(where, "not term, names, game and marks");
        shogiban board;
        std::vector<move_word> line;
        std::string bad;
        if (!replay_usi(board, f[3], line, bad))
            return fail(where, bad);
        piece_list start;
        shogiban initial;
        initial.get_position(start);
        kifu_tree tree = line_record(start, FIRST, line);
        tree.first_name = f[1];
        tree.second_name = f[2];
        std::vector<kifu_node*> nodes{&tree.root()};
        for (kifu_node* n = tree.root().next(); n; n = n->next())
            nodes.push_back(n);
        int number = 0;
        for (const std::string& mark : split(f[4], ';')) {
            const std::vector<std::string> m = split(mark, ',');
            int ply = 0, v0 = kNoValue, v1 = kNoValue;
            if (m.size() != 4 || !ParseIntInRange(m[0], 1, static_cast<int>(line.size()), ply) ||
                (!m[2].empty() && !ParseIntInRange(m[2], -100000, 100000, v0)) ||
                (!m[3].empty() && !ParseIntInRange(m[3], -100000, 100000, v1)))
                return fail(where, "a bad mark " + mark);
            shogiban at;
            for (int k = 0; k < ply - 1; ++k)
                at.do_move(line[k]);
            const move_word other = m[1].empty() ? 0 : usi_move(at, m[1]);
            ++number;
            nodes[ply - 1]->comment = "【第" + std::to_string(number) + "問】" +
                                      (at.side() == FIRST ? "先手" : "後手") + "番です。次の一手を考えてください。";
            nodes[ply]->comment = explanation(at, line[ply - 1], other, v0, v1);
        }
        if (number < 5 || number > 10)
            return fail(where, std::to_string(number) + " problems, 5 to 10 wanted");
        if (!write_kif(folder / (f[0] + ".kif"), tree))
            return false;
    }
    std::printf("meijindojo/itte: %zu games\n", lines.size());
    return true;
}

// ---- lists: the engine's games against itself ----

struct self_game {
    std::vector<move_word> moves;
    std::vector<int> values;  // the search value before each move, first player's view
    bool mated = false;
};

self_game play_game(Searcher& searcher, std::mt19937& rng, int max_plies, int budget) {
    self_game g;
    shogiban board;
    searcher.new_game();
    const int opening = 2 + static_cast<int>(rng() % 6);
    for (int ply = 0; ply < max_plies; ++ply) {
        move_list legal;
        if (generate_legal_moves(board, legal) == 0) {
            g.mated = true;
            break;
        }
        move_word m = 0;
        int value = 0;
        if (ply < opening) {
            int pick = static_cast<int>(rng() % legal.size());
            for (const auto* p = legal.first(); p != legal.sentinel(); p = p->next)
                if (pick-- == 0)
                    m = move_body(p->move);
        } else {
            move_list pv(0);
            searcher.new_search();
            value = searcher.search(board, budget, pv);
            if (pv.empty())
                break;
            m = move_body(pv.first()->move);
            if (!is_fully_legal(board, m))
                break;
        }
        g.values.push_back(value);
        g.moves.push_back(m);
        board.do_move(m);
    }
    return g;
}

std::string usi_line(const std::vector<move_word>& moves, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i)
        s += (s.empty() ? "" : " ") + move_to_usi(moves[i]);
    return s;
}

const char* const kChallengers[] = {"佐伯隆之", "三宅大輔", "岡部雄一", "久保田亮", "長谷部誠", "西村和也",
                                    "藤代正人", "吉岡拓海", "宮本悠", "片山遼平", "杉浦直樹"};

struct scored_mark {
    int score, ply, v0, v1;
    move_word other;
};

// The positions of one side (parity 0 the first player) of a game that score_tsugi_position rates well, best
// first: the game's move is the answer and the best other move the tempting one.
std::vector<scored_mark> marks_of(Searcher& searcher, const self_game& g, int parity) {
    tsugi_settings settings;
    settings.mlogp = 400;
    std::vector<scored_mark> found;
    shogiban board;
    for (int ply = 0; ply < static_cast<int>(g.moves.size()); ++ply) {
        if (ply >= 16 && ply % 2 == parity && g.values[ply] != 0) {
            int best = INT_MAX;
            tsugi_scores s;
            const int score = score_tsugi_position(searcher, best, board, settings, g.values[ply], g.moves[ply], &s);
            if (score > 50) {
                int v1 = 0;
                const move_word other = best_other(searcher, board, g.moves[ply], v1);
                found.push_back({score, ply + 1, s.v0, v1, other});
            }
        }
        board.do_move(g.moves[ply]);
    }
    std::sort(found.begin(), found.end(), [](const scored_mark& a, const scored_mark& b) { return a.score > b.score; });
    return found;
}

void write_meijin_line(std::ostream& itte, int term, const char* holder, const std::string& challenger,
                       bool holder_first, const std::vector<move_word>& moves, std::vector<scored_mark> found) {
    std::sort(found.begin(), found.end(), [](const scored_mark& a, const scored_mark& b) { return a.ply < b.ply; });
    itte << term << '\t' << (holder_first ? holder : challenger) << '\t' << (holder_first ? challenger : holder)
         << '\t' << usi_line(moves, 0, moves.size()) << '\t';
    for (std::size_t k = 0; k < found.size(); ++k)
        itte << (k ? ";" : "") << found[k].ply << ',' << (found[k].other ? move_to_usi(found[k].other) : "") << ','
             << mark_cell(found[k].v0) << ',' << mark_cell(found[k].v1);
    itte << '\n';
    itte.flush();
}

// One term's game: the engine against itself until a game gives the holder's side 5 to 10 positions that
// score_tsugi_position rates well; those become the marked problems. False when 20 games gave none.
bool meijin_game_line(Searcher& searcher, std::mt19937& rng, int term, std::ostream& itte) {
    const char* holder = MeijinDojoTermHolder(term);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const self_game g = play_game(searcher, rng, 160, 400);
        if (g.moves.size() < 60)
            continue;
        const int holder_parity = static_cast<int>(rng() % 2);
        std::vector<scored_mark> found = marks_of(searcher, g, holder_parity);
        if (found.size() < 5)
            continue;
        found.resize(std::min<std::size_t>(found.size(), 5 + rng() % 6));
        const std::string challenger = kChallengers[rng() % std::size(kChallengers)];
        write_meijin_line(itte, term, holder, challenger, holder_parity == 0, g.moves, found);
        std::fprintf(stderr, "term %d: %zu problems\n", term, found.size());
        return true;
    }
    std::fprintf(stderr, "term %d: no game gave five problems\n", term);
    return false;
}

} // namespace

int make_tsugi_list(const std::string& out_path, const std::vector<std::string>& group_files) {
    Searcher searcher(1u << 18);
    std::ofstream out(out_path, std::ios::binary);
    out << "# group\tSFEN\tanswer\tbest other move\tV0\tV1 (gen-tsugi, turned so the first player moves)\n";
    int count = 0;
    for (std::size_t g = 0; g < group_files.size(); ++g) {
        std::vector<std::string> lines;
        if (!read_lines(group_files[g], lines))
            return 1;
        for (const std::string& line : lines) {
            const std::vector<std::string> f = split(line, '\t');
            if (f.size() != 5)
                continue;
            std::string sfen = f[0], answer = f[1];
            if (words(sfen).size() >= 2 && words(sfen)[1] == "w") {
                sfen = turned_sfen(sfen);
                answer = turned_usi(answer);
            }
            piece_list list;
            int side = FIRST;
            if (!parse_sfen(sfen, list, side))
                return 1;
            shogiban board(list, side);
            const move_word m = usi_move(board, answer);
            if (m == 0) {
                std::fprintf(stderr, "make-mode-data: %s: %s is not legal\n", sfen.c_str(), answer.c_str());
                return 1;
            }
            int v1 = 0;
            const move_word other = best_other(searcher, board, m, v1);
            out << g << '\t' << sfen << '\t' << answer << '\t' << (other ? move_to_usi(other) : "") << '\t' << f[3]
                << '\t' << f[4] << '\n';
            ++count;
        }
    }
    std::fprintf(stderr, "%d problems\n", count);
    return out ? 0 : 1;
}

int make_joseki_list(const std::string& candidates, int budget, int margin) {
    std::vector<std::string> lines;
    if (!read_lines(candidates, lines))
        return 1;
    Searcher searcher(1u << 20);
    int kept = 0;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = split(line, '\t');
        shogiban board;
        std::vector<move_word> moves;
        std::string bad;
        if (f.size() != 3 || !replay_usi(board, f[1], moves, bad) || moves.empty()) {
            std::fprintf(stderr, "make-mode-data: not name, legal moves and explanation: %s\n", line.c_str());
            return 1;
        }
        board.undo_move();
        const move_word answer = move_body(moves.back());
        // The answer must be the engine's own choice, and clearly better than every other move.
        int v0 = 0, v1 = 0;
        const move_word best = best_without(searcher, board, move_list(), budget, v0);
        if (best != answer) {
            std::fprintf(stderr, "%s\tnot the engine's move (%s)\n", f[0].c_str(),
                         best == 0 ? "none" : move_to_usi(best).c_str());
            continue;
        }
        const move_word second = best_other(searcher, board, answer, v1, budget);
        if (v0 - v1 < margin) {
            std::fprintf(stderr, "%s\tmargin %d\n", f[0].c_str(), v0 - v1);
            continue;
        }
        std::fprintf(stderr, "%s\tkept, %d over %s\n", f[0].c_str(), v0 - v1,
                     second == 0 ? "none" : move_to_usi(second).c_str());
        std::printf("%s\n", line.c_str());
        ++kept;
    }
    std::fprintf(stderr, "%d of %zu kept\n", kept, lines.size());
    return 0;
}

// The moves that start a fight at once: every capture, and every pawn push that meets an enemy pawn head on
// (the other side will mostly have one clear reply); the taught move left out.
std::vector<move_word> contact_moves(shogiban& board, move_word taught) {
    move_list legal;
    generate_legal_moves(board, legal);
    const int theirs = board.side() == FIRST ? 2 : 1;
    const int ahead = board.side() == FIRST ? -17 : 17;
    std::vector<move_word> found;
    for (const list_node& n : legal) {
        const move_word m = move_body(n.move);
        if (is_drop(m) || m == taught)
            continue;
        const int to = move_to(m), front = to + ahead;
        const bool capture = board.occupant(to) == theirs;
        const bool push = board.kind_at(move_from(m)) == PAWN && is_playing_square(front) &&
                          board.occupant(front) == theirs && board.kind_at(front) == PAWN;
        if ((capture || push) && std::find(found.begin(), found.end(), m) == found.end())
            found.push_back(m);
    }
    // A move that may promote is asked once, promoted.
    std::vector<move_word> once;
    for (move_word m : found) {
        const bool promoted_too = std::any_of(found.begin(), found.end(), [m](move_word o) {
            return o != m && move_from(o) == move_from(m) && move_to(o) == move_to(m) && move_promotes(o);
        });
        if (!promoted_too)
            once.push_back(m);
    }
    return once;
}

int make_joseki_deviations(const std::string& candidates, int budget, int margin, int alternatives) {
    std::vector<std::string> lines;
    if (!read_lines(candidates, lines))
        return 1;
    Searcher searcher(1u << 20);
    int kept = 0, tried = 0;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = split(line, '\t');
        shogiban board;
        std::vector<move_word> moves;
        std::string bad;
        if (f.size() != 4 || !replay_usi(board, f[1], moves, bad)) {
            std::fprintf(stderr, "make-mode-data: not name, legal moves, context and the line's next move: %s\n",
                         line.c_str());
            return 1;
        }
        const move_word taught = f[3].empty() ? 0 : usi_move(board, f[3]);
        // The plausible other moves: the engine's choices in turn, each forbidden once found, the taught move
        // forbidden from the start.
        move_list forbidden;
        if (taught != 0)
            forbidden.push_back(taught);
        std::vector<move_word> others = contact_moves(board, taught);
        for (int k = 0; k < alternatives; ++k) {
            int ignored = 0;
            const move_word m = best_without(searcher, board, forbidden, kOtherBudget, ignored);
            if (m == 0 || find_usi_move(board, move_to_usi(m)) == 0)
                break;
            if (std::find(others.begin(), others.end(), m) == others.end())
                others.push_back(m);
            forbidden.push_back(m);
        }
        for (move_word other : others) {
            ++tried;
            board.do_move(other);
            // The question: the position after the other move; its answer the engine's clear best reply.
            int v0 = 0, v1 = 0;
            const move_word answer = best_without(searcher, board, move_list(), budget, v0);
            move_word second = 0;
            if (answer != 0 && find_usi_move(board, move_to_usi(answer)) != 0)
                second = best_other(searcher, board, answer, v1, budget);
            const std::string name = f[0] + "-" + move_to_usi(other);
            if (answer == 0 || v0 - v1 < margin) {
                std::fprintf(stderr, "%s\tlead %d\n", name.c_str(), answer == 0 ? -1 : v0 - v1);
                board.undo_move();
                continue;
            }
            std::fprintf(stderr, "%s\tkept, %d\n", name.c_str(), v0 - v1);
            const std::string reply = explanation(board, answer, second, v0, v1);
            board.undo_move();
            std::string text = f[2] + move_to_ki2_text(other, board, 0) + "と指した局面です。" + reply;
            text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());  // one list line a problem
            std::printf("%s\t%s %s %s\t%s\n", name.c_str(), f[1].c_str(), move_to_usi(other).c_str(),
                        move_to_usi(answer).c_str(), text.c_str());
            ++kept;
        }
    }
    std::fprintf(stderr, "%d of %d other moves kept\n", kept, tried);
    return 0;
}

int make_meijin_lists(unsigned seed, const std::string& lists_folder) {
    std::mt19937 rng(seed);
    Searcher searcher(1u << 18);
    mate_table table(1u << 18);
    std::ofstream tsume(lists_folder + "/meijindojo_tsume.txt", std::ios::binary);
    tsume << "# key\tSFEN before the defender's move\tthat move\tthe mate\tfirst\tsecond\n";
    // The mate half: per game the earliest proved mate of 3..13 plies from the end, and a shorter one later.
    int made = 0, games = 0;
    std::vector<std::string> rows;
    while (made < 108 && games < 2000) {
        ++games;
        const self_game g = play_game(searcher, rng, 256, 300);
        if (!g.mated || g.moves.size() < 30)
            continue;
        const int winner_parity = static_cast<int>(g.moves.size() - 1) % 2;  // plies the winner moved at
        int taken = 0, last_cut = -100;
        for (int ply = std::max(winner_parity + 2, static_cast<int>(g.moves.size()) - 26);
             ply < static_cast<int>(g.moves.size()) && taken < 2 && made < 108; ++ply) {
            if (ply % 2 != winner_parity || ply - last_cut < 6)
                continue;
            shogiban board;
            for (int k = 0; k < ply; ++k)
                board.do_move(g.moves[k]);
            table.clear();
            move_list line(0);
            const int plies = solve_mate(table, 0, board, board.side(), line, 200'000);
            if (plies < 3 || plies > 13 || !mating_line_fault(board, board.side(), line).empty())
                continue;
            std::vector<move_word> mate;
            for (const list_node& n : line)
                mate.push_back(n.move);
            board.undo_move();
            const int holder = made / 18;
            char key[32];
            std::snprintf(key, sizeof key, "%s%02d", kMeijinDojoHolders[holder].key, made % 18 + 1);
            const bool holder_first = board.side() != FIRST;  // the holder is the attacker
            const std::string challenger = kChallengers[rng() % std::size(kChallengers)];
            tsume << key << '\t' << to_sfen(board) << '\t' << move_to_usi(g.moves[ply - 1]) << '\t'
                  << usi_line(mate, 0, mate.size()) << '\t'
                  << (holder_first ? kMeijinDojoHolders[holder].name : challenger) << '\t'
                  << (holder_first ? challenger : kMeijinDojoHolders[holder].name) << '\n';
            tsume.flush();
            ++made;
            ++taken;
            last_cut = ply;
        }
        std::fprintf(stderr, "\rgames %d, mates %d", games, made);
    }
    std::fprintf(stderr, "\n");

    // The next-move half: one game a term with a holder.
    std::ofstream itte(lists_folder + "/meijindojo_itte.txt", std::ios::binary);
    itte << "# term\tfirst\tsecond\tthe game\tmarks ply,other,V0,V1\n";
    bool games_ok = true;
    for (int term = 40; term <= 68; ++term)
        if (MeijinDojoTermHolder(term))
            games_ok = meijin_game_line(searcher, rng, term, itte) && games_ok;
    return tsume && itte && games_ok && made == 108 ? 0 : 1;
}

int make_meijin_game(unsigned seed, int term, const std::string& out_path) {
    if (!MeijinDojoTermHolder(term))
        return 2;
    std::mt19937 rng(seed);
    Searcher searcher(1u << 18);
    std::ofstream out(out_path, std::ios::binary | std::ios::app);
    return meijin_game_line(searcher, rng, term, out) && out ? 0 : 1;
}

// The marks of one side (parity 0 the first player) of a finished game: positions out of check from move 17 on
// where the engine at the marks' budget picks the game's move, it is not a recapture, and the best other move
// trails it by 100 or more while the game is not yet decided; the widest gaps first, apart by 4 plies.
std::vector<scored_mark> game_marks(Searcher& searcher, const std::vector<move_word>& moves, int parity) {
    std::vector<scored_mark> found;
    shogiban board;
    for (int ply = 0; ply < static_cast<int>(moves.size()); ++ply) {
        const bool recapture = ply > 0 && move_to(moves[ply]) == move_to(moves[ply - 1]);
        if (ply >= 16 && ply % 2 == parity && !board.in_check() && !recapture) {
            int v0 = 0, v1 = 0;
            if (best_without(searcher, board, move_list(0), kOtherBudget, v0) == moves[ply] && v0 >= -500 &&
                v0 <= 2500) {
                const move_word other = best_other(searcher, board, moves[ply], v1);
                if (other && v0 - v1 >= 100)
                    found.push_back({v0 - v1, ply + 1, v0, v1, other});
            }
        }
        board.do_move(moves[ply]);
    }
    std::sort(found.begin(), found.end(), [](const scored_mark& a, const scored_mark& b) { return a.score > b.score; });
    std::vector<scored_mark> apart;
    for (const scored_mark& m : found)
        if (std::all_of(apart.begin(), apart.end(), [&](const scored_mark& k) { return std::abs(k.ply - m.ply) >= 4; }))
            apart.push_back(m);
    return apart;
}

int make_meijin_from_games(const std::string& games_path, const std::string& out_path) {
    std::vector<std::string> lines;
    if (!read_lines(games_path, lines))
        return 1;
    Searcher searcher(1u << 18);
    std::ofstream out(out_path, std::ios::binary);
    out << "# term\tfirst\tsecond\tthe game\tmarks ply,other,V0,V1\n";
    std::size_t next = 0;
    int made = 0, wanted = 0;
    for (int term = 40; term <= 68; ++term) {
        const char* holder = MeijinDojoTermHolder(term);
        if (!holder)
            continue;
        ++wanted;
        for (; next < lines.size(); ++next) {
            const std::vector<std::string> f = split(lines[next], '\t');
            shogiban board;
            std::vector<move_word> moves;
            std::string bad;
            if (f.size() != 3 || !replay_usi(board, f[2], moves, bad)) {
                std::fprintf(stderr, "make-mode-data: %s line %zu: not key, engines and a game\n", games_path.c_str(),
                             next + 1);
                return 1;
            }
            std::vector<scored_mark> found[2] = {game_marks(searcher, moves, 0), game_marks(searcher, moves, 1)};
            const int parity = found[1].size() > found[0].size() ? 1 : 0;
            if (found[parity].size() < 5)
                continue;
            found[parity].resize(std::min<std::size_t>(found[parity].size(), 10));
            const std::string challenger = kChallengers[(term * 7 + next) % std::size(kChallengers)];
            out << "# term " << term << ": " << f[1] << "; pool game " << f[0] << "; no random plies\n";
            write_meijin_line(out, term, holder, challenger, parity == 0, moves, found[parity]);
            std::fprintf(stderr, "term %d: %s, %zu problems\n", term, f[0].c_str(), found[parity].size());
            ++made;
            ++next;
            break;
        }
    }
    return out && made == wanted ? 0 : 1;
}

int make_meijin_marks(const std::string& list_path, int term, int from_ply) {
    std::string bytes;
    if (!read_whole_file(list_path, bytes))
        return fail(list_path, "cannot read") ? 0 : 1;
    std::vector<std::string> all = split(bytes, '\n');
    if (!all.empty() && all.back().empty())
        all.pop_back();
    bool found = false;
    for (std::string& line : all) {
        std::vector<std::string> f = split(line, '\t');
        if (line.empty() || line[0] == '#' || f.size() != 5 || f[0] != std::to_string(term))
            continue;
        shogiban board;
        std::vector<move_word> moves;
        std::string bad;
        if (!replay_usi(board, f[3], moves, bad))
            return fail(list_path, bad) ? 0 : 1;
        // The marks' side stays the holder's: the side of the marks already there.
        std::vector<scored_mark> kept;
        int parity = -1;
        for (const std::string& mark : split(f[4], ';')) {
            const std::vector<std::string> m = split(mark, ',');
            int ply = 0;
            if (m.size() != 4 || !ParseIntInRange(m[0], 1, 100000, ply))
                return fail(list_path, "a bad mark " + mark) ? 0 : 1;
            parity = (ply - 1) % 2;
            if (ply < from_ply) {
                shogiban at;
                for (int k = 0; k < ply - 1; ++k)
                    at.do_move(moves[k]);
                kept.push_back({0, ply, mark_value(m[2]), mark_value(m[3]), m[1].empty() ? 0 : usi_move(at, m[1])});
            }
        }
        if (parity < 0)
            return fail(list_path, "term " + f[0] + " has no marks") ? 0 : 1;
        Searcher searcher(1u << 18);
        for (const scored_mark& m : game_marks(searcher, moves, parity))
            if (m.ply >= from_ply && kept.size() < 10 &&
                std::all_of(kept.begin(), kept.end(), [&](const scored_mark& k) { return std::abs(k.ply - m.ply) >= 4; }))
                kept.push_back(m);
        if (kept.size() < 5)
            return fail(list_path, "term " + f[0] + ": " + std::to_string(kept.size()) + " marks, 5 wanted") ? 0 : 1;
        std::ostringstream out;
        const char* holder = MeijinDojoTermHolder(term);
        const bool holder_first = parity == 0;
        write_meijin_line(out, term, holder, holder_first ? f[2] : f[1], holder_first, moves, kept);
        line = out.str();
        line.pop_back();
        found = true;
        std::fprintf(stderr, "term %d: %zu marks\n", term, kept.size());
    }
    if (!found)
        return fail(list_path, "no term " + std::to_string(term)) ? 0 : 1;
    std::string text;
    for (const std::string& line : all) {
        text += line;
        text += '\n';
    }
    return write_file_atomic(list_path, text) ? 0 : fail(list_path, "cannot write") ? 0 : 1;
}

// The engine's best reply to `move` on the board (searched afresh to the budget); 0 when there is none.
move_word best_reply(Searcher& searcher, shogiban& board, move_word move, int budget = kOtherBudget) {
    board.do_move(move);
    int ignored = 0;
    move_word reply = best_without(searcher, board, move_list(), budget, ignored);
    if (reply != 0 && find_usi_move(board, move_to_usi(reply)) == 0)
        reply = 0;
    board.undo_move();
    return reply;
}

int make_tsugi_replies(const std::string& list_path) {
    std::vector<std::string> lines;
    if (!read_lines(list_path, lines))
        return 1;
    Searcher searcher(1u << 18);
    std::printf("# group\tSFEN\tanswer\tbest other move\tV0\tV1\tthe best reply to the other move (gen-tsugi, turned so "
                "the first player moves)\n");
    for (const std::string& line : lines) {
        std::vector<std::string> f = split(line, '\t');
        piece_list list;
        int side = FIRST;
        if (f.size() < 6 || !parse_sfen(f[1], list, side))
            return fail(list_path, "not a problem line: " + line) ? 0 : 1;
        shogiban board(list, side);
        const move_word other = f[3].empty() ? 0 : usi_move(board, f[3]);
        const move_word reply = other ? best_reply(searcher, board, other) : 0;
        f.resize(6);
        std::string out;
        for (const std::string& cell : f)
            out += cell + "\t";
        std::printf("%s%s\n", out.c_str(), reply ? move_to_usi(reply).c_str() : "");
        std::fflush(stdout);
    }
    return 0;
}

int make_joseki_explanations(const std::string& list_path, int budget) {
    std::vector<std::string> lines;
    if (!read_lines(list_path, lines))
        return 1;
    Searcher searcher(1u << 20);
    for (const std::string& line : lines) {
        const std::vector<std::string> f = split(line, '\t');
        shogiban board;
        std::vector<move_word> moves;
        std::string bad;
        if (f.size() != 3 || !replay_usi(board, f[1], moves, bad) || moves.empty())
            return fail(list_path, "not name, legal moves and explanation: " + line) ? 0 : 1;
        board.undo_move();
        const move_word answer = move_body(moves.back());
        // What stands before the answer (the question's context) stays, and so does a lesson's own comment on its
        // move, which then goes before the answer: a second run finds it in the context.
        const std::string& old = f[2];
        std::size_t at = old.find("正解は");
        if (at == std::string::npos)
            at = old.find("正解の");
        std::string context = at == std::string::npos ? std::string() : old.substr(0, at);
        if (at != std::string::npos && old.find("指した後の形勢", at) == std::string::npos) {
            const std::size_t body = old.find("です。", at);
            if (body != std::string::npos)
                context += old.substr(body + std::string("です。").size());
        }
        board.do_move(answer);
        int v0 = 0, v1 = 0;
        {
            int ignored = 0;
            best_without(searcher, board, move_list(), budget, ignored);
            v0 = -ignored;
        }
        board.undo_move();
        const move_word other = best_other(searcher, board, answer, v1, budget);
        const move_word reply = other ? best_reply(searcher, board, other, budget) : 0;
        std::string text = context + explanation(board, answer, other, v0, v1, reply);
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        std::printf("%s\t%s\t%s\n", f[0].c_str(), f[1].c_str(), text.c_str());
        std::fflush(stdout);
    }
    return 0;
}

bool build_next_move_data(const std::string& lists, const std::string& program) {
    const fs::path root(program);
    if (!build_ittebattle(lists, root) || !build_josekitsugi(lists, root))
        return false;
    // The master dojo's lists come from long engine runs; a tree without them builds the other modes.
    if (fs::exists(lists + "/meijindojo_tsume.txt") &&
        (!build_meijin_tsume(lists, root) || !build_meijin_itte(lists, root)))
        return false;
    return true;
}
