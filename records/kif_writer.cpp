#include <cstdio>
#include <map>

#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kif_eval_line.h"
#include "records/kif_header.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/notation.h"

namespace {

constexpr const char* move_names[16] = {"・", "玉", "飛", "龍", "角", "馬", "・", "金",
                                        "銀", "成銀", "桂", "成桂", "香", "成香", "歩", "と"};
constexpr const char* diagram_names[16] = {"・", "玉", "飛", "龍", "角", "馬", "・", "金",
                                           "銀", "全", "桂", "圭", "香", "杏", "歩", "と"};
constexpr const char* numerals[11] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

bool is_handicap(int code) { return code >= 1 && code <= 9; }

std::string format(const char* pattern, int a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}

// The hands text of one side: "飛一　角一", "歩十八", "なし".
std::string hands_text(const int (&counts)[16]) {
    std::string text;
    for (int kind : {2, 4, 7, 8, 10, 12, 14}) {
        int n = counts[kind];
        if (n <= 0) continue;
        if (!text.empty()) text += "　";
        text += diagram_names[kind];
        if (n > 10) {
            text += "十";
            n -= 10;
        }
        text += numerals[n];
    }
    return text.empty() ? "なし" : text;
}

// The diagram of a start setup (40 entries), its handicap code and side to move. A start after start_ply moves
// of a game is always drawn, with "手数＝N" under it: its moves are numbered on from N.
void write_diagram(const kifu_piece_list& pieces, int code, int side, int start_ply, std::string& text,
                   const char* eol) {
    const bool handicap = is_handicap(code);
    bool board = true;
    if (code != 10 && code != 11) {
        text += std::string("手合割：") + handicap_name(code) + eol;
        if (start_ply == 0 && matches_handicap_setup(pieces, code)) board = false;
    }
    if (board) {
        int hands[2][16] = {};
        const kifu_piece* cells[181] = {};
        for (const kifu_piece& p : pieces) {
            if (p.square == 1) ++hands[p.owner != 0][unpromoted_kind(p.kind)];
            if (p.square >= 18 && p.square <= 162) cells[p.square] = &p;
        }
        text += std::string(handicap ? "上手の持駒：" : "後手の持駒：") + hands_text(hands[1]) + eol;
        text += std::string("  ９ ８ ７ ６ ５ ４ ３ ２ １") + eol;
        text += std::string("+---------------------------+") + eol;
        for (int rank = 1; rank <= 9; ++rank) {
            text += "|";
            for (int file = 9; file >= 1; --file) {
                const kifu_piece* p = cells[17 * rank + file];
                if (!p)
                    text += " ・";
                else
                    text += std::string(p->owner != 0 ? "v" : " ") + diagram_names[p->kind & 15];
            }
            text += std::string("|") + numerals[rank] + eol;
        }
        text += std::string("+---------------------------+") + eol;
        text += std::string(handicap ? "下手の持駒：" : "先手の持駒：") + hands_text(hands[0]) + eol;
    }
    if (start_ply > 0) text += format("手数＝%d", start_ply) + eol;
    const int first_mover = code == 0 || code == 10 || code == 11 ? 0 : -1;
    if (side != first_mover) text += std::string(kifu_side_label(side, code)) + "番" + eol;
}

void write_header(const std::string& first, const std::string& second, std::string& text) {
    text += "先手：" + first + "\n";
    text += "後手：" + second + "\n";
    text += "手数----指手---------消費時間--\n";
}

// Comment and evaluation lines of a node or entry.
void write_annotations(const kifu_move_info& info, std::string& text) {
    if (!info.comment.empty())
        for (const std::string& piece : comment_lines(info.comment)) text += "*" + piece + "\n";
    for (int which = 0; which < 2; ++which) {
        const kifu_eval& e = info.evals[which];
        if (e.value == kifu_no_value) continue;
        text += "*" + kif_eval_comment(which, e) + "\n";
    }
}

// The move line of a notation, an engine move and a time, the side's total before it.
std::string move_line(int move_number, const std::string& notation, std::uint32_t m, int time, std::int64_t total) {
    std::string line = format("%4d ", move_number);
    // The destination: the two characters after the side mark.
    std::size_t p = utf8_char_at(notation, 0).size();
    std::string destination;
    for (int i = 0; i < 2 && p < notation.size(); ++i) {
        const std::string_view ch = utf8_char_at(notation, p);
        destination += ch;
        p += ch.size();
    }
    if (destination.rfind("同", 0) == 0) destination = "同　";
    // Batch entries read from files carry no notation: the square alone then.
    if (utf8_char_at(notation, 0).empty()) destination = std::string(file_name((m >> 8 & 0xff) % 17)) + rank_name((m >> 8 & 0xff) / 17);
    line += destination;
    const int from = m & 0xff;
    int kind = m >> 16 & 15;
    const bool promotes = from >= 2 && (m >> 20 & 1);
    if (promotes) --kind;
    line += move_names[kind];
    if (promotes) line += "成";
    if (from < 2) {
        line += "打";
    } else {
        line += '(';
        line += std::to_string(from % 17) + std::to_string(from / 17) + ")";
    }
    line = sjis_pad(line, 18);
    const long long t = time, all = total + time;
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%2lld:%02lld/%02lld:%02lld:%02lld)", t / 60, t % 60, all / 3600, all % 3600 / 60,
                  all % 60);
    return line + buf;
}

}  // namespace

const char* kifu_side_label(int side, int handicap_code) {
    if (is_handicap(handicap_code)) return side == 0 ? "下手" : "上手";
    return side == 0 ? "先手" : "後手";
}

bool write_kif_diagram(const kifu_tree& tree, std::string& text, const char* line_end) {
    write_diagram(tree.start().pieces(), kifu_tree::handicap_code(tree.start().pieces()), tree.start().side(),
                  tree.start_ply, text, line_end);
    return true;
}

bool write_kif_diagram_array(const kifu_array& array, std::string& text, const char* line_end) {
    write_diagram(array.start_pieces(), array.handicap, array.start_side(), 0, text, line_end);
    return true;
}

bool write_kif_header(const kifu_tree& tree, std::string& text) {
    text += "# ----  疾風 柿木形式棋譜ファイル  ----\n";
    write_kif_diagram(tree, text, "\n");
    write_header(tree.first_name, tree.second_name, text);
    return true;
}

bool write_kif_header_array(const kifu_array& array, std::string& text) {
    text += "# ----  疾風 柿木形式棋譜ファイル  ----\n";
    write_kif_diagram_array(array, text, "\n");
    write_header(array.player_name(0), array.player_name(-1), text);
    return true;
}

bool format_kif_move_line(int move_number, const kifu_node& node, std::int64_t total, std::string& line) {
    line = move_line(move_number, node.notation, node.engine_move(), node.time, total);
    return true;
}

bool format_kif_entry_line(int move_number, const kifu_entry& entry, std::int64_t total, std::string& line) {
    line = move_line(move_number, entry.notation, entry.move, entry.time, total);
    if (entry.alternatives) line += "+";
    return true;
}

bool write_kif_node(const kifu_node& node, int move_number, int side_to_move, kif_time_totals& totals,
                    std::string& text) {
    if (node.kind == node_result) {
        const int code = result_code_for_side_to_move(node.result_code, node.result_side, side_to_move);
        text += format("%4d ", move_number) + result_name(code) + "\n";
        return true;
    }
    if (node.kind == node_move) {
        std::string line;
        std::int64_t& total = totals[move_number % 2];
        format_kif_move_line(move_number, node, total, line);
        text += line + "\n";
        total += node.time;
    }
    write_annotations(node, text);
    return true;
}

bool kaki_kifu_filter::write(std::string& text_out, const kifu_tree& tree, const kifu_node*) {
    write_kif_header(tree, text_out);
    std::map<const kifu_node*, std::string> names;
    for (const auto& [name, node] : tree.labels()) names[node] = name;
    const auto name_of = [&](const kifu_node* n) {
        auto it = names.find(n);
        return it == names.end() ? std::string() : it->second;
    };
    struct pending {
        int move_number;
        const kifu_node* node;
        kif_time_totals totals;
    };
    std::vector<pending> stack;  // the back is the front of the pending list
    const kifu_node* node = &tree.root();
    int move_number = 0;
    kif_time_totals totals{0, 0};
    for (;;) {
        while (node) {
            // The moves before the node's line number alternate from the record's start side.
            const int side = move_number % 2 == 1 ? tree.start().side() : ~tree.start().side();
            write_kif_node(*node, tree.start_ply + move_number, side, totals, text_out);
            if (names.count(node)) text_out += "#% label " + names[node] + "\n";
            ++move_number;
            const auto& children = node->children();
            if (children.empty()) break;
            for (std::size_t c = children.size(); c-- > 1;) stack.push_back({move_number, children[c], totals});
            const kifu_node* first = children.front();
            if (first->parents().front() != node) {
                text_out += "#% goto " + name_of(first->parents().front()) + "\n";
                break;
            }
            node = first;
        }
        if (stack.empty()) return true;
        text_out += "#--separator--\n";
        const pending p = stack.back();
        stack.pop_back();
        move_number = p.move_number;
        node = p.node;
        totals = p.totals;
        text_out += format("変化：%d手", tree.start_ply + move_number) + "\n";
    }
}

bool write_kif_entries(const std::vector<kifu_entry>& entries, int first_number, int start, kif_time_totals totals,
                       std::string& text, const std::string& end_line) {
    kif_time_totals running = totals;
    const int last = first_number + static_cast<int>(entries.size()) - 1;
    for (int i = start; i <= last; ++i) {
        const kifu_entry& e = entries[static_cast<std::size_t>(i - first_number)];
        std::string line;
        format_kif_entry_line(i, e, running[i % 2], line);
        text += line + "\n";
        running[i % 2] += e.time;
        write_annotations(e, text);
    }
    text += end_line;
    for (int j = last; j >= start; --j) {
        const kifu_entry& e = entries[static_cast<std::size_t>(j - first_number)];
        if (!e.alternatives) continue;
        text += '\n';
        text += format("変化：%d手", j) + "\n";
        kif_time_totals before = totals;
        for (int k = start; k < j; ++k) before[k % 2] += entries[static_cast<std::size_t>(k - first_number)].time;
        write_kif_entries(*e.alternatives, j, j, before, text);
    }
    return true;
}

bool write_kif_array(const kifu_array& array, std::string& text) {
    write_kif_header_array(array, text);
    if (!array.entries().empty()) {
        kifu_move_info start_comment;
        start_comment.comment = array.entries()[0].comment;
        write_annotations(start_comment, text);
        std::string end_line;
        if (array.result_code >= 0 && array.result_code < result_code_count)
            end_line = format("%4d ", array.size()) +
                       result_name(result_code_for_side_to_move(array.result_code, array.result_side,
                                                   array.size() % 2 == 1 ? array.start_side() : ~array.start_side())) +
                       "\n";
        write_kif_entries(array.entries(), 0, 1, {0, 0}, text, end_line);
    }
    return true;
}

bool save_kif_array(const std::string& path, const kifu_array& array) {
    std::string text;
    write_kif_array(array, text);
    return write_record_file(path, text);
}
