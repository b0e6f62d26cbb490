// kifu: reads a game record of any of the three formats (by its extension, else by finding the format) and
// prints it again as CSA or KIF, or prints its start position and main line in a plain form.
//
//   kifu FILE [--to csa|kif]     the record in that format (KIF when no --to is given)
//   kifu FILE --moves            the start position (CSA board lines) and one main-line move a line
//   kifu --positions FILE...     every move of every line of each record: the file, "main" or "var", the
//                                SFEN before the move, the move in USI, its mark (○ ◇ × or -) and the SFEN
//                                after it; status 1 when a record does not read or a move is not legal
//   kifu --names                 names moves as the program's texts write them: each input line "SFEN<TAB>USI
//                                USI ...", each output line the moves' names ("▲７六歩<TAB>△同歩" ...: 同 for
//                                a recapture, the words that tell like pieces apart); status 1 at a line whose
//                                position or a move does not read, named on standard error
// A FILE ending in ".dat" is a scrambled KIF record of the viewers' data, read as the board reads it.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "core/usi_move.h"
#include "records/csa_filter.h"
#include "records/kifu_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records/record_line_board.h"
#include "platform/scramble.h"
#include "platform/user_file.h"
#include "records/record_loading.h"

namespace {

int usage() {
    std::cerr << "usage: kifu FILE [--to csa|kif | --moves] | kifu --positions FILE... | kifu --names\n";
    return 2;
}

// The start position and the main line: one "ply CSA-move notation time" line per move, then the result, numbered
// as the record numbers them.
std::string plain_form(const kifu_tree& tree) {
    std::string text;
    write_csa_board(text, tree.start());
    int ply = tree.start_ply;  // a record from the middle of a game numbers its moves on
    for (const kifu_node* n = tree.root().next(); n; n = n->next()) {
        ++ply;
        if (n->kind == node_move)
            text += std::to_string(ply) + " " + move_to_csa(n->engine_move(), n->move.to.owner()) + " " + n->notation +
                    " " + std::to_string(n->time) + "\n";
        else if (n->kind == node_result)
            text += std::to_string(ply) + " " + n->result_text() + "\n";
    }
    return text;
}

// Lists every move below node, the line's board standing on node's position: per child "tag, SFEN before, move,
// mark, SFEN after", a variation's own line right after its first move, then the main line goes on below the
// first child. A child reached by a jump from another line (its way back to the root runs elsewhere) is listed
// in that line only. Lines and variations are walked with a stack of their own, not a call per move or per
// nested variation, so a record of any length or depth lists. False when a move breaks the engine's rules; the
// line comes back to node either way.
bool list_positions(const kifu_node* node, record_line_board& line, std::string& text) {
    static const char* const marks[] = {"○", "◇", "×", "-", "-"};
    struct frame {
        const kifu_node* node;    // where the line's board stands
        std::size_t next_child;   // the next child of node to list
        std::size_t start;        // the line's length to go back to when this line is done
        const char* tag;          // "main" or "var": the tag of node's first child
        std::string before;       // the SFEN of node's position
    };
    const std::size_t base = line.ply();
    std::vector<frame> stack;
    stack.push_back({node, 0, base, "main", to_sfen(line.board())});
    while (!stack.empty()) {
        frame& f = stack.back();
        const std::vector<kifu_node*>& children = f.node->children();
        if (f.next_child < children.size()) {
            const std::size_t i = f.next_child++;
            kifu_node* child = children[i];
            if (child->kind != node_move || child->prev() != f.node) continue;
            const move_word m = child->engine_move();
            if (!is_fully_legal(line.board(), m)) {
                std::cerr << "kifu: not a legal move: " << child->notation << "\n";
                line.pop_to(base);
                return false;
            }
            child->parse_markup();
            line.push(m);
            text += std::string(i == 0 ? f.tag : "var") + "\t" + f.before + "\t" + move_to_usi(m) + "\t" +
                    marks[child->markup_kind] + "\t" + to_sfen(line.board()) + "\n";
            if (i == 0) {
                line.pop();
                continue;
            }
            // The variation's own line, from the position after its first move; done, it takes that move back.
            const std::size_t start = line.ply() - 1;
            stack.push_back({child, 0, start, "var", to_sfen(line.board())});
            continue;
        }
        const kifu_node* first = children.empty() ? nullptr : children.front();
        if (first && first->kind == node_move && first->prev() == f.node) {
            line.push(first->engine_move());
            f.node = first;
            f.next_child = 0;
            f.before = to_sfen(line.board());
            continue;
        }
        line.pop_to(f.start);
        stack.pop_back();
    }
    return true;
}

// Reads a record by its name: a scrambled viewer record (".dat") or any of the three formats.
bool read_any(const std::string& path, kifu_tree& tree, kifu_node*& shown) {
    std::string error;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) {
        std::string raw, bytes;
        kaki_kifu_filter filter;
        if (const user_file_problem problem = read_user_file(path, raw); problem != user_file_problem::none) {
            std::cerr << "kifu: " << path << ": " << user_file_problem_text(problem) << "\n";
            return false;
        }
        if (!UnscrambleBytes(raw, bytes)) {
            std::cerr << "kifu: " << path << ": not a scrambled record\n";
            return false;
        }
        if (!filter.read(decode_record_bytes(bytes), tree, shown)) {
            std::cerr << "kifu: " << path << ": not a readable scrambled record (" << filter.error() << ")\n";
            return false;
        }
    } else if (read_record_file(path, tree, shown, error) == kifu_format::none) {
        std::cerr << "kifu: " << path << ": not a readable record (" << error << ")\n";
        return false;
    }
    return true;
}

// Every script that writes a move into a text names it here, through the records' own notation, so that a
// text says 右 or 引 wherever two pieces of the kind reach the square. Lines are answered as they come, so a
// script may keep one process open.
int name_moves() {
    int status = 0;
    for (std::string line; std::getline(std::cin, line);) {
        const std::size_t tab = line.find('\t');
        piece_list list;
        int side = FIRST;
        std::string names;
        bool named = tab != std::string::npos && parse_position_sfen(line.substr(0, tab), list, side);
        if (named) {
            shogiban board(list, side);
            std::istringstream moves(line.substr(tab + 1));
            move_word previous = 0;
            for (std::string usi; named && moves >> usi;) {
                const move_word m = legal_usi_move(board, usi);
                if (m == 0) {
                    named = false;
                    break;
                }
                names += (names.empty() ? "" : "\t") + move_to_sentence_text(m, board, previous);
                board.do_move(m);
                previous = m;
            }
        }
        if (!named) {
            std::cerr << "kifu: --names: not named: " << line << "\n";
            status = 1;
        }
        std::cout << names << std::endl;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (argc == 2 && std::strcmp(argv[1], "--names") == 0) return name_moves();
    std::vector<std::string> paths;
    std::string to = "kif";
    bool moves = false, positions = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--moves") == 0)
            moves = true;
        else if (std::strcmp(argv[i], "--positions") == 0)
            positions = true;
        else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc)
            to = argv[++i];
        else if (argv[i][0] == '-')
            return usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.empty() || (paths.size() > 1 && !positions) || (to != "csa" && to != "kif")) return usage();

    if (positions) {
        // Every record is read and listed; one that does not read, or holds an illegal move, fails the run.
        int status = 0;
        for (const std::string& path : paths) {
            kifu_tree tree;
            kifu_node* shown = nullptr;
            std::string text;
            shogiban board;
            bool listed = read_any(path, tree, shown);
            if (listed) {
                const kifu_position start(tree);
                if (set_up_engine_board(board, start.pieces(), start.side())) {
                    record_line_board line(board);
                    listed = list_positions(&tree.root(), line, text);
                } else {
                    listed = false;
                }
            }
            if (!listed) {
                std::cerr << "kifu: " << path << ": not listed\n";
                status = 1;
                continue;
            }
            std::string prefixed;
            for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
                end = text.find('\n', at);
                prefixed += path + "\t" + text.substr(at, end - at + 1);
            }
            std::fwrite(prefixed.data(), 1, prefixed.size(), stdout);
        }
        return status;
    }
    kifu_tree tree;
    kifu_node* shown = nullptr;
    if (!read_any(paths.front(), tree, shown)) return 1;
    std::string text;
    if (moves) {
        text = plain_form(tree);
    } else if (to == "csa") {
        csa_filter().write(text, tree, shown);
    } else {
        kaki_kifu_filter().write(text, tree, shown);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
