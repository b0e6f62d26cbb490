#include "display/clipboard_export.h"

#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/kifu_db.h"
#include "records/kifu_tree.h"
#include "records/move_quality.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <vector>

namespace {

constexpr const char* crlf = "\r\n";
constexpr int graph_block = 70;
constexpr int record_wrap = 72;

bool has_value(std::int32_t v) { return v != kifu_no_value; }

const kifu_eval& selected_eval(const kifu_entry& entry, bool analysis) { return entry.evals[analysis ? 1 : 0]; }

void append_names(const kifu_array& record, std::string& text) {
    text += "先手: " + record.player_name(0) + " / 後手: " + record.player_name(-1) + crlf;
}

std::string ply_label(int ply) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d手目", ply);
    return buf;
}

// The graph row of a value: 0 (first player far ahead) .. 20, row 10 holding -249..249.
int graph_row(std::int32_t v) {
    if (v >= 4750) return 0;
    if (v <= -4750) return 20;
    const int q = v >= 1 ? (v + 250) / 500 : (v - 250) / 500;
    return 10 - q;
}

void append_frame_line(const char* head, int s, int e, std::string& text) {
    text += head;
    for (int k = s + 1; k < e; ++k) text += k % 50 == 0 ? '|' : ' ';
    text += '|';
    text += crlf;
}

// Pads the axis line with blanks up to a CP932 column of its label area (nothing when already past it).
void pad_to(std::string& line, int area_start, int column) {
    const int now = sjis_width(line) - area_start;
    if (now < column) line.append(static_cast<std::size_t>(column - now), ' ');
}

void append_axis_line(int s, int e, std::string& text) {
    std::string line(6, ' ');
    const int area = 6;
    if (e > s) {
        line += s == 0 ? std::string("初期盤面") : ply_label(s);
        int last = s;
        for (int k = s + 1; k < e; ++k) {
            if (k % 50 != 0) continue;
            pad_to(line, area, k - s);
            line += ply_label(k);
            last = k;
        }
        if (e - last >= 10) {
            pad_to(line, area, e - s);
            line += ply_label(e);
        }
    }
    text += line + crlf;
}

// The quality marks of the moves, in increasing move number, with the losing move chosen.
std::deque<move_quality> quality_marks(const kifu_array& record, bool analysis) {
    const std::vector<kifu_entry>& entries = record.entries();
    const int n = record.size();
    const int l = n > 1 && entries[1].notation.rfind("▲", 0) == 0 ? 1 : -1;
    auto v = [&](int k) { return selected_eval(entries[k], analysis).value; };
    std::vector<move_quality> marks;
    std::int32_t u = 0;
    auto grade = [&](int i, long long change, long long before) {
        const move_quality q = classify_move_quality(static_cast<int>(change), static_cast<int>(before), i);
        if (q.quality != 3) marks.push_back(q);
    };
    for (int i = 1; i < n; ++i) {
        const int sigma = i % 2 == 1 ? 1 : -1;
        if (analysis) {
            if (!has_value(v(i))) continue;
            u = v(i);
            const std::vector<std::string>& line = entries[i].evals[1].pv;
            // Without a value before the move there is nothing to measure its loss against.
            if (line.empty() || line.front() == entries[i].notation || !has_value(v(i - 1))) continue;
            grade(i, 1LL * sigma * l * (v(i) - v(i - 1)), 1LL * sigma * l * v(i - 1));
        } else {
            // Only a move between two engine moves (the human's) is graded, against the engine's expectation.
            if (i + 1 >= n || has_value(v(i)) || !has_value(v(i - 1)) || !has_value(v(i + 1))) continue;
            u = v(i + 1);
            const std::vector<std::string>& line = entries[i - 1].evals[0].pv;
            if (line.empty() || line.front() == entries[i].notation) continue;
            grade(i, 1LL * sigma * l * (v(i + 1) - v(i - 1)), 1LL * sigma * l * v(i - 1));
        }
    }
    keep_first_losing_move(marks, u >= 0 ? -1 : 0);
    return {marks.begin(), marks.end()};
}

// The engine's line as one text: passes at its end are dropped; the analysis writes book moves in brackets.
std::string line_text(const std::vector<std::string>& line, bool analysis) {
    std::string out, held;
    for (const std::string& m : line) {
        if (sjis_width(m) >= 4 && m.find("パス") != std::string::npos) {
            held += m;
            continue;
        }
        out += held;
        held.clear();
        out += analysis && m == "定跡手" ? std::string("(定跡手)") : m;
    }
    return out;
}

} // namespace

kifu_array ExportArray(const kifu_tree& tree) {
    kifu_array array;
    tree.to_array(array);
    array.set_player_name(0, tree.first_name);
    array.set_player_name(-1, tree.second_name);
    return array;
}

bool BuildRecordText(const kifu_array& record, std::string& text) {
    append_names(record, text);
    if (!write_kif_diagram_array(record, text, crlf)) return false;
    text += crlf;
    int s = 0;
    for (int j = 1; j < record.size(); ++j) {
        const std::string& move = record.entries()[j].notation;
        const int w = sjis_width(move);
        if (s > 0 && s + w > record_wrap) {
            text += crlf;
            s = 0;
        }
        text += move;
        s += w;
    }
    text += crlf;
    text += generated_banner();
    return true;
}

bool BuildResultText(const kifu_array& record, bool analysis, std::string& text) {
    text += analysis ? "<<棋譜解析結果>>" : "<<対局結果>>";
    text += crlf;
    append_names(record, text);
    if (!write_kif_diagram_array(record, text, crlf)) return false;
    text += "----------------------";
    text += crlf;
    BuildEvaluationGraph(record, analysis, text);
    BuildMoveTable(record, analysis, text);
    text += generated_banner();
    return true;
}

void BuildEvaluationGraph(const kifu_array& record, bool analysis, std::string& text) {
    const int n = record.size();
    std::array<std::deque<int>, 21> rows;
    for (int k = 0; k < n; ++k) {
        const std::int32_t v = selected_eval(record.entries()[k], analysis).value;
        if (has_value(v)) rows[graph_row(v)].push_back(k);
    }
    for (int b = 0; b <= (n - 1) / graph_block; ++b) {
        const int s = graph_block * b;
        const int e = std::min(s + graph_block, n - 1);
        text += crlf;
        text += crlf;
        append_frame_line("先手有利|", s, e, text);
        for (int r = 0; r <= 20; ++r) {
            text += r == 10 ? "     ---" : "        ";
            for (int k = s; k < e; ++k) {
                std::deque<int>& waiting = rows[r];
                if (!waiting.empty() && waiting.front() == k) {
                    waiting.pop_front();
                    text += '*';
                } else if (r == 10) {
                    text += k % 10 == 0 ? '+' : '-';
                } else if (r == 9 || r == 11) {
                    text += k % 10 == 0 ? '|' : ' ';
                } else {
                    text += k == s || k % 50 == 0 ? '|' : ' ';
                }
            }
            text += r == 10 ? '+' : '|';
            text += crlf;
        }
        append_frame_line("後手有利|", s, e, text);
        append_axis_line(s, e, text);
    }
    text += crlf;
}

void BuildMoveTable(const kifu_array& record, bool analysis, std::string& text) {
    const std::vector<kifu_entry>& entries = record.entries();
    std::deque<move_quality> marks = quality_marks(record, analysis);
    text += "指し手 / 疾風の読み筋 / 形勢判断(評価値)";
    text += crlf;
    text += "初期局面";
    text += crlf;
    for (int j = 1; j < record.size(); ++j) {
        const kifu_entry& entry = entries[j];
        text += entry.notation;
        if (!marks.empty() && marks.front().move_number == j) {
            const std::string mark = move_quality_text(marks.front());
            if (!mark.empty()) text += "(" + mark + ")";
            marks.pop_front();
        }
        const kifu_eval& eval = selected_eval(entry, analysis);
        if (has_value(eval.value)) {
            text += " / " + line_text(eval.pv, analysis) + " / ";
            const std::int32_t w = analysis ? entries[j - 1].evals[1].value : entry.evals[0].value;
            if (has_value(w)) {
                char value[32];
                std::snprintf(value, sizeof value, " (%6d)", static_cast<int>(w));
                text += std::string(judgement_word(w)) + value;
            }
        }
        text += crlf;
    }
}
