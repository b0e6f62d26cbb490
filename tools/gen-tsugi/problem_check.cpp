#include "tools/gen-tsugi/problem_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/movegen.h"
#include "platform/string_utils.h"
#include "records/kifu_tree.h"
#include "records/record_loading.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"

namespace {

struct folder_kind {
    const char* name;
    const char* pattern;  // file names: 'd' one digit, 'D' one or more digits, other characters as they are
    std::size_t count;
    bool mate;
};

constexpr folder_kind kinds[] = {
    {"tsumebattle", "D-D.kif", 216, true},
    {"tsumedojo", "dddd.csa", 1000, true},
    // The next-move battle ships the problems both outside engines confirm (242; its table takes up to 320).
    {"ittebattle", "dddd.kif", 242, false},
};

bool name_matches(const std::string& name, const char* pattern) {
    std::size_t i = 0;
    for (const char* p = pattern; *p; ++p) {
        const auto digit = [&] { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
        if (*p == 'd' || *p == 'D') {
            if (!digit()) return false;
            ++i;
            if (*p == 'D')
                while (digit()) ++i;
        } else if (i >= name.size() || name[i++] != *p) {
            return false;
        }
    }
    return i == name.size();
}

constexpr long long MATE_NODES = 5'000'000;

// What is wrong with one problem file, empty when nothing is.
std::string problem_fault(const std::string& path, const folder_kind& kind, mate_table& table) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    std::string error;
    if (read_record_file(path, tree, shown, error) == kifu_format::none) return "unreadable: " + error;
    shogiban board;
    if (!tree.set_up_board(board)) return "the position cannot be set up";
    if (board.side() != FIRST) return "the second player is to move";
    const int other_king = board.king_square(SECOND);
    if (other_king != 0 && board.count_attackers(other_king, FIRST) > 0)
        return "the side not to move is in check";
    move_list line;
    shogiban replay(board);
    for (const kifu_node* n = tree.root().next(); n && n->kind == node_move; n = n->next()) {
        const move_word m = n->engine_move();
        if (m == 0 || !is_fully_legal(replay, m)) return "move " + std::to_string(line.size() + 1) + " is illegal";
        line.push_back(m);
        replay.do_move(m);
    }
    if (line.empty()) return "no answer";
    if (!kind.mate) return board.in_check() ? "the position is in check" : "";

    const std::string fault = mating_line_fault(board, FIRST, line);
    if (!fault.empty()) return "the main line does not mate: " + fault;
    table.clear();
    move_list shortest;
    const int length = solve_mate(table, 0, board, FIRST, shortest, MATE_NODES);
    if (length <= 0) return "the shortest mate was not found";
    if (length != static_cast<int>(line.size()))
        return "a mate in " + std::to_string(length) + " with a line of " + std::to_string(line.size());
    if (std::string(kind.name) == "tsumedojo") {
        std::ifstream in(path);
        std::string first;
        std::getline(in, first);
        if (!first.empty() && first.back() == '\r') first.pop_back();
        const std::string prefix = "'difficulty ";
        int difficulty = 0;
        if (first.rfind(prefix, 0) != 0 || !ParseIntInRange<int>(first.substr(prefix.size()), 0, 10000, difficulty))
            return "the first line is not \"'difficulty N\"";
        if (difficulty - 4 != length)
            return "difficulty " + std::to_string(difficulty) + " for a mate in " + std::to_string(length);
    }
    return "";
}

}  // namespace

bool check_problem_folder(const std::string& folder, std::ostream& out) {
    namespace fs = std::filesystem;
    fs::path path = fs::path(folder).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    const folder_kind* kind = nullptr;
    for (const folder_kind& k : kinds)
        if (path.filename() == k.name) kind = &k;
    if (!kind) {
        out << folder << ": not a problem folder (tsumebattle, tsumedojo or ittebattle)\n";
        return false;
    }
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && name_matches(e.path().filename().string(), kind->pattern))
            files.push_back(e.path().string());
    if (ec) {
        out << folder << ": " << ec.message() << "\n";
        return false;
    }
    std::sort(files.begin(), files.end());
    mate_table table(1u << 20);
    int faults = 0;
    for (const std::string& f : files) {
        const std::string fault = problem_fault(f, *kind, table);
        if (!fault.empty()) {
            out << f << ": " << fault << "\n";
            ++faults;
        }
    }
    if (files.size() != kind->count) {
        out << folder << ": " << files.size() << " problems, " << kind->count << " expected\n";
        ++faults;
    }
    out << files.size() << " problems, " << faults << (faults == 1 ? " fault\n" : " faults\n");
    return faults == 0;
}
