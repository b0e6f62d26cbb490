#include "display/kifu_print_layout.h"

#include "platform/text_encoding.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char* full_digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
constexpr const char* kanji_digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// The bytes of the UTF-8 character at i.
std::size_t char_length(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    return std::min(n, s.size() - i);
}

std::string format_int(const char* pattern, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

} // namespace

pre_print_defaults PrePrintDefaults(int last_ply) {
    const int n = last_ply + 1;
    const std::array<int, 3> wanted = {1, n / 2 + 1, n};
    pre_print_defaults d;
    for (int b = 0; b < 3; ++b) {
        d.enabled[b] = b == 0 || wanted[b] != wanted[b - 1];
        d.index[b] = d.enabled[b] ? wanted[b] : 0;
    }
    return d;
}

std::vector<int> FigurePlies(const std::array<int, 3>& choices) {
    std::vector<int> plies;
    for (int c : choices)
        if (c > 0 && std::find(plies.begin(), plies.end(), c - 1) == plies.end()) plies.push_back(c - 1);
    std::sort(plies.begin(), plies.end());
    return plies;
}

kifu_pagination PaginateKifu(int nodes, int right_parity, const std::vector<int>& figures, int line_height) {
    kifu_pagination p;
    p.column_starts.push_back(0);
    int columns = 1;
    int s = 0;
    std::size_t j = 0;
    for (int b = 1; b < nodes; ++b) {
        if (s > print_column_limit) {
            p.column_starts.push_back(b);
            ++columns;
            s = 0;
            // A figure at a column's first ply still takes its caption's room, and the later figures count.
            if (j < figures.size() && figures[j] == b) {
                ++j;
                s += 2 * line_height;
            }
            continue;
        }
        if (j < figures.size() && figures[j] == b) {
            ++j;
            s += 2 * line_height;
        }
        if (b % 2 == right_parity) s += line_height;
    }
    p.column_starts.push_back(nodes);
    p.pages = (columns + 1) / 2;
    return p;
}

std::string PrintHeaderText(const std::string& first, const std::string& second, int handicap,
                            const std::string& date) {
    std::string players = "▲" + first + " △" + second;
    if (handicap != handicap_other) players += std::string(" (") + handicap_name(handicap) + ")";
    return "棋譜 : " + players + " (" + date + ")";
}

std::string PrintDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d年%02d月%02d日%d時%02d分", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    return buf;
}

std::string HandCountText(int count) {
    if (count < 2) return "";
    if (count < 10) return kanji_digits[count];
    // Ten or more (pawns only, up to 18): 十, 十一 .. 十八.
    return std::string("十") + kanji_digits[std::min(count - 10, 9)];
}

const char* PrintPieceLetter(int kind) {
    static constexpr const char* letters[16] = {"", "玉", "飛", "竜", "角", "馬", "", "金",
                                                "銀", "全", "桂", "圭", "香", "杏", "歩", "と"};
    return kind >= 0 && kind < 16 ? letters[kind] : "";
}

std::string HandLabelText(int side, const std::string& name, const std::array<int, 7>& counts) {
    std::string label = side == 0 ? "▲" : "△";
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = char_length(name, i);
        const std::string c = name.substr(i, n);
        if (c != " " && c != "　") label += c;
        i += n;
    }
    label += "　";
    static constexpr int kinds[7] = {2, 4, 7, 8, 10, 12, 14};
    bool any = false;
    for (int h = 0; h < 7; ++h) {
        if (counts[h] <= 0) continue;
        any = true;
        label += PrintPieceLetter(kinds[h]) + HandCountText(counts[h]);
    }
    if (!any) label += "なし";
    return label;
}

std::vector<std::string> HandLabelUnits(const std::string& label) {
    std::vector<std::string> units;
    std::string run;
    for (std::size_t i = 0; i < label.size();) {
        const std::size_t n = char_length(label, i);
        const std::string c = label.substr(i, n);
        i += n;
        if (sjis_width(c) == 1) {
            run += c;
            continue;
        }
        if (!run.empty()) units.push_back(std::move(run));
        run.clear();
        units.push_back(c);
    }
    if (!run.empty()) units.push_back(run);
    return units;
}

bool IsTurnedUnit(const std::string& unit) {
    static constexpr const char* turned[] = {"～", "＝", "=", "（", "(", "）", ")", "｛", "{", "｝", "}", "「",
                                             "」", "[", "]", "－", "―", "ー", "‐", "-", "ｰ", "：", ":"};
    return std::any_of(std::begin(turned), std::end(turned), [&](const char* t) { return unit == t; });
}

std::string FigureNumber(int k) { return full_digits[std::clamp(k + 1, 0, 9)]; }

std::vector<const kifu_node*> LineNodes(const kifu_tree& tree) {
    std::vector<const kifu_node*> nodes;
    for (const kifu_node* n = &tree.root(); n; n = n->next()) nodes.push_back(n);
    return nodes;
}

bool IsResignFigure(const kifu_tree& tree, int ply) {
    const std::vector<const kifu_node*> nodes = LineNodes(tree);
    const kifu_node* last = nodes.back();
    const int winner = last->result_winner();
    if (last->kind != node_result || (winner != 1 && winner != 2)) return false;
    const int last_move = static_cast<int>(nodes.size()) - 2;
    return ply >= last_move && last_move > 0;
}

std::string FigureCaption(const kifu_tree& tree, int k, int ply) {
    if (ply == 0) return "(第" + FigureNumber(k) + "図は初期盤面)";
    const std::vector<const kifu_node*> nodes = LineNodes(tree);
    if (ply >= static_cast<int>(nodes.size())) return "";
    if (IsResignFigure(tree, ply))
        return "(投了図は" + nodes[static_cast<std::size_t>(nodes.size() - 2)]->notation + "まで)";
    return "(第" + FigureNumber(k) + "図は" + nodes[static_cast<std::size_t>(ply)]->notation + "まで)";
}

std::string FigureMark(const kifu_tree& tree, int k, int ply) {
    return IsResignFigure(tree, ply) ? std::string("(投了図)") : "(第" + FigureNumber(k) + "図)";
}

std::string ClosingText(const kifu_tree& tree) {
    const std::vector<const kifu_node*> nodes = LineNodes(tree);
    const kifu_node* last = nodes.back();
    int m = static_cast<int>(nodes.size()) - 1;
    if (last->kind == node_result) --m;
    switch (last->result_winner()) {
    case 1: return format_int("まで、%d手で", m) + tree.first_name + "の勝ち";
    case 2: return format_int("まで、%d手で", m) + tree.second_name + "の勝ち";
    case 3: return format_int("まで、%d手で千日手", m);
    default: return "";
    }
}

std::vector<std::string> SplitClosingText(const std::string& text) {
    if (sjis_width(text) <= 23) return {text};
    std::string head = sjis_truncate(text, 24);
    return {head, text.substr(head.size())};
}
